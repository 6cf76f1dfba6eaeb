// Stored member names turned into the UTF-8 text that crosses the engine's interface.
// Pure functions, no shared state: any number of calls may run at once.
#pragma once

#include <cstddef>
#include <string_view>

namespace crvx {

// True when s is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view s);

// Writes s to out with every ill-formed sequence replaced by U+FFFD (one per maximal
// invalid subpart, as the Unicode standard recommends); returns the bytes written.
// out must have room for 3 * s.size() bytes.
size_t CopyValidUtf8(std::string_view s, char* out);

// Writes the CP437 bytes of s to out as UTF-8; returns the bytes written. out must have
// room for 3 * s.size() bytes. Bytes below 0x80 are ASCII.
size_t CopyCp437AsUtf8(std::string_view s, char* out);

}  // namespace crvx
