// A libzip handle on one member alone: an archive made, on the fly, of the member's local
// header and data as they lie in the file, a copy of its central directory record and an
// end record.
//
// libzip is needed only to decrypt, but opening the whole archive converts every member's
// DOS time through mktime, which takes a process-wide lock and reads the time zone file:
// with many members and several threads that cost more than the extraction itself. One
// member opens in constant time, on any thread, without a shared handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CentralDirectory.h"

struct zip;

namespace crvx {

// Null with the reason in sWhy on failure; discard the handle with zip_discard. lDataEnd is
// where the member's data ends in the file. With crcOverride the record states that CRC.
zip* OpenSingleMember(const CentralDirectory& cd, const Member& m, uint64_t lDataEnd,
                      std::optional<uint32_t> crcOverride, std::string& sWhy);

}  // namespace crvx
