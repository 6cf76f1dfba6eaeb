// ExpandEnvironmentStringsA: %NAME% references replaced from the environment.
#include "platform/registry/winreg.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

extern char** environ;

namespace {

// Windows names compare without regard to case; an exact match is preferred.
const char* FindVariable(const std::string& sName)
{
    if (const char* s = std::getenv(sName.c_str()))
        return s;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && static_cast<size_t>(eq - *e) == sName.size()
            && strncasecmp(*e, sName.c_str(), sName.size()) == 0)
            return eq + 1;
    }
    return nullptr;
}

std::string Expand(std::string_view s)
{
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const size_t open = s.find('%', i);
        if (open == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, open - i));
        const size_t close = s.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(s.substr(open));
            break;
        }
        const std::string sName(s.substr(open + 1, close - open - 1));
        const char* sValue = sName.empty() ? nullptr : FindVariable(sName);
        if (sValue) {
            out.append(sValue);
            i = close + 1;
        } else {
            // An unknown name stays as written; its closing "%" may open the next reference.
            out.append(s.substr(open, close - open));
            i = close;
        }
    }
    return out;
}

} // namespace

extern "C" DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize)
{
    if (!lpSrc)
        return 0;
    try {
        const std::string sOut = Expand(lpSrc);
        const DWORD need = static_cast<DWORD>(sOut.size() + 1);
        if (lpDst && nSize >= need)
            std::memcpy(lpDst, sOut.c_str(), need);
        return need;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
