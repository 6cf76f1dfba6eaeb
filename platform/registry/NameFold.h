#pragma once
// Key and value names compare without regard to case: each name is stored together with its
// folded form, and lookups go by the folded form only.
#include <string>
#include <string_view>

namespace crvxreg {

// The name in the locale's 8-bit encoding with every letter upper-cased by the simple
// (one character to one character) Unicode mapping.
std::string FoldName(std::string_view sName);

} // namespace crvxreg
