#include "platform/registry/Sqlite.h"

#include <climits>

namespace crvxreg {

Statement::Statement(sqlite3* db, std::string_view sql)
    : m_rc(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr))
{
}

Statement& Statement::Bind(int i, int64_t v)
{
    if (m_rc == SQLITE_OK)
        m_rc = sqlite3_bind_int64(m_stmt, i, v);
    return *this;
}

Statement& Statement::Bind(int i, std::string_view blob)
{
    // A zero-length blob must still be a blob, not NULL. SQLite counts bytes in an int: a
    // longer blob is refused here instead of being cut short by the cast.
    if (m_rc == SQLITE_OK && blob.size() > static_cast<size_t>(INT_MAX))
        m_rc = SQLITE_TOOBIG;
    if (m_rc == SQLITE_OK)
        m_rc = blob.empty() ? sqlite3_bind_zeroblob(m_stmt, i, 0)
                            : sqlite3_bind_blob(m_stmt, i, blob.data(),
                                                static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

int Statement::Step()
{
    if (m_rc != SQLITE_OK)
        return m_rc;
    return sqlite3_step(m_stmt);
}

std::string Statement::Blob(int col) const
{
    const void* p = sqlite3_column_blob(m_stmt, col);
    const int n = sqlite3_column_bytes(m_stmt, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

int Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

Transaction::Transaction(sqlite3* db, bool bWrite)
    : m_db(db), m_bNested(sqlite3_get_autocommit(db) == 0)
{
    if (m_bNested)
        m_rc = Exec(db, "SAVEPOINT step");
    else
        m_rc = Exec(db, bWrite ? "BEGIN IMMEDIATE" : "BEGIN");
    m_bOpen = m_rc == SQLITE_OK;
}

Transaction::~Transaction()
{
    if (!m_bOpen)
        return;
    if (!m_bNested) {
        Exec(m_db, "ROLLBACK");
        return;
    }
    // Undoes this step only; the enclosing transaction goes on. An error that already rolled
    // the whole transaction back has left no savepoint to go to.
    if (sqlite3_get_autocommit(m_db) == 0) {
        Exec(m_db, "ROLLBACK TO step");
        Exec(m_db, "RELEASE step");
    }
}

int Transaction::Commit()
{
    if (!m_bOpen)
        return m_rc;
    const int rc = Exec(m_db, m_bNested ? "RELEASE step" : "COMMIT");
    if (rc == SQLITE_OK)
        m_bOpen = false;
    return rc;
}

} // namespace crvxreg
