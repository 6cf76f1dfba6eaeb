#include "platform/registry/Sqlite.h"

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
    // A zero-length blob must still be a blob, not NULL.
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
    : m_db(db), m_rc(Exec(db, bWrite ? "BEGIN IMMEDIATE" : "BEGIN"))
{
    m_bOpen = m_rc == SQLITE_OK;
}

Transaction::~Transaction()
{
    if (m_bOpen)
        Exec(m_db, "ROLLBACK");
}

int Transaction::Commit()
{
    if (!m_bOpen)
        return m_rc;
    const int rc = Exec(m_db, "COMMIT");
    if (rc == SQLITE_OK)
        m_bOpen = false;
    return rc;
}

} // namespace crvxreg
