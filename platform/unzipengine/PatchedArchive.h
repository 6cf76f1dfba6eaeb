// A libzip handle on the archive file as if a few bytes of it were different, for one
// purpose: libzip 1.7.3 checks an AE-2 stored member against its CRC, which AE-2 sets to 0,
// and reports the same error code for that false alarm as for a failed authentication. Seen
// with the member's true CRC, a clean read proves the authentication code right.
#pragma once

#include <cstdint>
#include <string>

struct zip;

namespace crvx {

// Opens sPath through libzip with the 4 bytes at lOffset replaced by lValue (little-endian).
// Null on failure. The caller discards the handle with zip_discard.
zip* OpenPatchedArchive(const std::string& sPath, uint64_t lOffset, uint32_t lValue);

}  // namespace crvx
