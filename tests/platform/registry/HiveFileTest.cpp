// The hive files themselves: a writer killed mid-save, two writers at once, a corrupt file,
// read-only hives. The second process is crvx_hive_worker, working on the same hive folder.
#include "platform/registry/winreg.h"
#include "tests/platform/registry/TempHive.h"
#include "tests/platform/registry/TestKey.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>
#include <string>

namespace {

void StartWorker(QProcess& p, const QStringList& args)
{
    p.setProgram(QStringLiteral(CRVX_HIVE_WORKER));
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start();
    ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
}

class HiveFiles : public ::testing::Test
{
protected:
    TempHive m_hive;
};

TEST_F(HiveFiles, AWriterKilledMidSaveLeavesWholeValues)
{
    const QString sJournal = TempHive::File(HKEY_CURRENT_USER) + QStringLiteral("-journal");
    int killedInsideASave = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess worker;
        StartWorker(worker, {QStringLiteral("save-loop")});
        ASSERT_TRUE(worker.waitForReadyRead(30000)) << "worker never got going";
        QThread::msleep(20 + QRandomGenerator::global()->bounded(200));
        worker.kill(); // SIGKILL
        ASSERT_TRUE(worker.waitForFinished(10000));
        ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit);
        killedInsideASave += QFile::exists(sJournal) ? 1 : 0;

        crvxreg::ResetHives();
        Key k;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Loop", 0, KEY_QUERY_VALUE, &k.h), ERROR_SUCCESS);
        int whole = 0;
        for (DWORD i = 0;; ++i) {
            char name[16];
            DWORD cch = sizeof name, type = 0;
            std::string data(4000, '\0');
            DWORD cb = static_cast<DWORD>(data.size());
            const LONG r = RegEnumValueA(k.h, i, name, &cch, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &cb);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            ASSERT_EQ(r, ERROR_SUCCESS);
            ASSERT_EQ(type, REG_SZ);
            ASSERT_EQ(cb, 3001u) << name;
            data.resize(cb);
            EXPECT_EQ(data, std::string(3000, data[0]) + '\0') << name << " is torn";
            ++whole;
        }
        EXPECT_EQ(whole, 8) << "the worker had saved all eight names before it was ready";
        // The hive still takes writes after the crash.
        Key w;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, "After", w), ERROR_SUCCESS);
        ASSERT_EQ(SetText(w.h, "round", std::to_string(round)), ERROR_SUCCESS);
    }
    RecordProperty("killed_inside_a_save", killedInsideASave);
}

TEST_F(HiveFiles, TwoProcessesAddingAtOnceLoseNothing)
{
    constexpr int kEach = 150;
    QProcess a, b;
    StartWorker(a, {QStringLiteral("add"), QStringLiteral("A"), QString::number(kEach)});
    StartWorker(b, {QStringLiteral("add"), QStringLiteral("B"), QString::number(kEach)});
    // This process adds its own share at the same time.
    for (int i = 0; i < kEach; ++i) {
        Key k;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, "Shared", k), ERROR_SUCCESS);
        const DWORD dw = static_cast<DWORD>(i);
        ASSERT_EQ(RegSetValueExA(k.h, ("C" + std::to_string(i)).c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&dw), 4),
                  ERROR_SUCCESS);
    }
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    Key k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_QUERY_VALUE, &k.h), ERROR_SUCCESS);
    std::set<std::string> seen;
    for (DWORD i = 0;; ++i) {
        char name[16];
        DWORD cch = sizeof name, dw = 0, cb = 4;
        if (RegEnumValueA(k.h, i, name, &cch, nullptr, nullptr, reinterpret_cast<BYTE*>(&dw), &cb)
            != ERROR_SUCCESS)
            break;
        EXPECT_EQ(std::to_string(dw), std::string(name + 1)) << name;
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 3u * kEach);
}

// Ways a hive file can be unreadable; each is made from a good hive or from nothing.
enum class Damage { Text, Truncated, Scribbled, ForeignDatabase };

struct CorruptCase {
    const char* label;
    friend void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.label; }
    Damage damage;
};

QByteArray GoodHiveBytes()
{
    {
        Key k;
        EXPECT_EQ(Create(HKEY_CURRENT_USER, "Filler", k), ERROR_SUCCESS);
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(SetText(k.h, ("v" + std::to_string(i)).c_str(), std::string(1500, 'q')),
                      ERROR_SUCCESS);
    }
    crvxreg::ResetHives();
    QFile f(TempHive::File(HKEY_CURRENT_USER));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QByteArray ForeignDatabase(const QString& sFile)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(sFile).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine')", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    QFile f(sFile);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

class CorruptHiveCases : public HiveFiles, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptHiveCases, IsKeptAsideAndAFreshHiveStarts)
{
    const QString sFile = TempHive::File(HKEY_CURRENT_USER);
    QByteArray bytes;
    switch (GetParam().damage) {
    case Damage::Text:
        bytes = QByteArray("these are my settings, not a database\n").repeated(100);
        break;
    case Damage::Truncated:
        bytes = GoodHiveBytes();
        bytes.truncate(bytes.size() / 2);
        break;
    case Damage::Scribbled:
        bytes = GoodHiveBytes();
        for (qsizetype i = 4096; i < bytes.size() - 4096; ++i)
            bytes[i] = static_cast<char>(0xA5);
        break;
    case Damage::ForeignDatabase:
        bytes = ForeignDatabase(sFile);
        break;
    }
    {
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    crvxreg::ResetHives();

    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Fresh", k), ERROR_SUCCESS);
    ASSERT_EQ(SetText(k.h, "v", "works"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Fresh", "v"), "works");
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Filler", "v0"), "<no key>");

    const QStringList aside = QDir(m_hive.Path()).entryList({QStringLiteral("user.hive.corrupt-*")});
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    QFile kept(m_hive.Path() + u'/' + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == bytes) << "the damaged file must be kept as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptHiveCases, ::testing::Values(
    CorruptCase{"Text", Damage::Text},
    CorruptCase{"Truncated", Damage::Truncated},
    CorruptCase{"Scribbled", Damage::Scribbled},
    CorruptCase{"ForeignDatabase", Damage::ForeignDatabase}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HiveFiles, ACorruptHiveThatMayNotBeWrittenIsLeftAlone)
{
    const QString sFile = TempHive::File(HKEY_CURRENT_USER);
    const QByteArray bytes("garbage, read-only");
    {
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QFile::setPermissions(sFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    crvxreg::ResetHives();

    Key k;
    EXPECT_EQ(Create(HKEY_CURRENT_USER, "Fresh", k), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Fresh", "v"), "<no key>");
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_TRUE(QDir(m_hive.Path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
}

struct ReadOnlyCase {
    const char* label;
    friend void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.label; }
    bool bFolder; // the whole folder without write bits, else only the machine hive's file
};

class ReadOnlyHiveCases : public HiveFiles, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyHiveCases, RefusesWritesWithAccessDeniedAndStillReads)
{
    const ReadOnlyCase c = GetParam();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        Key k;
        ASSERT_EQ(Create(root, "SOFTWARE\\Tarnwell\\Corvex", k), ERROR_SUCCESS);
        ASSERT_EQ(SetText(k.h, "Where", "before"), ERROR_SUCCESS);
    }
    crvxreg::ResetHives();
    const QString sMachine = TempHive::File(HKEY_LOCAL_MACHINE);
    QFile before(sMachine);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (c.bFolder)
        ASSERT_TRUE(QFile::setPermissions(m_hive.Path(), readOnly | QFileDevice::ExeOwner
                                                             | QFileDevice::ExeGroup
                                                             | QFileDevice::ExeOther));
    else
        ASSERT_TRUE(QFile::setPermissions(sMachine, readOnly));
    crvxreg::ResetHives();

    Key created, writable, cls;
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Corvex", created), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Create(HKEY_CLASSES_ROOT, ".zip", cls), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Corvex", 0, KEY_SET_VALUE,
                            &writable.h),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Corvex"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Corvex", "Where"), "before");

    Key user;
    const LONG userWrite = Create(HKEY_CURRENT_USER, "SOFTWARE\\Tarnwell\\Corvex", user);
    if (c.bFolder) {
        EXPECT_EQ(userWrite, ERROR_ACCESS_DENIED);
    } else {
        ASSERT_EQ(userWrite, ERROR_SUCCESS);
        EXPECT_EQ(SetText(user.h, "Where", "after"), ERROR_SUCCESS);
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "SOFTWARE\\Tarnwell\\Corvex", "Where"), "after");
    }

    QFile after(sMachine);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == bytes) << "the read-only hive changed";
}

INSTANTIATE_TEST_SUITE_P(Table, ReadOnlyHiveCases, ::testing::Values(
    ReadOnlyCase{"MachineFile", false},
    ReadOnlyCase{"Folder", true}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

namespace {

// The values of the key as another connection to the hive file sees them (committed only).
int CommittedValues(const QString& sFile)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(sFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM vals", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

TEST_F(HiveFiles, ABatchReachesTheFileWithItsEndAndEachWriteIsSeenAtOnceInside)
{
    const QString sFile = TempHive::File(HKEY_CURRENT_USER);
    ASSERT_EQ(crvxreg::BeginHiveBatch(HKEY_CURRENT_USER), ERROR_SUCCESS);
    for (int i = 0; i < 10; ++i) {
        Key k;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, "Batch", k), ERROR_SUCCESS);
        ASSERT_EQ(SetText(k.h, ("v" + std::to_string(i)).c_str(), "x" + std::to_string(i)), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Batch", "v9"), "x9");
    EXPECT_EQ(CommittedValues(sFile), 0);
    ASSERT_EQ(crvxreg::EndHiveBatch(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(CommittedValues(sFile), 10);
    EXPECT_EQ(crvxreg::EndHiveBatch(HKEY_CURRENT_USER), ERROR_INVALID_PARAMETER) << "no batch is open";
}

TEST_F(HiveFiles, AWriterKilledInsideABatchLosesTheBatchAndNothingElse)
{
    QProcess worker;
    StartWorker(worker, {QStringLiteral("batch-hold")});
    ASSERT_TRUE(worker.waitForReadyRead(30000)) << "worker never got going";
    worker.kill(); // SIGKILL
    ASSERT_TRUE(worker.waitForFinished(10000));
    crvxreg::ResetHives();

    Key before, batch;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Before", 0, KEY_QUERY_VALUE, &before.h), ERROR_SUCCESS);
    DWORD dw = 0, cb = sizeof dw;
    EXPECT_EQ(RegQueryValueExA(before.h, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&dw), &cb), ERROR_SUCCESS);
    EXPECT_EQ(dw, 1u);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Batch", 0, KEY_QUERY_VALUE, &batch.h), ERROR_FILE_NOT_FOUND);
    Key w;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "After", w), ERROR_SUCCESS);
    EXPECT_EQ(SetText(w.h, "v", "ok"), ERROR_SUCCESS);
}

} // namespace
