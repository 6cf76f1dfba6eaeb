// ZIP's record signatures, fixed record sizes and extra-field ids, its little-endian fields,
// extra-field records and DOS dates: the one place the engine takes them from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace crvx {

// Record signatures.
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kDataDescriptorSignature = 0x08074b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;

// Sizes of the records' fixed parts (names, extra fields and comments follow).
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kEnd64Size = 56;
constexpr size_t kEnd64LocatorSize = 20;
// The end record's comment length is 16 bits, so the record starts at most this far from the end.
constexpr size_t kMaxEndComment = 65535;

// Extra-field ids.
constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraTimestamp = 0x5455;    // extended timestamp (Unix times)
constexpr uint16_t kExtraUnicodePath = 0x7075;  // UTF-8 name tied to the stored name by its CRC
constexpr uint16_t kExtraAes = 0x9901;          // WinZip AES

// A 32-bit field of this value means "see the ZIP64 extra field".
constexpr uint32_t kZip64Marker = 0xFFFFFFFFu;

// A DOS date and time split into its fields. They are local time, stored without a zone;
// seconds come in steps of two. Fields are as stored: a damaged archive may hold month 0 or
// hour 31, and callers that need a real time check them.
struct DosDateTime {
    int32_t year;    // four digits
    int32_t month;   // 1..12
    int32_t day;     // 1..31
    int32_t hour;    // 0..23
    int32_t minute;  // 0..59
    int32_t second;  // 0..58
};

constexpr DosDateTime SplitDosDateTime(uint16_t date, uint16_t time)
{
    return {(date >> 9) + 1980, (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2};
}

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
