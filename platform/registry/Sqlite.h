#pragma once
// Thin RAII over the SQLite C interface: a connection, a statement, a transaction.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace crvxreg {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

class Statement
{
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int i, int64_t v);
    Statement& Bind(int i, std::string_view blob);
    // SQLITE_ROW, SQLITE_DONE or an error; an unprepared statement answers its prepare error.
    int Step();

    int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string Blob(int col) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc;
};

// Runs one SQL text without results; answers the SQLite result code.
int Exec(sqlite3* db, const char* sql);

// BEGIN (IMMEDIATE for writers, so two writers never deadlock on the lock upgrade); rolls back
// unless Commit() succeeded. Inside a transaction that is already open (a batch of writes) it
// is a savepoint instead: Commit() keeps the step, anything else undoes just the step.
class Transaction
{
public:
    Transaction(sqlite3* db, bool bWrite);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int Begun() const { return m_rc; }
    int Commit();

private:
    sqlite3* m_db;
    bool m_bNested;
    int m_rc = SQLITE_OK;
    bool m_bOpen = false;
};

} // namespace crvxreg
