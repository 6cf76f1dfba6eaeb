#pragma once
// One hive: a tree of keys with named, typed values, kept in one SQLite file. Every change is
// its own transaction (rollback journal, so a process killed at any moment leaves the file as
// it was before or after the change), and bounded busy waits that take turns fairly let
// several processes share the file.
// A batch groups many changes into one transaction: each change stays atomic on its own, and
// the whole batch reaches the disk with one commit at its end.
#include "platform/registry/Sqlite.h"
#include "platform/registry/WaitingLine.h"
#include "platform/registry/winreg.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace crvxreg {

using KeyId = int64_t;
using KeyPath = std::vector<std::string>;

struct StoredValue {
    DWORD dwType = REG_NONE;
    std::string sData;
};

struct KeyInfo {
    std::string sClass;
    DWORD cSubKeys = 0, cchMaxSubKey = 0, cchMaxClass = 0;
    DWORD cValues = 0, cchMaxValueName = 0, cbMaxValue = 0;
    int64_t llWritten = 0; // FILETIME units
};

class Hive
{
public:
    // Opens (or starts) the hive file sFile. A file that is not one of our hives (damaged, a
    // foreign database, or our mark on other tables, columns or indexes), and a fresh hive
    // whose start fails for a reason inside the file, is renamed to "<file>.corrupt-<UTC time>"
    // and a fresh hive started in its place; so is a hive path that is a link or not a regular
    // file (the link itself is moved, its target never touched). Opening a good hive writes
    // nothing, so a full disk still reads it (each write then fails on its own). A hive that
    // may not be written, also by a read-only mount, is served read-only (empty when missing).
    // nullptr, with the registry's answer in lError, when the file cannot be had at all (busy
    // past the wait, a fresh hive on a full disk, a link or special file that cannot be moved
    // out of the way); the next call tries again.
    static std::unique_ptr<Hive> Open(const std::string& sFile, bool bWritable, LONG& lError);

    bool Writable() const { return m_bWritable; }
    static constexpr KeyId Root = 1;

    LONG FindKey(KeyId from, const KeyPath& path, KeyId& id);
    LONG CreateKey(KeyId from, const KeyPath& path, const std::string& sClass, KeyId& id,
                   bool& bCreated);
    LONG CheckKey(KeyId id);
    LONG DeleteKey(KeyId id);

    LONG QueryValue(KeyId key, const std::string& sName, StoredValue& value);
    LONG SetValue(KeyId key, const std::string& sName, DWORD dwType, std::string_view data);
    LONG DeleteValue(KeyId key, const std::string& sName);

    LONG EnumKey(KeyId key, DWORD dwIndex, std::string& sName);
    LONG EnumValue(KeyId key, DWORD dwIndex, std::string& sName, StoredValue& value);
    LONG QueryInfo(KeyId key, KeyInfo& info);

    // Batches nest; the outermost end commits. In a hive that may not be written they do
    // nothing (every write is refused anyway).
    LONG BeginBatch();
    LONG EndBatch();

private:
    Hive(std::unique_ptr<WaitingLine> pLine, SqliteDb db, bool bWritable)
        : m_pLine(std::move(pLine)), m_db(std::move(db)), m_bWritable(bWritable)
    {
    }
    static std::unique_ptr<Hive> OpenReadOnly(const std::string& sFile, LONG& lError);

    // Runs body in one transaction on a key that must exist; a writer's work is committed
    // only when body succeeded, and refused at once in a hive that may not be written.
    template <class F>
    LONG Run(bool bWrite, KeyId key, F&& body);
    LONG Exists(KeyId id);
    LONG Lookup(KeyId from, const KeyPath& path, KeyId& id);
    LONG Touch(KeyId id);

    // Declared before the connection, whose busy wait uses it: it goes after it.
    std::unique_ptr<WaitingLine> m_pLine;
    SqliteDb m_db;
    bool m_bWritable;
    int m_nBatch = 0;
};

// The registry result for an SQLite failure.
LONG FromSqlite(int rc);

// How long one call waits for other processes' transactions before it answers ERROR_BUSY.
void SetBusyLimit(std::chrono::milliseconds limit);

} // namespace crvxreg
