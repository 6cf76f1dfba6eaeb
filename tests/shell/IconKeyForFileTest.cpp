#include "shell/mFileIcons.h"

#include "FileIconsTestSupport.h"
#include "common/CorvexError.h"
#include "platform/shellinfo/IconImage.h"
#include "platform/shellinfo/ShellInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace {

using fileicons_test::SolidImage;
using fileicons_test::TempLeftovers;

const QString kDefault = QStringLiteral("DEFAULT");

class IconKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ils.ListImages().Add(kDefault, StdPicture::FromImage(SolidImage(16, Qt::gray)));
        ASSERT_TRUE(TempLeftovers().isEmpty());
    }
    void TearDown() override { EXPECT_EQ(TempLeftovers(), QStringList()); }

    QString Key(const QString& sName) { return IconKeyForFile(sName, m_ils, kDefault); }
    static QString TypeName(const char* sMimeType)
    {
        return QMimeDatabase().mimeTypeForName(QString::fromLatin1(sMimeType)).comment();
    }

    fileicons_test::ScopedRuntimeDir m_Runtime;
    cImageList m_ils;
};

struct KeyCase {
    const char* sName;
    const char* sKey;      // null: the default key, and the list is not touched
    const char* sMimeType; // the type the tag describes
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c)
{
    const std::string sName = c.sName;
    return os << '"' << (sName.size() > 24 ? sName.substr(0, 24) + "..." : sName) << '"';
}

class KeyCases : public IconKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyCases, KeyEntryAndTag)
{
    const KeyCase c = GetParam();
    const QString sKey = Key(QString::fromUtf8(c.sName));
    if (!c.sKey) {
        EXPECT_EQ(sKey, kDefault);
        EXPECT_EQ(m_ils.ListImages().Count(), 1);
        return;
    }
    EXPECT_EQ(sKey, QString::fromUtf8(c.sKey));
    ASSERT_EQ(m_ils.ListImages().Count(), 2);
    const cListImage& entry = m_ils.ListImages().Item(2);
    EXPECT_EQ(entry.Key(), sKey);
    EXPECT_EQ(entry.Picture().Image().size(), QSize(16, 16)) << "the small icon";
    EXPECT_EQ(entry.Tag().toString(), TypeName(c.sMimeType));
    EXPECT_FALSE(entry.Tag().toString().contains(QChar(0)));
}

INSTANTIATE_TEST_SUITE_P(Table, KeyCases, ::testing::Values(
    KeyCase{"readme.txt", ".TXT", "text/plain"},
    KeyCase{"Notes.Txt", ".TXT", "text/plain"},
    KeyCase{"a.tar.gz", ".GZ", "application/gzip"},
    KeyCase{"manual.pdf", ".PDF", "application/pdf"},
    KeyCase{".profile", ".PROFILE", "text/plain"},   // no type by name: by the content "TEMP"
    KeyCase{"name.", ".", "text/plain"},
    KeyCase{"résumé.über", ".ÜBER", "text/plain"},
    KeyCase{"readme", nullptr, nullptr},
    KeyCase{"", nullptr, nullptr},
    KeyCase{"SETUP.EXE", nullptr, nullptr},
    KeyCase{"setup.exe", nullptr, nullptr},
    KeyCase{"x.a/b", nullptr, nullptr},
    KeyCase{"x.a\\..\\b", nullptr, nullptr},
    KeyCase{"x.zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"
            "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"
            "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
            nullptr, nullptr}));

TEST_F(IconKeys, OneEntryPerExtension)
{
    EXPECT_EQ(Key(QStringLiteral("Notes.Txt")), QStringLiteral(".TXT"));
    EXPECT_EQ(Key(QStringLiteral("LIST.TXT")), QStringLiteral(".TXT"));
    EXPECT_EQ(Key(QStringLiteral("a.zip")), QStringLiteral(".ZIP"));
    EXPECT_EQ(m_ils.ListImages().Count(), 3);
    EXPECT_EQ(m_ils.ListImages().Item(QStringLiteral(".ZIP")).Tag().toString(), TypeName("application/zip"));
}

TEST_F(IconKeys, AKnownExtensionNeedsNoFile)
{
    ASSERT_EQ(Key(QStringLiteral("a.txt")), QStringLiteral(".TXT"));
    const fileicons_test::ScopedRuntimeDir unusable(true);
    // Any file to make would fail now: only the list can answer.
    EXPECT_EQ(Key(QStringLiteral("b.TXT")), QStringLiteral(".TXT"));
    EXPECT_EQ(Key(QStringLiteral("c.abc")), kDefault);
    EXPECT_EQ(m_ils.ListImages().Count(), 2);
    EXPECT_TRUE(QDir(unusable.Elsewhere()).isEmpty()) << "nothing made through the link";
    try {
        mFileIcons::GetTempFolder();
        ADD_FAILURE() << "no error";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), 5) << "the system's error code";
    }
}

TEST_F(IconKeys, NoIconGivesTheDefaultAndLeavesNothing)
{
    // The icon handles run out, as they do when the process holds too many.
    std::vector<HICON> held;
    while (HICON hIcon = CreateIconFromImage(SolidImage(1, Qt::red)))
        held.push_back(hIcon);
    const QString sKey = Key(QStringLiteral("a.abc"));
    for (HICON hIcon : held)
        DestroyIcon(hIcon);
    EXPECT_EQ(sKey, kDefault);
    EXPECT_EQ(m_ils.ListImages().Count(), 1);
    EXPECT_EQ(TempLeftovers(), QStringList()) << "the file made for the question is gone";
    EXPECT_EQ(Key(QStringLiteral("a.abc")), QStringLiteral(".ABC")) << "asked again next time";
}

enum class Plant { LinkToFile, DanglingLink, HardLink, StaleFile, Folder };

struct PlantCase {
    const char* sName;
    Plant plant;
    bool bGetsKey;
};

std::ostream& operator<<(std::ostream& os, const PlantCase& c) { return os << c.sName; }

class PlantedTempFile : public IconKeys, public ::testing::WithParamInterface<PlantCase> {
protected:
    void TearDown() override
    {
        QDir(mFileIcons::GetTempFolder()).rmdir(QStringLiteral("CRVXTEMP.TXT"));
        IconKeys::TearDown();
    }
};

TEST_P(PlantedTempFile, IsNeitherFollowedNorWrittenThrough)
{
    const PlantCase c = GetParam();
    QTemporaryDir outside;
    const QString sTarget = outside.filePath(QStringLiteral("target"));
    const QString sMissing = outside.filePath(QStringLiteral("missing"));
    {
        QFile target(sTarget);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("SECRET");
    }
    const QString sPlanted = mFileIcons::GetTempFolder() + QStringLiteral("CRVXTEMP.TXT");
    switch (c.plant) {
    case Plant::LinkToFile: ASSERT_TRUE(QFile::link(sTarget, sPlanted)); break;
    case Plant::DanglingLink: ASSERT_TRUE(QFile::link(sMissing, sPlanted)); break;
    case Plant::HardLink:
        ASSERT_EQ(::link(QFile::encodeName(sTarget).constData(), QFile::encodeName(sPlanted).constData()), 0);
        break;
    case Plant::StaleFile: ASSERT_TRUE(QFile::copy(sTarget, sPlanted)); break;
    case Plant::Folder: ASSERT_TRUE(QDir().mkdir(sPlanted)); break;
    }

    EXPECT_EQ(Key(QStringLiteral("a.txt")), c.bGetsKey ? QStringLiteral(".TXT") : kDefault);

    QFile target(sTarget);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("SECRET"));
    EXPECT_FALSE(QFileInfo::exists(sMissing));
    if (c.plant == Plant::Folder)
        EXPECT_TRUE(QFileInfo(sPlanted).isDir()) << "a folder is not ours to remove";
    else
        EXPECT_FALSE(QFileInfo(sPlanted).exists() || QFileInfo(sPlanted).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedTempFile, ::testing::Values(
    PlantCase{"LinkToFile", Plant::LinkToFile, true},
    PlantCase{"DanglingLink", Plant::DanglingLink, true},
    PlantCase{"HardLink", Plant::HardLink, true},
    PlantCase{"StaleFile", Plant::StaleFile, true},
    PlantCase{"Folder", Plant::Folder, false}),
    [](const auto& info) { return std::string(info.param.sName); });

} // namespace
