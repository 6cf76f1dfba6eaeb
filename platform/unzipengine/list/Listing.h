// ListContents 1: one DirectoryEntryCallback per member, then a summary line.
#pragma once

#include "directory/CentralDirectory.h"
#include "system/Reporter.h"
#include "crvxzip10.h"

namespace crvx {

// pExtras (may be null) adds the details of the archive and of every member.
void RunListing(CentralDirectory& cd, EngineCallbacks& callbacks, const UnzipExtras* pExtras,
                Reporter& reporter);

// Percent saved, rounded, 0 for an empty member; negative when the member grew.
int32_t PercentSaved(uint64_t uncompressed, uint64_t compressed);

}  // namespace crvx
