#pragma once
// One save as one transaction: the registry writes made under one root while the object lives
// reach the disk with one commit (each write is still atomic on its own). A crash in between
// loses the save, never part of a value or the hive. Where the root cannot batch (a hive that
// may not be written, no hive at all) the writes simply go one by one, as without the object.
#include "platform/registry/winreg.h"

class cRegistryBatch
{
public:
    explicit cRegistryBatch(HKEY hRoot);
    // Commits what was written, quietly: a destructor must not raise.
    ~cRegistryBatch();
    cRegistryBatch(const cRegistryBatch&) = delete;
    cRegistryBatch& operator=(const cRegistryBatch&) = delete;

    // Commits now; raises -2147194455 (source ".cRegistry") when the commit fails, in which
    // case nothing of the batch was kept.
    void Commit();

private:
    HKEY m_hRoot;
    bool m_bOpen;
};
