// Little-endian fields and extra-field records as ZIP stores them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace crvx {

inline uint16_t Get16(const void* p)
{
    const auto* u = static_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}
inline uint32_t Get32(const void* p)
{
    const auto* u = static_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}
inline uint64_t Get64(const void* p)
{
    return Get32(p) | (static_cast<uint64_t>(Get32(static_cast<const unsigned char*>(p) + 4)) << 32);
}

inline void Put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}
inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, static_cast<uint16_t>(v));
    Put16(s, static_cast<uint16_t>(v >> 16));
}
inline void Put64(std::string& s, uint64_t v)
{
    Put32(s, static_cast<uint32_t>(v));
    Put32(s, static_cast<uint32_t>(v >> 32));
}
inline void Set32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// Calls f(id, offset of the field's data within extra, the data) for every well-formed
// extra field; stops at the first one that does not fit. f returns false to stop early.
template <typename F>
void ForEachExtraField(std::string_view extra, F f)
{
    size_t pos = 0;
    while (extra.size() - pos >= 4) {
        uint16_t id = Get16(extra.data() + pos);
        size_t len = Get16(extra.data() + pos + 2);
        if (extra.size() - pos - 4 < len)
            return;
        if (!f(id, pos + 4, extra.substr(pos + 4, len)))
            return;
        pos += 4 + len;
    }
}

}  // namespace crvx
