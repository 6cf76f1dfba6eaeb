/*
 * Checks and converts stored name bytes one sequence at a time. SequenceAt judges the bytes at an
 * index, and both the validity check and the UTF-8 copy step by its answer, so the two agree on
 * what is well-formed. The copy functions write into the caller's buffer without a bounds check:
 * each step consumes at least one input byte, and PutUtf8 writes at most three.
 */
#include "directory/MemberName.h"

#include <cstdint>

namespace crvx {

namespace {

// The upper half of code page 437; the lower half is ASCII. A fixed table needs no
// converter state, so concurrent calls share nothing mutable.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Length of the well-formed sequence starting at s[i], or 0 when it is ill-formed; sets
// bad to the length of the maximal subpart to replace.
size_t SequenceAt(std::string_view s, size_t i, size_t& bad)
{
    const auto c = static_cast<unsigned char>(s[i]);
    bad = 1;
    if (c < 0x80)
        return 1;
    size_t need;
    // The bounds apply to the first continuation byte only; some lead bytes narrow them below, and
    // the loop widens them again after one match.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0)
            lo = 0xA0;  // overlong below U+0800
        else if (c == 0xED)
            hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0)
            lo = 0x90;  // overlong below U+10000
        else if (c == 0xF4)
            hi = 0x8F;  // past U+10FFFF
    } else {
        // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence; bad stays 1, so
        // just this byte is replaced.
        return 0;
    }
    size_t k = 0;
    while (k < need && i + 1 + k < s.size()) {
        const auto b = static_cast<unsigned char>(s[i + 1 + k]);
        if (b < lo || b > hi)
            break;
        lo = 0x80;
        hi = 0xBF;
        ++k;
    }
    if (k == need)
        return need + 1;
    // The lead plus the k continuation bytes that fitted. For E2 82 41, 82 fits and 41 does not,
    // so bad is 2 and the next look starts at 41, which is kept.
    bad = k + 1;
    return 0;
}

// Has no four-byte form, so cp must be below 0x10000; U+FFFD and the table's values are. U+00C7
// gives C3 87.
size_t PutUtf8(char32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

}  // namespace

bool IsValidUtf8(std::string_view s)
{
    size_t bad;
    for (size_t i = 0; i < s.size();) {
        const size_t n = SequenceAt(s, i, bad);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

size_t CopyValidUtf8(std::string_view s, char* out)
{
    size_t o = 0, bad;
    for (size_t i = 0; i < s.size();) {
        const size_t n = SequenceAt(s, i, bad);
        if (n == 0) {
            o += PutUtf8(0xFFFD, out + o);
            i += bad;
            continue;
        }
        for (size_t k = 0; k < n; ++k)
            out[o++] = s[i + k];
        i += n;
    }
    return o;
}

size_t CopyCp437AsUtf8(std::string_view s, char* out)
{
    size_t o = 0;
    for (char ch : s) {
        // Where char is signed, a high byte would be negative and index outside the table.
        const auto c = static_cast<unsigned char>(ch);
        o += PutUtf8(c < 0x80 ? c : kCp437High[c - 0x80], out + o);
    }
    return o;
}

}  // namespace crvx
