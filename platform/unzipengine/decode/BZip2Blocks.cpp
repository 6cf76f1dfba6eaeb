#include "decode/BZip2Blocks.h"

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "system/AllocationFaults.h"
#include "decode/CodecLibraries.h"

namespace crvx::bzip2 {

namespace {

constexpr uint64_t kMask48 = (1ull << 48) - 1;

// For the two bytes after the one a marker starts in: which start bits (low byte: block
// magic, high byte: end magic) would make these bytes. Nearly all byte pairs fit none, so
// the scan costs one table look-up per byte.
const std::array<uint16_t, 65536>& Candidates()
{
    static const std::array<uint16_t, 65536> table = [] {
        std::array<uint16_t, 65536> t{};
        for (unsigned a = 0; a < 8; ++a) {
            t[(kBlockMagic >> (24 + a)) & 0xFFFF] |= static_cast<uint16_t>(1u << a);
            t[(kEndMagic >> (24 + a)) & 0xFFFF] |= static_cast<uint16_t>(1u << (8 + a));
        }
        return t;
    }();
    return table;
}

void PutBits(std::vector<uint8_t>& out, uint64_t& bit, uint64_t value, unsigned count)
{
    while (count > 0) {
        --count;
        if (bit % 8 == 0)
            out.push_back(0);
        if ((value >> count) & 1)
            out.back() |= static_cast<uint8_t>(0x80u >> (bit % 8));
        ++bit;
    }
}

// Ends the stream through the library that started it.
struct StreamEnd {
    const BZip2Functions* bz = nullptr;
    void operator()(bz_stream* s) const
    {
        bz->decompressEnd(s);
        delete s;
    }
};
using Decompressor = std::unique_ptr<bz_stream, StreamEnd>;

void* PieceAlloc(void* site, int items, int size)
{
    return faults::LibraryAlloc(*static_cast<const faults::Site*>(site), static_cast<size_t>(items),
                                static_cast<size_t>(size));
}
void PieceFree(void*, void* p) { faults::LibraryFree(p); }

// Null with why set when the decoder cannot start.
Decompressor Start(const std::vector<uint8_t>& framed, PieceStatus& why, const faults::Site& site)
{
    // Whoever cuts a member into pieces has loaded the library first (DecodeBZip2Parallel).
    const BZip2Functions* bz = LoadBZip2();
    if (!bz) {
        why = PieceStatus::Bad;
        return nullptr;
    }
    auto* s = new bz_stream{};
    s->bzalloc = &PieceAlloc;
    s->bzfree = &PieceFree;
    s->opaque = const_cast<faults::Site*>(&site);
    if (const int rc = bz->decompressInit(s, 0, 0); rc != BZ_OK) {
        delete s;
        why = rc == BZ_MEM_ERROR ? PieceStatus::NoMemory : PieceStatus::Bad;
        return nullptr;
    }
    s->next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(framed.data()));
    s->avail_in = static_cast<unsigned>(framed.size());
    return Decompressor(s, StreamEnd{bz});
}

}  // namespace

uint64_t GetBits(const uint8_t* data, uint64_t bit, unsigned count)
{
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w = (w << 8) | data[bit / 8 + static_cast<uint64_t>(i)];
    return (w << (bit % 8)) >> (64 - count);
}

void FindMarkers(const uint8_t* data, uint64_t fromBit, uint64_t toBit, std::vector<Marker>& found)
{
    if (fromBit >= toBit)
        return;
    const auto& table = Candidates();
    const uint64_t lastByte = (toBit - 1) / 8;
    for (uint64_t q = fromBit / 8; q <= lastByte; ++q) {
        uint16_t starts = table[(static_cast<unsigned>(data[q + 1]) << 8) | data[q + 2]];
        if (starts == 0)
            continue;
        for (unsigned a = 0; a < 8; ++a) {
            const uint64_t bit = q * 8 + a;
            if (bit < fromBit || bit >= toBit || !(starts & (0x101u << a)))
                continue;
            const uint64_t v = GetBits(data, bit, 48) & kMask48;
            if ((starts & (1u << a)) && v == kBlockMagic)
                found.push_back({bit, false});
            else if ((starts & (0x100u << a)) && v == kEndMagic)
                found.push_back({bit, true});
        }
    }
}

std::vector<uint8_t> Frame(char level, const uint8_t* data, uint64_t fromBit, uint64_t toBit,
                           uint32_t blockCrc)
{
    const uint64_t length = toBit - fromBit;
    const uint64_t whole = length / 8;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(4 + whole + 12));
    out.insert(out.end(), {'B', 'Z', 'h', static_cast<uint8_t>(level)});
    const uint8_t* src = data + fromBit / 8;
    const unsigned shift = static_cast<unsigned>(fromBit % 8);
    out.resize(static_cast<size_t>(4 + whole));
    uint8_t* dst = out.data() + 4;
    if (shift == 0) {
        std::memcpy(dst, src, static_cast<size_t>(whole));
    } else {
        for (uint64_t j = 0; j < whole; ++j)
            dst[j] = static_cast<uint8_t>((src[j] << shift) | (src[j + 1] >> (8 - shift)));
    }
    uint64_t bit = out.size() * 8;
    if (unsigned rest = static_cast<unsigned>(length % 8); rest != 0)
        PutBits(out, bit, GetBits(data, fromBit + whole * 8, rest), rest);
    PutBits(out, bit, kEndMagic, 48);
    PutBits(out, bit, blockCrc, 32);
    return out;
}

std::vector<uint8_t> FrameJoined(char level, const std::vector<BitRange>& parts, uint32_t blockCrc)
{
    std::vector<uint8_t> out{'B', 'Z', 'h', static_cast<uint8_t>(level)};
    uint64_t bit = 32;
    for (const BitRange& r : parts) {
        uint64_t at = r.from;
        for (; at + 32 <= r.to; at += 32)
            PutBits(out, bit, GetBits(r.data, at, 32), 32);
        if (at < r.to)
            PutBits(out, bit, GetBits(r.data, at, static_cast<unsigned>(r.to - at)), static_cast<unsigned>(r.to - at));
    }
    PutBits(out, bit, kEndMagic, 48);
    PutBits(out, bit, blockCrc, 32);
    return out;
}

PieceStatus DecodeToBuffer(const std::vector<uint8_t>& framed, size_t limit, std::vector<uint8_t>& out)
{
    PieceStatus why = PieceStatus::Bad;
    static constexpr faults::Site kSite = faults::Site::BZip2Piece;
    Decompressor s = Start(framed, why, kSite);
    if (!s)
        return why;
    const BZip2Functions* bz = s.get_deleter().bz;
    size_t used = 0;
    out.resize(std::min(limit + 1, std::max<size_t>(1u << 20, framed.size() * 4)));
    for (;;) {
        if (used == out.size()) {
            if (used > limit)
                return PieceStatus::OverLimit;
            out.resize(std::min(limit + 1, used * 2));
        }
        s->next_out = reinterpret_cast<char*>(out.data() + used);
        s->avail_out = static_cast<unsigned>(out.size() - used);
        const unsigned before = s->avail_out;
        int rc = bz->decompress(s.get());
        used += before - s->avail_out;
        if (rc == BZ_STREAM_END) {
            if (used > limit)
                return PieceStatus::OverLimit;
            out.resize(used);
            return PieceStatus::Ok;
        }
        if (rc == BZ_MEM_ERROR)
            return PieceStatus::NoMemory;
        if (rc != BZ_OK || (s->avail_in == 0 && before == s->avail_out))
            return PieceStatus::Bad;
    }
}

PieceStatus DecodeStreaming(const std::vector<uint8_t>& framed, uint64_t skip,
                            const std::function<bool(const uint8_t*, size_t)>& put, uint64_t& delivered)
{
    PieceStatus why = PieceStatus::Bad;
    // Only the caller's thread decodes so: as the serial decoder does.
    static constexpr faults::Site kSite = faults::Site::BZip2;
    Decompressor s = Start(framed, why, kSite);
    if (!s)
        return why;
    const BZip2Functions* bz = s.get_deleter().bz;
    std::vector<uint8_t> chunk(1u << 20);
    uint64_t produced = 0;
    for (;;) {
        s->next_out = reinterpret_cast<char*>(chunk.data());
        s->avail_out = static_cast<unsigned>(chunk.size());
        int rc = bz->decompress(s.get());
        const size_t n = chunk.size() - s->avail_out;
        // Bytes already handed on by an earlier attempt are not handed on again.
        size_t from = produced >= skip ? 0 : static_cast<size_t>(std::min<uint64_t>(n, skip - produced));
        produced += n;
        if (n > from) {
            if (!put(chunk.data() + from, n - from))
                return PieceStatus::Stopped;
            delivered += n - from;
        }
        if (rc == BZ_STREAM_END)
            return PieceStatus::Ok;
        if (rc == BZ_MEM_ERROR)
            return PieceStatus::NoMemory;
        if (rc != BZ_OK || (s->avail_in == 0 && n == 0))
            return PieceStatus::Bad;
    }
}

}  // namespace crvx::bzip2
