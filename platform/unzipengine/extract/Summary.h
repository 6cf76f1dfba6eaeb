// The counts of a call and its closing line.
#pragma once

#include <cstdint>

#include "system/Reporter.h"
#include "crvxzip10.h"

namespace crvx {

// done: extracted or tested OK; skipped: kept or declined; failed: everything else that
// was started (damaged, unsupported, refused, not written).
struct Tally {
    uint32_t done = 0, skipped = 0, failed = 0;
    // Members that ended without a place in the results record (folders that were made).
    uint32_t uncounted = 0;
};

// Fills the results record and prints the closing line; bStopped: the call was stopped
// before all lSeen members were handled, which the line says first.
void Summarize(const Tally& tally, uint32_t lSeen, bool bTestOnly, bool bStopped, const UnzipOptions& options,
               EngineCallbacks& callbacks, Reporter& reporter);

}  // namespace crvx
