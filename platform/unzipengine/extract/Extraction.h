// ListContents 0: extract (or, with TestZip, test) the selected members.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "directory/CentralDirectory.h"
#include "system/Reporter.h"
#include "crvxzip10.h"

namespace crvx {

// pExtras may be null.
void RunExtraction(const CentralDirectory& cd, const UnzipOptions& options, EngineCallbacks& callbacks,
                   const UnzipExtras* pExtras, const std::vector<std::string_view>& include,
                   const std::vector<std::string_view>& exclude, Reporter& reporter);

}  // namespace crvx
