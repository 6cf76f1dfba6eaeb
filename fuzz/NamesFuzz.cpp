// Name decoding and message escaping on arbitrary bytes: what comes out is well-formed UTF-8
// of bounded length, well-formed input passes unchanged, and escaped text holds no control
// character.
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "directory/MemberName.h"
#include "system/Reporter.h"

namespace {

bool HasControl(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
             static_cast<unsigned char>(s[i + 1]) <= 0x9F))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string out(3 * size, '\0');
    out.resize(crvx::CopyValidUtf8(in, out.data()));
    if (!crvx::IsValidUtf8(out))
        corvexfuzz::Broken("repaired UTF-8 is still ill-formed");
    if (crvx::IsValidUtf8(in) != (out == in))
        corvexfuzz::Broken("well-formed input changed, or ill-formed input kept");
    std::string cp(3 * size, '\0');
    cp.resize(crvx::CopyCp437AsUtf8(in, cp.data()));
    if (!crvx::IsValidUtf8(cp) || cp.size() < size)
        corvexfuzz::Broken("CP437 decoded to ill-formed UTF-8");
    const std::string escaped = crvx::EscapeControls(out);
    if (HasControl(escaped))
        corvexfuzz::Broken("a control character survived escaping");
    if (!HasControl(out) && escaped != out)
        corvexfuzz::Broken("text without controls changed by escaping");
    if (!crvx::IsValidUtf8(escaped))
        corvexfuzz::Broken("escaping broke UTF-8");
    return 0;
}
