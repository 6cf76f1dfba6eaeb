#pragma once
// Names written in a legacy encoding, as old archivers stored them: the C library's converter
// makes the bytes, so a test does not trust the engine's own reading to build its input.
#include <string>

namespace testzip {

// text converted from the encoding sFrom to sTo (iconv names: "UTF-8", "CP932", "CP437").
// Throws std::runtime_error when either encoding is unknown or text does not convert.
std::string Recode(const std::string& text, const std::string& sFrom, const std::string& sTo);

} // namespace testzip
