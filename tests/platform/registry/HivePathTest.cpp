// Hive files only where they belong: a link or special file in a hive's place is set aside
// (or refused) and never written through; a value size the registry cannot hold is refused
// before anything is read or written.
#include "platform/registry/winreg.h"
#include "tests/platform/registry/TempHive.h"
#include "tests/platform/registry/TestKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

namespace {

// What stands in the user hive's place (or its journal's) before the first call.
enum class Odd { LinkToFile, LinkToEmptyFile, DanglingLink, LinkToDevice, DeviceNode, Fifo, Folder, JournalLink };

struct OddPathCase {
    const char* label;
    friend void PrintTo(const OddPathCase& c, std::ostream* os) { *os << c.label; }
    Odd odd;
    const char* asidePattern; // what the set-aside entry is called
};

class OddHivePaths : public ::testing::TestWithParam<OddPathCase>
{
protected:
    TempHive m_hive;
    QTemporaryDir m_outside{qEnvironmentVariable("CORVEX_TEST_WORK", QDir::tempPath())
                            + QStringLiteral("/outside-XXXXXX")};

    QString Outside(const char* sName) const { return m_outside.filePath(QString::fromLatin1(sName)); }

    static std::string Enc(const QString& s) { return QFile::encodeName(s).toStdString(); }

    static QStringList Listing(const QString& sFolder)
    {
        return QDir(sFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

TEST_P(OddHivePaths, AreSetAsideAndAFreshHiveIsMadeInTheFolder)
{
    const OddPathCase c = GetParam();
    const QString sHive = TempHive::File(HKEY_CURRENT_USER);
    const std::string sLink = Enc(c.odd == Odd::JournalLink ? sHive + QStringLiteral("-journal") : sHive);
    QString sTarget; // where a link points
    QByteArray abTarget("my own notes, not a hive\n");
    switch (c.odd) {
    case Odd::LinkToFile:
    case Odd::LinkToEmptyFile: {
        if (c.odd == Odd::LinkToEmptyFile)
            abTarget.clear();
        sTarget = Outside("notes.txt");
        QFile f(sTarget);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(abTarget);
        break;
    }
    case Odd::DanglingLink:
    case Odd::JournalLink:
        sTarget = Outside("not-there");
        break;
    case Odd::LinkToDevice:
        sTarget = QStringLiteral("/dev/null");
        break;
    case Odd::DeviceNode:
        if (::geteuid() != 0) {
            GTEST_SKIP() << "making a device node needs root";
        }
        ASSERT_EQ(::mknod(sLink.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); // like /dev/null
        break;
    case Odd::Fifo:
        ASSERT_EQ(::mkfifo(sLink.c_str(), 0600), 0);
        break;
    case Odd::Folder:
        ASSERT_TRUE(QDir().mkpath(sHive + QStringLiteral("/inside")));
        break;
    }
    if (!sTarget.isEmpty()) {
        ASSERT_EQ(::symlink(Enc(sTarget).c_str(), sLink.c_str()), 0);
    }
    const QStringList vOutsideBefore = Listing(m_outside.path());
    const bool bDevJournalBefore = QFileInfo::exists(QStringLiteral("/dev/null-journal"));

    {
        Key k;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, "Fresh", k), ERROR_SUCCESS);
        ASSERT_EQ(SetText(k.h, "v", "works"), ERROR_SUCCESS);
    }
    crvxreg::ResetHives();
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Fresh", "v"), "works");

    const QFileInfo oHive(sHive);
    EXPECT_TRUE(oHive.isFile() && !oHive.isSymLink()) << "the fresh hive is a plain file in the folder";
    const QStringList vAside = QDir(m_hive.Path()).entryList({QString::fromLatin1(c.asidePattern)},
                                                             QDir::AllEntries | QDir::System | QDir::Hidden);
    ASSERT_EQ(vAside.size(), 1) << Listing(m_hive.Path()).join(u' ').toStdString();
    if (!sTarget.isEmpty()) {
        const QFileInfo oAside(m_hive.Path() + u'/' + vAside[0]);
        EXPECT_TRUE(oAside.isSymLink());
        EXPECT_EQ(oAside.symLinkTarget(), sTarget) << "the link is kept as it was";
    }

    EXPECT_EQ(Listing(m_outside.path()), vOutsideBefore) << "nothing made or removed outside the hive folder";
    if (c.odd == Odd::LinkToFile || c.odd == Odd::LinkToEmptyFile) {
        QFile f(sTarget);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), abTarget) << "the link's target was written";
    }
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/dev/null-journal")), bDevJournalBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, OddHivePaths, ::testing::Values(
    OddPathCase{"LinkToFile", Odd::LinkToFile, "user.hive.corrupt-*"},
    OddPathCase{"LinkToEmptyFile", Odd::LinkToEmptyFile, "user.hive.corrupt-*"},
    OddPathCase{"DanglingLink", Odd::DanglingLink, "user.hive.corrupt-*"},
    OddPathCase{"LinkToDevice", Odd::LinkToDevice, "user.hive.corrupt-*"},
    OddPathCase{"DeviceNode", Odd::DeviceNode, "user.hive.corrupt-*"},
    OddPathCase{"Fifo", Odd::Fifo, "user.hive.corrupt-*"},
    OddPathCase{"Folder", Odd::Folder, "user.hive.corrupt-*"},
    OddPathCase{"JournalLink", Odd::JournalLink, "user.hive-journal.corrupt-*"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OddHivePaths, ALinkThatCannotBeMovedIsRefusedAndNotFollowed)
{
    const QString sHive = TempHive::File(HKEY_CURRENT_USER);
    const QString sTarget = Outside("notes.txt");
    {
        QFile f(sTarget);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    ASSERT_EQ(::symlink(Enc(sTarget).c_str(), Enc(sHive).c_str()), 0);
    ASSERT_EQ(::chmod(Enc(m_hive.Path()).c_str(), 0555), 0);
    crvxreg::ResetHives();

    Key k;
    EXPECT_EQ(Create(HKEY_CURRENT_USER, "Fresh", k), ERROR_CANTOPEN);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_QUERY_VALUE, &k.h), ERROR_CANTOPEN);
    ::chmod(Enc(m_hive.Path()).c_str(), 0700);
    QFile f(sTarget);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(sHive).isSymLink());
}

struct SizeCase {
    const char* label;
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }
    DWORD dwType;
    DWORD cbData;
    size_t nNameLength; // 0: the name "v"
    LONG lResult;
};

class ValueSizes : public ::testing::TestWithParam<SizeCase>
{
protected:
    TempHive m_hive;
};

TEST_P(ValueSizes, WhatCannotBeStoredIsRefusedAndNothingIsWritten)
{
    const SizeCase c = GetParam();
    const std::string sName = c.nNameLength ? std::string(c.nNameLength, 'n') : std::string("v");
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Sizes", k), ERROR_SUCCESS);
    ASSERT_EQ(SetText(k.h, "v", "old"), ERROR_SUCCESS);
    // The buffer is small: a refused size must be refused before anything is read from it.
    const std::string abSmall(16, 'x');
    EXPECT_EQ(RegSetValueExA(k.h, sName.c_str(), 0, c.dwType, reinterpret_cast<const BYTE*>(abSmall.data()),
                             c.cbData),
              c.lResult);
    if (c.lResult != ERROR_SUCCESS) {
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Sizes", "v"), "old");
        DWORD cValues = 0;
        ASSERT_EQ(RegQueryInfoKeyA(k.h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cValues, nullptr,
                                   nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(cValues, 1u);
    } else {
        DWORD cb = 0;
        EXPECT_EQ(RegQueryValueExA(k.h, sName.c_str(), nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
        EXPECT_EQ(cb, c.cbData);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ValueSizes, ::testing::Values(
    SizeCase{"TwoGiBBinary", REG_BINARY, 0x80000000u, 0, ERROR_INVALID_PARAMETER},
    SizeCase{"TwoGiBPlusTwoText", REG_SZ, 0x80000002u, 0, ERROR_INVALID_PARAMETER},
    SizeCase{"LargestDword", REG_BINARY, 0xFFFFFFFFu, 0, ERROR_INVALID_PARAMETER},
    SizeCase{"SixteenBytes", REG_BINARY, 16, 0, ERROR_SUCCESS},
    SizeCase{"LongestName", REG_BINARY, 16, 16383, ERROR_SUCCESS},
    SizeCase{"NameTooLong", REG_BINARY, 16, 16384, ERROR_INVALID_PARAMETER}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
