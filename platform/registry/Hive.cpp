#include "platform/registry/Hive.h"

#include "platform/registry/FileAccess.h"
#include "platform/registry/NameFold.h"
#include "platform/registry/WaitingLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>

namespace crvxreg {

namespace {

// Marks a file as one of our hives ("CRVX"), so a foreign database is not taken for one.
constexpr int64_t kApplicationId = 0x43525658;
// How long a call waits for other processes' transactions: long enough for a crowd of saves on
// a loaded machine to pass, short enough not to look hung.
std::atomic<int64_t> g_llBusyLimitMs{30000};

int64_t FileTimeNow()
{
    using namespace std::chrono;
    const int64_t unix100ns =
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return unix100ns + 116444736000000000LL;
}

// SQLite's own busy wait sleeps up to 100 ms between looks, so under load a process that
// has waited long loses every race to newcomers and can starve. Short random sleeps (at most
// 16 ms) give every waiter a fair chance, and one that has waited a while asks for its turn
// (pLine); the limit counts from the first look, per lock. One thread waits for one lock at
// a time, so the start time is the thread's.
constexpr auto kAskForTurnAfter = std::chrono::milliseconds(10);

int OnBusy(void* pLine, int nTries)
{
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point tStart;
    thread_local std::minstd_rand random(
        static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    const Clock::time_point now = Clock::now();
    if (nTries == 0)
        tStart = now;
    if (now - tStart >= std::chrono::milliseconds(g_llBusyLimitMs.load(std::memory_order_relaxed)))
        return 0;
    // Once it has asked for its turn it looks often, so the lock it is let in to is not idle.
    const bool bAsked = pLine && now - tStart >= kAskForTurnAfter;
    if (bAsked)
        static_cast<WaitingLine*>(pLine)->Waiting();
    const int iCapUs = bAsked ? 1000 : 1000 << std::min(nTries, 4);
    std::uniform_int_distribution<int> pick(iCapUs / 4, iCapUs);
    std::this_thread::sleep_for(std::chrono::microseconds(pick(random)));
    return 1;
}

SqliteDb OpenDb(const std::string& sFile, int flags, WaitingLine* pLine, int& rc)
{
    sqlite3* raw = nullptr;
    // NOFOLLOW: a link put in the hive's place after the check below is refused, not followed.
    rc = sqlite3_open_v2(sFile.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    SqliteDb db(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_handler(raw, OnBusy, pLine);
    // Savepoints and sorts keep their scratch data in memory: nothing beside the hive and its
    // journal is ever written, not even in the temporary folder.
    if (rc == SQLITE_OK)
        rc = Exec(raw, "PRAGMA temp_store=MEMORY");
    if (rc != SQLITE_OK)
        db.reset();
    return db;
}

enum class Health { Good, Fresh, Unreadable, Unavailable };

// Around one transaction: a writer lets waiting processes in first; the turn this process
// asked for while it waited ends once its transaction has begun (and again at the end of the
// scope, for one asked for while a commit waited).
class Turn
{
public:
    Turn(WaitingLine* pLine, bool bWrite) : m_pLine(pLine)
    {
        if (m_pLine && bWrite)
            m_pLine->LetWaitersIn();
    }
    void Begun()
    {
        if (m_pLine)
            m_pLine->DoneWaiting();
    }
    ~Turn()
    {
        if (m_pLine)
            m_pLine->DoneWaiting();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    WaitingLine* m_pLine;
};

std::string FolderOf(const std::string& sFile)
{
    const size_t slash = sFile.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : sFile.substr(0, slash);
}

// Steps a statement that selects at most one row: read takes the row; no row answers eMissing.
template <class F>
LONG OneRow(Statement& st, LONG eMissing, F&& read)
{
    const int rc = st.Step();
    if (rc == SQLITE_DONE)
        return eMissing;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc);
    read();
    return ERROR_SUCCESS;
}

bool IsDamage(int rc)
{
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// The first column of the first row of sql, as text.
int QueryOne(sqlite3* db, const char* sql, std::string& out)
{
    Statement st(db, sql);
    const int rc = st.Step();
    if (rc == SQLITE_ROW)
        out = st.Blob(0);
    return rc == SQLITE_ROW ? SQLITE_OK : rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

// The tables and indexes, as one text: type, name, table and SQL of each, in name order.
int SchemaOf(sqlite3* db, std::string& out)
{
    Statement st(db, "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master"
                     " ORDER BY type, name");
    out.clear();
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW)
        for (int col = 0; col < 4; ++col)
            out += st.Blob(col) + (col == 3 ? '\n' : '\x1f');
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CreateSchema(sqlite3* db)
{
    int rc = Exec(db,
        "CREATE TABLE IF NOT EXISTS keys("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " parent INTEGER NOT NULL,"
        " name BLOB NOT NULL,"
        " fold BLOB NOT NULL,"
        " class BLOB NOT NULL,"
        " written INTEGER NOT NULL,"
        " UNIQUE(parent, fold));"
        "CREATE TABLE IF NOT EXISTS vals("
        " key INTEGER NOT NULL,"
        " name BLOB NOT NULL,"
        " fold BLOB NOT NULL,"
        " type INTEGER NOT NULL,"
        " data BLOB NOT NULL,"
        " UNIQUE(key, fold));"
        "PRAGMA application_id=1129469528;");
    if (rc != SQLITE_OK)
        return rc;
    Statement root(db, "INSERT OR IGNORE INTO keys(id, parent, name, fold, class, written)"
                       " VALUES(1, 0, x'', x'', x'', ?)");
    rc = root.Bind(1, FileTimeNow()).Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The schema CreateSchema makes, as SchemaOf shows it: a hive must have exactly this one.
const std::string& OurSchema()
{
    static const std::string sSchema = [] {
        std::string s;
        int rc = SQLITE_OK;
        const SqliteDb db =
            OpenDb(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr, rc);
        if (!db || CreateSchema(db.get()) != SQLITE_OK || SchemaOf(db.get(), s) != SQLITE_OK)
            s.clear();
        return s;
    }();
    return sSchema;
}

Health Check(sqlite3* db, WaitingLine* pLine, int& rcFailed)
{
    // One read transaction, so another process's first start cannot fall between the looks.
    Turn turn(pLine, false);
    Transaction txn(db, false);
    turn.Begun();
    std::string appId, tables, schema, root, check;
    int rc = txn.Begun();
    if (rc == SQLITE_OK)
        rc = QueryOne(db, "SELECT CAST(application_id AS TEXT) FROM pragma_application_id", appId);
    if (rc == SQLITE_OK)
        rc = QueryOne(db, "SELECT CAST(count(*) AS TEXT) FROM sqlite_master", tables);
    if (rc == SQLITE_OK && appId == "0" && tables == "0")
        return Health::Fresh;
    if (rc == SQLITE_OK && appId != std::to_string(kApplicationId))
        return Health::Unreadable;
    // Our mark is not enough: the tables, columns and indexes must be the ones we write
    // through, and the root key must be there.
    if (rc == SQLITE_OK)
        rc = SchemaOf(db, schema);
    if (rc == SQLITE_OK && (OurSchema().empty() || schema != OurSchema()))
        return Health::Unreadable;
    if (rc == SQLITE_OK)
        rc = QueryOne(db, "SELECT CAST(count(*) AS TEXT) FROM keys WHERE id = 1 AND parent = 0",
                      root);
    if (rc == SQLITE_OK && root != "1")
        return Health::Unreadable;
    if (rc == SQLITE_OK)
        rc = QueryOne(db, "PRAGMA quick_check(1)", check);
    if (rc == SQLITE_OK)
        return check == "ok" ? Health::Good : Health::Unreadable;
    rcFailed = rc;
    return IsDamage(rc) ? Health::Unreadable : Health::Unavailable;
}

int InitSchema(sqlite3* db, WaitingLine* pLine)
{
    Turn turn(pLine, true);
    Transaction txn(db, true);
    turn.Begun();
    if (txn.Begun() != SQLITE_OK)
        return txn.Begun();
    const int rc = CreateSchema(db);
    return rc == SQLITE_OK ? txn.Commit() : rc;
}

// Failures that say nothing about the file: it is busy, the disk is full, the medium or the
// process may not write, memory ran out. Any other failure to start a hive is damage.
bool IsCircumstance(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

// What lies at a path, without following a link.
enum class PathKind { Missing, Regular, Other };

PathKind KindOf(const std::string& sPath)
{
    struct stat st {};
    if (::lstat(sPath.c_str(), &st) != 0)
        return PathKind::Missing;
    return S_ISREG(st.st_mode) ? PathKind::Regular : PathKind::Other;
}

// Keeps the unreadable file (and any journal that belongs to it) under a new name. rename()
// moves a link itself, so whatever it points at stays as it is.
bool SetAside(const std::string& sFile)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tmNow {};
    gmtime_r(&now, &tmNow);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tmNow);
    std::string sAside = sFile + ".corrupt-" + stamp;
    for (int n = 1; PathExists(sAside); ++n)
        sAside = sFile + ".corrupt-" + stamp + "-" + std::to_string(n);
    // Another process may have set it aside already; then the fresh start is all that is left.
    if (std::rename(sFile.c_str(), sAside.c_str()) != 0)
        return KindOf(sFile) == PathKind::Missing;
    std::rename((sFile + "-journal").c_str(), (sAside + "-journal").c_str());
    return true;
}

// The hive's file and its journal must be plain files in the hive folder: SQLite would write
// through a link (or beside the device it names). Such a path is set aside like a damaged
// hive; false when that cannot be done.
bool ClearOddPaths(const std::string& sFile, bool bWritable)
{
    for (const std::string& sPath : {sFile, sFile + "-journal"}) {
        if (KindOf(sPath) != PathKind::Other)
            continue;
        if (!bWritable || !SetAside(sPath))
            return false;
    }
    return true;
}

} // namespace

LONG FromSqlite(int rc)
{
    switch (rc) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

std::unique_ptr<Hive> Hive::Open(const std::string& sFile, bool bWritable, LONG& lError)
{
    lError = ERROR_REGISTRY_IO_FAILED;
    if (!ClearOddPaths(sFile, bWritable)) {
        lError = ERROR_CANTOPEN;
        return nullptr;
    }
    if (!bWritable)
        return OpenReadOnly(sFile, lError);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc = SQLITE_OK;
        auto pLine = std::make_unique<WaitingLine>(FolderOf(sFile));
        SqliteDb db = OpenDb(sFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, pLine.get(), rc);
        if (!db && !IsDamage(rc)) {
            // The file system refuses what the permission bits allowed (a read-only mount):
            // what is there can still be read.
            return OpenReadOnly(sFile, lError);
        }
        const Health health = db ? Check(db.get(), pLine.get(), rc) : Health::Unreadable;
        if (health == Health::Good) {
            // A good hive needs no write to be opened: on a full disk it is read as usual, and
            // each write fails on its own, with its error, keeping what was there.
            lError = ERROR_SUCCESS;
            return std::unique_ptr<Hive>(new Hive(std::move(pLine), std::move(db), true));
        }
        if (health == Health::Unavailable) {
            lError = FromSqlite(rc);
            return nullptr;
        }
        if (health == Health::Fresh) {
            rc = InitSchema(db.get(), pLine.get());
            if (rc == SQLITE_OK) {
                lError = ERROR_SUCCESS;
                return std::unique_ptr<Hive>(new Hive(std::move(pLine), std::move(db), true));
            }
            // An empty hive that cannot be started holds nothing to read; the next call tries
            // again, so freeing space or a lock ended lets it start.
            if (IsCircumstance(rc)) {
                lError = FromSqlite(rc);
                return nullptr;
            }
        }
        // Damaged, not ours, or a start that failed for no reason outside the file.
        db.reset();
        SetAside(sFile);
    }
    return nullptr;
}

std::unique_ptr<Hive> Hive::OpenReadOnly(const std::string& sFile, LONG& lError)
{
    // A missing, fresh or unreadable file serves as an empty hive, and stays as it is.
    lError = ERROR_SUCCESS;
    int rc = SQLITE_OK;
    auto pLine = std::make_unique<WaitingLine>(FolderOf(sFile));
    SqliteDb db = OpenDb(sFile, SQLITE_OPEN_READONLY, pLine.get(), rc);
    if (db) {
        const Health health = Check(db.get(), pLine.get(), rc);
        if (health == Health::Good)
            return std::unique_ptr<Hive>(new Hive(std::move(pLine), std::move(db), false));
        if (health == Health::Unavailable) {
            lError = FromSqlite(rc);
            return nullptr;
        }
    }
    db.reset();
    db = OpenDb(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr, rc);
    if (!db || InitSchema(db.get(), nullptr) != SQLITE_OK) {
        lError = ERROR_REGISTRY_IO_FAILED;
        return nullptr;
    }
    return std::unique_ptr<Hive>(new Hive(nullptr, std::move(db), false));
}

void SetBusyLimit(std::chrono::milliseconds limit)
{
    g_llBusyLimitMs.store(limit.count(), std::memory_order_relaxed);
}

LONG Hive::BeginBatch()
{
    if (!m_bWritable)
        return ERROR_SUCCESS;
    if (m_nBatch == 0) {
        const Turn turn(m_pLine.get(), true);
        const int rc = Exec(m_db.get(), "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK)
            return FromSqlite(rc);
    }
    ++m_nBatch;
    return ERROR_SUCCESS;
}

LONG Hive::EndBatch()
{
    if (!m_bWritable)
        return ERROR_SUCCESS;
    if (m_nBatch == 0)
        return ERROR_INVALID_PARAMETER;
    if (--m_nBatch > 0)
        return ERROR_SUCCESS;
    // An I/O error inside the batch may have rolled it back already; what ran after that was
    // committed step by step.
    if (sqlite3_get_autocommit(m_db.get()) != 0)
        return ERROR_SUCCESS;
    const Turn turn(m_pLine.get(), false);
    const int rc = Exec(m_db.get(), "COMMIT");
    if (rc == SQLITE_OK)
        return ERROR_SUCCESS;
    Exec(m_db.get(), "ROLLBACK");
    return FromSqlite(rc);
}

LONG Hive::Exists(KeyId id)
{
    Statement st(m_db.get(), "SELECT 1 FROM keys WHERE id = ?");
    return OneRow(st.Bind(1, id), ERROR_KEY_DELETED, [] {});
}

LONG Hive::Lookup(KeyId from, const KeyPath& path, KeyId& id)
{
    KeyId cur = from;
    for (const std::string& part : path) {
        Statement st(m_db.get(), "SELECT id FROM keys WHERE parent = ? AND fold = ?");
        const LONG r = OneRow(st.Bind(1, cur).Bind(2, FoldName(part)), ERROR_FILE_NOT_FOUND,
                              [&] { cur = st.Int(0); });
        if (r != ERROR_SUCCESS)
            return r;
    }
    id = cur;
    return ERROR_SUCCESS;
}

LONG Hive::Touch(KeyId id)
{
    Statement st(m_db.get(), "UPDATE keys SET written = ? WHERE id = ?");
    return FromSqlite(st.Bind(1, FileTimeNow()).Bind(2, id).Step());
}

template <class F>
LONG Hive::Run(bool bWrite, KeyId key, F&& body)
{
    if (bWrite && !m_bWritable)
        return ERROR_ACCESS_DENIED;
    // Inside a batch the lock is held already.
    Turn turn(m_pLine.get(), bWrite && sqlite3_get_autocommit(m_db.get()) != 0);
    Transaction txn(m_db.get(), bWrite);
    turn.Begun();
    if (txn.Begun() != SQLITE_OK)
        return FromSqlite(txn.Begun());
    LONG r = Exists(key);
    if (r == ERROR_SUCCESS)
        r = body();
    if (r == ERROR_SUCCESS && bWrite)
        r = FromSqlite(txn.Commit());
    return r;
}

LONG Hive::FindKey(KeyId from, const KeyPath& path, KeyId& id)
{
    return Run(false, from, [&] { return Lookup(from, path, id); });
}

LONG Hive::CreateKey(KeyId from, const KeyPath& path, const std::string& sClass, KeyId& id,
                     bool& bCreated)
{
    bCreated = false;
    // Opening what exists is still a read, also in a hive that may not be written; and a read
    // does not queue behind other processes' writers.
    if (const LONG r = FindKey(from, path, id); r == ERROR_SUCCESS || !m_bWritable)
        return r == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    bool bMade = false;
    KeyId cur = from;
    const LONG r = Run(true, from, [&]() -> LONG {
        for (size_t i = 0; i < path.size(); ++i) {
            KeyId next = 0;
            LONG rr = Lookup(cur, KeyPath{path[i]}, next);
            if (rr == ERROR_FILE_NOT_FOUND) {
                const bool bLast = i + 1 == path.size();
                Statement st(m_db.get(), "INSERT INTO keys(parent, name, fold, class, written)"
                                         " VALUES(?, ?, ?, ?, ?)");
                const int rc = st.Bind(1, cur)
                                   .Bind(2, path[i])
                                   .Bind(3, FoldName(path[i]))
                                   .Bind(4, bLast ? sClass : std::string())
                                   .Bind(5, FileTimeNow())
                                   .Step();
                if (rc != SQLITE_DONE)
                    return FromSqlite(rc);
                next = sqlite3_last_insert_rowid(m_db.get());
                if ((rr = Touch(cur)) != ERROR_SUCCESS)
                    return rr;
                bMade = bLast;
            } else if (rr != ERROR_SUCCESS) {
                return rr;
            }
            cur = next;
        }
        return ERROR_SUCCESS;
    });
    if (r == ERROR_SUCCESS) {
        id = cur;
        bCreated = bMade;
    }
    return r;
}

LONG Hive::CheckKey(KeyId id)
{
    return Run(false, id, [] { return ERROR_SUCCESS; });
}

LONG Hive::DeleteKey(KeyId id)
{
    if (id == Root)
        return ERROR_ACCESS_DENIED;
    return Run(true, id, [&]() -> LONG {
        {
            Statement st(m_db.get(), "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
            const int rc = st.Bind(1, id).Step();
            if (rc == SQLITE_ROW)
                return ERROR_ACCESS_DENIED; // a key with subkeys is not deleted
            if (rc != SQLITE_DONE)
                return FromSqlite(rc);
        }
        // The parent's write time first, while the key still names it.
        Statement touch(m_db.get(), "UPDATE keys SET written = ?"
                                    " WHERE id = (SELECT parent FROM keys WHERE id = ?)");
        int rc = touch.Bind(1, FileTimeNow()).Bind(2, id).Step();
        for (const char* sql : {"DELETE FROM vals WHERE key = ?", "DELETE FROM keys WHERE id = ?"}) {
            if (rc != SQLITE_DONE)
                break;
            Statement st(m_db.get(), sql);
            rc = st.Bind(1, id).Step();
        }
        return FromSqlite(rc);
    });
}

LONG Hive::QueryValue(KeyId key, const std::string& sName, StoredValue& value)
{
    return Run(false, key, [&]() -> LONG {
        Statement st(m_db.get(), "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
        return OneRow(st.Bind(1, key).Bind(2, FoldName(sName)), ERROR_FILE_NOT_FOUND, [&] {
            value.dwType = static_cast<DWORD>(st.Int(0));
            value.sData = st.Blob(1);
        });
    });
}

LONG Hive::SetValue(KeyId key, const std::string& sName, DWORD dwType, std::string_view data)
{
    return Run(true, key, [&]() -> LONG {
        // An existing value keeps its name's case and its place in the enumeration.
        Statement st(m_db.get(), "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                                 " ON CONFLICT(key, fold) DO UPDATE"
                                 " SET type = excluded.type, data = excluded.data");
        const int rc = st.Bind(1, key)
                           .Bind(2, sName)
                           .Bind(3, FoldName(sName))
                           .Bind(4, static_cast<int64_t>(dwType))
                           .Bind(5, data)
                           .Step();
        return rc == SQLITE_DONE ? Touch(key) : FromSqlite(rc);
    });
}

LONG Hive::DeleteValue(KeyId key, const std::string& sName)
{
    return Run(true, key, [&]() -> LONG {
        Statement st(m_db.get(), "DELETE FROM vals WHERE key = ? AND fold = ?");
        const int rc = st.Bind(1, key).Bind(2, FoldName(sName)).Step();
        if (rc != SQLITE_DONE)
            return FromSqlite(rc);
        return sqlite3_changes(m_db.get()) == 0 ? ERROR_FILE_NOT_FOUND : Touch(key);
    });
}

LONG Hive::EnumKey(KeyId key, DWORD dwIndex, std::string& sName)
{
    return Run(false, key, [&]() -> LONG {
        // Subkeys enumerate in the order of their upper-cased names, as on Windows.
        Statement st(m_db.get(),
                     "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
        return OneRow(st.Bind(1, key).Bind(2, static_cast<int64_t>(dwIndex)), ERROR_NO_MORE_ITEMS,
                      [&] { sName = st.Blob(0); });
    });
}

LONG Hive::EnumValue(KeyId key, DWORD dwIndex, std::string& sName, StoredValue& value)
{
    return Run(false, key, [&]() -> LONG {
        // Values enumerate in the order they were first set.
        Statement st(m_db.get(), "SELECT name, type, data FROM vals WHERE key = ?"
                                 " ORDER BY rowid LIMIT 1 OFFSET ?");
        return OneRow(st.Bind(1, key).Bind(2, static_cast<int64_t>(dwIndex)), ERROR_NO_MORE_ITEMS,
                      [&] {
                          sName = st.Blob(0);
                          value.dwType = static_cast<DWORD>(st.Int(1));
                          value.sData = st.Blob(2);
                      });
    });
}

LONG Hive::QueryInfo(KeyId key, KeyInfo& info)
{
    return Run(false, key, [&]() -> LONG {
        Statement st(m_db.get(),
                     "SELECT class, written,"
                     " (SELECT count(*) FROM keys WHERE parent = k.id),"
                     " (SELECT ifnull(max(length(name)), 0) FROM keys WHERE parent = k.id),"
                     " (SELECT ifnull(max(length(class)), 0) FROM keys WHERE parent = k.id),"
                     " (SELECT count(*) FROM vals WHERE key = k.id),"
                     " (SELECT ifnull(max(length(name)), 0) FROM vals WHERE key = k.id),"
                     " (SELECT ifnull(max(length(data)), 0) FROM vals WHERE key = k.id)"
                     " FROM keys AS k WHERE id = ?");
        return OneRow(st.Bind(1, key), ERROR_KEY_DELETED, [&] {
            info.sClass = st.Blob(0);
            info.llWritten = st.Int(1);
            DWORD* const counts[] = {&info.cSubKeys, &info.cchMaxSubKey,    &info.cchMaxClass,
                                     &info.cValues,  &info.cchMaxValueName, &info.cbMaxValue};
            for (int i = 0; i < 6; ++i)
                *counts[i] = static_cast<DWORD>(st.Int(2 + i));
        });
    });
}

} // namespace crvxreg
