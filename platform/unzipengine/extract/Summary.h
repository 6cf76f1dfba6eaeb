// The counts of a call and its closing line.
#pragma once

#include <cstdint>

#include "system/Reporter.h"
#include "crvxzip10.h"

namespace crvx {

struct Tally {
    uint32_t done = 0, skipped = 0, failed = 0;
};

// Fills the results record and prints the closing line.
void Summarize(const Tally& tally, uint32_t lSeen, bool bTestOnly, const UnzipOptions& options,
               EngineCallbacks& callbacks, Reporter& reporter);

}  // namespace crvx
