/*
 * Converts a whole string in one pass through iconv, turning its failure codes into exceptions.
 */
#include "tests/support/Recode.h"

#include <iconv.h>

#include <stdexcept>

namespace testzip {

std::string Recode(const std::string& text, const std::string& sFrom, const std::string& sTo)
{
    // iconv_open takes the target encoding first.
    iconv_t cd = iconv_open(sTo.c_str(), sFrom.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no converter from " + sFrom + " to " + sTo);
    // Three input bytes get 28; running out of room would throw below.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size(), outLeft = out.size();
    char* o = out.data();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Closed before the check, so the throw leaks no descriptor.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        throw std::runtime_error("cannot convert " + text + " to " + sTo);
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace testzip
