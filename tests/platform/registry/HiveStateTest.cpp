// A user hive in each state it can be found in, read from and written to: a file that is not
// one of our hives is set aside and a fresh hive started; a hive that is busy is waited for;
// one on a full disk or read-only medium is still read, and a write into it fails and changes
// nothing. Full disk and read-only medium need a small tmpfs mounted on the hive folder (root).
#include "platform/registry/winreg.h"
#include "tests/platform/registry/TempHive.h"
#include "tests/platform/registry/TestKey.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

enum class State {
    Truncated,        // half of a good hive
    Foreign,          // somebody else's database
    OursOtherTables,  // our mark on tables of another program
    OursColumnMissing,// our mark, our tables, one column less
    Link,             // a link to a good hive elsewhere
    Folder,           // a folder in the hive's place
    Locked,           // another program holds a write lock for a moment
    LockedTooLong,    // ... for longer than a call waits
    FullDisk,
    ReadOnlyMedium,
};

enum class Op { Read, Write };

struct StateCase {
    const char* label;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.label; }
    State state;
    // What the good hive held is still read; else a fresh hive stands in its place.
    bool bKeepsValues;
    // The old file is kept beside the fresh hive, as it was.
    bool bSetAside;
    LONG lRead;  // opening the key
    LONG lWrite; // setting a value in it
};

class HiveStates : public ::testing::TestWithParam<std::tuple<StateCase, Op>>
{
protected:
    void TearDown() override
    {
        crvxreg::SetHiveBusyLimit(std::chrono::seconds(30));
        if (m_worker.state() != QProcess::NotRunning) {
            m_worker.kill();
            m_worker.waitForFinished(10000);
        }
        crvxreg::ResetHives();
        if (m_bMounted)
            ::umount2(Enc(m_hive.Path()).c_str(), MNT_DETACH);
    }

    static std::string Enc(const QString& s) { return QFile::encodeName(s).toStdString(); }

    // A small tmpfs on the hive folder; false (with the reason) where mounting is not allowed.
    bool MountTmpfs(std::string& sWhy)
    {
        if (::mount("tmpfs", Enc(m_hive.Path()).c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=512k,mode=0700")
            != 0) {
            sWhy = std::string("mounting a tmpfs on the hive folder needs root: ") + std::strerror(errno);
            return false;
        }
        m_bMounted = true;
        return true;
    }

    void StartWorker(const QStringList& args)
    {
        m_worker.setProgram(QStringLiteral(CRVX_HIVE_WORKER));
        m_worker.setArguments(args);
        m_worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_worker.start();
        ASSERT_TRUE(m_worker.waitForStarted(10000)) << m_worker.errorString().toStdString();
        ASSERT_TRUE(m_worker.waitForReadyRead(30000)) << "worker never got its lock";
    }

    static QByteArray Bytes(const QString& sPath)
    {
        QFile f(sPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QStringList Aside() const
    {
        return QDir(m_hive.Path()).entryList({QStringLiteral("user.hive.corrupt-*")},
                                             QDir::AllEntries | QDir::System | QDir::Hidden);
    }

    TempHive m_hive;
    QTemporaryDir m_outside{qEnvironmentVariable("CORVEX_TEST_WORK", QDir::tempPath())
                            + QStringLiteral("/outside-XXXXXX")};
    QProcess m_worker;
    bool m_bMounted = false;
};

void MakeDatabase(const QString& sFile, const char* sSql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(sFile).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sSql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Fills the file system of sFolder until nothing more fits.
void FillUp(const QString& sFolder)
{
    QFile f(sFolder + QStringLiteral("/filler"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray ab(4096, 'f');
    while (f.write(ab) == ab.size() && f.flush()) {
    }
    f.close();
}

TEST_P(HiveStates, AreReadAndWrittenAsFarAsTheyCanBeAndLoseNothing)
{
    const auto& [c, op] = GetParam();
    const QString sHive = TempHive::File(HKEY_CURRENT_USER);
    if (c.state == State::FullDisk || c.state == State::ReadOnlyMedium) {
        std::string sWhy;
        if (!MountTmpfs(sWhy)) {
            GTEST_SKIP() << sWhy;
        }
    }
    {
        Key k;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, "Data", k), ERROR_SUCCESS);
        ASSERT_EQ(SetText(k.h, "Where", "before"), ERROR_SUCCESS);
    }
    crvxreg::ResetHives();

    switch (c.state) {
    case State::Truncated: {
        QFile f(sHive);
        ASSERT_TRUE(f.resize(f.size() / 2));
        break;
    }
    case State::Foreign:
        ASSERT_TRUE(QFile::remove(sHive));
        MakeDatabase(sHive, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine')");
        break;
    case State::OursOtherTables:
        ASSERT_TRUE(QFile::remove(sHive));
        MakeDatabase(sHive, "PRAGMA application_id=1129469528;"
                            "CREATE TABLE keys(id INTEGER PRIMARY KEY, path TEXT);"
                            "INSERT INTO keys VALUES(1, 'mine')");
        break;
    case State::OursColumnMissing:
        MakeDatabase(sHive, "ALTER TABLE vals DROP COLUMN type");
        break;
    case State::Link: {
        const QString sTarget = m_outside.filePath(QStringLiteral("elsewhere.hive"));
        ASSERT_TRUE(QFile::rename(sHive, sTarget));
        ASSERT_EQ(::symlink(Enc(sTarget).c_str(), Enc(sHive).c_str()), 0);
        break;
    }
    case State::Folder:
        ASSERT_TRUE(QFile::remove(sHive));
        ASSERT_TRUE(QDir().mkpath(sHive + QStringLiteral("/inside")));
        break;
    case State::Locked:
        StartWorker({QStringLiteral("lock"), QStringLiteral("1500")});
        break;
    case State::LockedTooLong:
        crvxreg::SetHiveBusyLimit(std::chrono::milliseconds(300));
        StartWorker({QStringLiteral("lock"), QStringLiteral("0")});
        break;
    case State::FullDisk:
        FillUp(m_hive.Path());
        break;
    case State::ReadOnlyMedium:
        ASSERT_EQ(::mount(nullptr, Enc(m_hive.Path()).c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
        break;
    }
    const QFileInfo oBefore(sHive);
    const QByteArray abBefore = oBefore.isDir() ? QByteArray("<folder>")
                                : oBefore.isSymLink() ? Bytes(oBefore.symLinkTarget())
                                                      : Bytes(sHive);
    crvxreg::ResetHives();

    if (op == Op::Read) {
        Key k;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.bKeepsValues ? "Data" : "", 0, KEY_QUERY_VALUE, &k.h),
                  c.lRead);
        if (c.lRead == ERROR_SUCCESS) {
            EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Data", "Where"), c.bKeepsValues ? "before" : "<no key>");
        }
    } else {
        Key k;
        LONG r = Create(HKEY_CURRENT_USER, "Data", k);
        if (r == ERROR_SUCCESS)
            r = SetText(k.h, "Where", "after");
        EXPECT_EQ(r, c.lWrite);
        if (r == ERROR_SUCCESS) {
            EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Data", "Where"), "after");
        }
    }

    // Whatever the call answered, what the file held is still there: in the hive, or kept aside.
    if (m_worker.state() != QProcess::NotRunning) {
        m_worker.kill();
        ASSERT_TRUE(m_worker.waitForFinished(10000));
    }
    const QStringList vAside = Aside();
    if (c.bSetAside) {
        ASSERT_EQ(vAside.size(), 1) << QDir(m_hive.Path()).entryList().join(u' ').toStdString();
        const QFileInfo oAside(m_hive.Path() + u'/' + vAside[0]);
        if (c.state == State::Link) {
            EXPECT_TRUE(oAside.isSymLink());
            EXPECT_EQ(Bytes(oAside.symLinkTarget()), abBefore) << "the link's target changed";
        } else if (c.state != State::Folder) {
            EXPECT_EQ(Bytes(oAside.filePath()), abBefore) << "the file set aside changed";
        }
    } else {
        EXPECT_TRUE(vAside.isEmpty()) << vAside.join(u' ').toStdString();
        if (c.lWrite != ERROR_SUCCESS) {
            EXPECT_EQ(Bytes(sHive), abBefore) << "a refused write changed the hive";
        }
        crvxreg::ResetHives();
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Data", "Where"),
                  op == Op::Write && c.lWrite == ERROR_SUCCESS ? "after" : "before");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HiveStates, ::testing::Combine(::testing::Values(
    //        label                state                     keeps  aside  read                 write
    StateCase{"Truncated",         State::Truncated,         false, true,  ERROR_SUCCESS,       ERROR_SUCCESS},
    StateCase{"Foreign",           State::Foreign,           false, true,  ERROR_SUCCESS,       ERROR_SUCCESS},
    StateCase{"OursOtherTables",   State::OursOtherTables,   false, true,  ERROR_SUCCESS,       ERROR_SUCCESS},
    StateCase{"OursColumnMissing", State::OursColumnMissing, false, true,  ERROR_SUCCESS,       ERROR_SUCCESS},
    StateCase{"Link",              State::Link,              false, true,  ERROR_SUCCESS,       ERROR_SUCCESS},
    StateCase{"Folder",            State::Folder,            false, true,  ERROR_SUCCESS,       ERROR_SUCCESS},
    StateCase{"Locked",            State::Locked,            true,  false, ERROR_SUCCESS,       ERROR_SUCCESS},
    StateCase{"LockedTooLong",     State::LockedTooLong,     true,  false, ERROR_BUSY,          ERROR_BUSY},
    StateCase{"FullDisk",          State::FullDisk,          true,  false, ERROR_SUCCESS,       ERROR_DISK_FULL},
    StateCase{"ReadOnlyMedium",    State::ReadOnlyMedium,    true,  false, ERROR_SUCCESS,       ERROR_ACCESS_DENIED}),
    ::testing::Values(Op::Read, Op::Write)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).label)
               + (std::get<1>(info.param) == Op::Read ? "_Read" : "_Write");
    });

TEST_F(HiveStates, AFreshHiveOnAFullDiskStartsOnceThereIsRoom)
{
    std::string sWhy;
    if (!MountTmpfs(sWhy)) {
        GTEST_SKIP() << sWhy;
    }
    FillUp(m_hive.Path());
    crvxreg::ResetHives();
    Key k;
    EXPECT_EQ(Create(HKEY_CURRENT_USER, "Data", k), ERROR_DISK_FULL);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Data", "Where"), "<no key>");
    EXPECT_TRUE(Aside().isEmpty()) << "a hive that could not start is not damage";

    // The same process, without a restart, once space is freed.
    ASSERT_TRUE(QFile::remove(m_hive.Path() + QStringLiteral("/filler")));
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Data", k), ERROR_SUCCESS);
    EXPECT_EQ(SetText(k.h, "Where", "after"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Data", "Where"), "after");
}

} // namespace
