#include "decode/ChunkedInflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#ifdef CRVX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "decode/PaddedRead.h"

namespace crvx {

namespace deflateblocks {

namespace {

// Least significant bit first, as deflate packs its bits; count at most 56.
inline uint64_t Bits(const uint8_t* d, uint64_t bit, unsigned count)
{
    uint64_t w;
    std::memcpy(&w, d + bit / 8, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return (w >> (bit % 8)) & ((uint64_t{1} << count) - 1);
}

// Whether code lengths make a prefix code the decoders accept: complete, or (where allowed)
// a single code of length 1, or (where allowed) no code at all.
bool ValidCode(const uint8_t* lengths, unsigned count, unsigned maxBits, bool lenient)
{
    unsigned perLength[16] = {};
    unsigned longest = 0;
    for (unsigned i = 0; i < count; ++i) {
        ++perLength[lengths[i]];
        longest = std::max<unsigned>(longest, lengths[i]);
    }
    if (longest == 0)
        return lenient;
    int64_t left = 1;
    for (unsigned len = 1; len <= maxBits; ++len) {
        left = left * 2 - perLength[len];
        if (left < 0)
            return false;
    }
    return left == 0 || (lenient && longest == 1);
}

}  // namespace

bool LooksLikeDynamicBlock(const uint8_t* data, uint64_t bit, uint64_t end)
{
    if (bit + 17 > end)
        return false;
    const uint64_t h = Bits(data, bit, 17);
    if (((h >> 1) & 3) != 2)
        return false;
    const unsigned literals = static_cast<unsigned>((h >> 3) & 31) + 257;
    const unsigned distances = static_cast<unsigned>((h >> 8) & 31) + 1;
    const unsigned codeCodes = static_cast<unsigned>((h >> 13) & 15) + 4;
    if (literals > 286 || distances > 30)
        return false;
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t codeLengths[19] = {};
    uint64_t at = bit + 17;
    if (at + 3 * codeCodes > end)
        return false;
    // The code-length code must be complete: its Kraft sum exactly 2^7. Nearly every
    // wrong guess ends here.
    const uint64_t packed = Bits(data, at, 3 * codeCodes > 56 ? 56 : 3 * codeCodes) |
                            (codeCodes > 18 ? Bits(data, at + 54, 3) << 54 : 0);
    unsigned kraft = 0;
    for (unsigned i = 0; i < codeCodes; ++i) {
        const unsigned len = static_cast<unsigned>((packed >> (3 * i)) & 7);
        codeLengths[kOrder[i]] = static_cast<uint8_t>(len);
        kraft += len ? 128u >> len : 0;
    }
    if (kraft != 128)
        return false;
    at += 3 * codeCodes;
    // A look-up table over 7 bits of the code-length code: symbol and length.
    uint8_t tableSymbol[128], tableLength[128];
    {
        unsigned perLength[8] = {}, next[8] = {};
        for (uint8_t l : codeLengths)
            ++perLength[l];
        perLength[0] = 0;
        for (unsigned len = 1, code = 0; len <= 7; ++len) {
            code = (code + perLength[len - 1]) << 1;
            next[len] = code;
        }
        for (unsigned s = 0; s < 19; ++s) {
            const unsigned len = codeLengths[s];
            if (len == 0)
                continue;
            unsigned code = next[len]++, reversed = 0;
            for (unsigned i = 0; i < len; ++i)
                reversed |= ((code >> i) & 1) << (len - 1 - i);
            for (unsigned fill = reversed; fill < 128; fill += 1u << len) {
                tableSymbol[fill] = static_cast<uint8_t>(s);
                tableLength[fill] = static_cast<uint8_t>(len);
            }
        }
    }
    uint8_t lengths[286 + 30];
    const unsigned total = literals + distances;
    for (unsigned n = 0; n < total;) {
        if (at + 14 > end)
            return false;
        const unsigned v = static_cast<unsigned>(Bits(data, at, 7));
        at += tableLength[v];
        const unsigned symbol = tableSymbol[v];
        unsigned repeat = 1;
        uint8_t value = static_cast<uint8_t>(symbol);
        if (symbol == 16) {
            if (n == 0)
                return false;
            value = lengths[n - 1];
            repeat = 3 + static_cast<unsigned>(Bits(data, at, 2));
            at += 2;
        } else if (symbol == 17) {
            value = 0;
            repeat = 3 + static_cast<unsigned>(Bits(data, at, 3));
            at += 3;
        } else if (symbol == 18) {
            value = 0;
            repeat = 11 + static_cast<unsigned>(Bits(data, at, 7));
            at += 7;
        }
        if (n + repeat > total)
            return false;
        std::fill(lengths + n, lengths + n + repeat, value);
        n += repeat;
    }
    return lengths[256] != 0 && ValidCode(lengths, literals, 15, true) &&
           ValidCode(lengths + literals, distances, 15, true);
}

namespace {

// What rules out most bit positions before anything else: over the first 13 bits (final
// flag, type, HLIT, HDIST), whether the type is dynamic and both counts are in range.
struct HeaderTable {
    uint64_t words[8192 / 64] = {};
    constexpr HeaderTable()
    {
        for (unsigned h = 0; h < 8192; ++h) {
            if (((h >> 1) & 3) == 2 && ((h >> 3) & 31) <= 29 && ((h >> 8) & 31) <= 29)
                words[h / 64] |= uint64_t{1} << (h % 64);
        }
    }
    bool Passes(unsigned h) const { return (words[h / 64] >> (h % 64)) & 1; }
};
constexpr HeaderTable kHeaders;

// The Kraft sum (in units of 2^-7) of four 3-bit code-code lengths.
struct KraftTable {
    uint8_t sum[4096] = {};
    constexpr KraftTable()
    {
        for (unsigned v = 0; v < 4096; ++v) {
            unsigned s = 0;
            for (unsigned i = 0; i < 4; ++i) {
                const unsigned len = (v >> (3 * i)) & 7;
                s += len ? 128u >> len : 0;
            }
            sum[v] = static_cast<uint8_t>(s > 255 ? 255 : s);
        }
    }
};
constexpr KraftTable kKraft;

inline uint64_t Word57(const uint8_t* d, uint64_t bit)
{
    uint64_t w;
    std::memcpy(&w, d + bit / 8, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w >> (bit % 8);
}

// The code-length code's lengths must make a complete code: true for every true block start.
inline bool CodeCodesComplete(const uint8_t* data, uint64_t bit)
{
    const unsigned codeCodes = static_cast<unsigned>(Bits(data, bit + 13, 4)) + 4;
    // All 19 lengths fit the 57 bits of one word; those beyond the count are cleared.
    const uint64_t lengths = Word57(data, bit + 17) & ((uint64_t{1} << (3 * codeCodes)) - 1);
    const unsigned kraft = kKraft.sum[lengths & 4095] + kKraft.sum[(lengths >> 12) & 4095] +
                           kKraft.sum[(lengths >> 24) & 4095] + kKraft.sum[(lengths >> 36) & 4095] +
                           kKraft.sum[(lengths >> 48) & 511];
    return kraft == 128;
}

}  // namespace

uint64_t FindDynamicBlock(const uint8_t* data, uint64_t from, uint64_t to, uint64_t end)
{
    // 32 positions at a time: a 57-bit word from each, in which the type and the two counts
    // of all 32 are tested at once (the table's test, in bit operations).
    constexpr unsigned kStep = 32;
    uint64_t bit = from;
    for (; bit < to && bit + kStep + 74 <= end; bit += kStep) {
        const uint64_t w = Word57(data, bit);
        uint64_t maybe = ~(w >> 1) & (w >> 2);                  // dynamic type
        maybe &= ~((w >> 4) & (w >> 5) & (w >> 6) & (w >> 7));  // HLIT <= 29
        maybe &= ~((w >> 9) & (w >> 10) & (w >> 11) & (w >> 12));  // HDIST <= 29
        maybe &= to - bit >= kStep ? 0xFFFFFFFFull : (uint64_t{1} << (to - bit)) - 1;
        while (maybe != 0) {
            const uint64_t at = bit + static_cast<unsigned>(__builtin_ctzll(maybe));
            maybe &= maybe - 1;
            if (CodeCodesComplete(data, at) && LooksLikeDynamicBlock(data, at, end))
                return at;
        }
    }
    for (; bit < to; ++bit) {
        if (bit + 74 > end)
            return to;
        if (kHeaders.Passes(static_cast<unsigned>(Bits(data, bit, 13))) && CodeCodesComplete(data, bit) &&
            LooksLikeDynamicBlock(data, bit, end))
            return bit;
    }
    return to;
}

size_t FrameStream(uint8_t* out, const uint8_t* window, size_t windowSize, const uint8_t* src, unsigned shift,
                   uint64_t bits, bool last)
{
    const uint64_t whole = bits / 8;
    out[0] = 0;  // not final, stored; then to the byte boundary
    out[1] = static_cast<uint8_t>(windowSize), out[2] = static_cast<uint8_t>(windowSize >> 8);
    out[3] = static_cast<uint8_t>(~windowSize), out[4] = static_cast<uint8_t>(~windowSize >> 8);
    if (windowSize != 0)  // a stream's first piece has no window, and maybe no pointer to one
        std::memcpy(out + 5, window, windowSize);
    uint8_t* dst = out + 5 + windowSize;
    const unsigned tailBits = static_cast<unsigned>(bits % 8);
    // The partial byte's bits are read before anything is moved over them.
    uint64_t tail = 0;
    if (tailBits) {
        const unsigned two = src[whole] | (unsigned{src[whole + 1]} << 8);
        tail = (two >> shift) & ((1u << tailBits) - 1);
    }
    if (shift == 0) {
        if (dst != src)
            std::memmove(dst, src, static_cast<size_t>(whole));
    } else {
        // Forward, each word read before it is written: safe in place too.
        uint64_t j = 0;
        for (; j + 8 <= whole; j += 8) {
            uint64_t lo, hi = src[j + 8];
            std::memcpy(&lo, src + j, 8);
            lo = (lo >> shift) | (hi << (64 - shift));
            std::memcpy(dst + j, &lo, 8);
        }
        for (; j < whole; ++j)
            dst[j] = static_cast<uint8_t>((src[j] >> shift) | (src[j + 1] << (8 - shift)));
    }
    unsigned tailCount = tailBits;
    if (!last) {
        tail |= uint64_t{0x3} << tailCount;  // final, fixed codes, then end-of-block (7 zeros)
        tailCount += 10;
    }
    std::memset(dst + whole, 0, 2 + 4 + 8);
    uint64_t at = (5 + windowSize + whole) * 8;
    for (unsigned k = 0; k < tailCount; ++k, ++at)
        if ((tail >> k) & 1)
            out[at / 8] |= static_cast<uint8_t>(1u << (at % 8));
    return static_cast<size_t>((at + 7) / 8);
}

}  // namespace deflateblocks

#ifdef CRVX_HAVE_LIBDEFLATE

namespace {

constexpr size_t kWindow = 32768;
constexpr size_t kPadding = 8;
constexpr size_t kReadSize = 1u << 20;
// Output of one piece; the piece's input is chosen from the ratio seen so far to fit it.
constexpr size_t kPieceOutput = 16u << 20;
constexpr size_t kMinPieceInput = 64u << 10, kMaxPieceInput = 4u << 20;
// How far past the planned end a block start is looked for before zlib takes over.
constexpr uint64_t kSearchBits = 512ull << 10 << 3;
// Output that zlib makes before the pieces start again at its next block end.
constexpr size_t kZlibStretch = 1u << 20;
// Pieces in the inflater's own buffer, and zlib's output, are handed on in slices.
constexpr size_t kSlice = 256u << 10;

class ChunkedInflater {
public:
    // piece: where the pieces are decoded and handed on whole from; null, a buffer of the
    // inflater's own, handed on in slices.
    ChunkedInflater(RawInput& in, uint64_t expectedSize, const std::function<bool(const uint8_t*, size_t)>& put,
                    Bytes* piece, unsigned firstBit = 0, const uint8_t* window = nullptr, size_t windowSize = 0)
        : m_in(in), m_put(put), m_decoder(libdeflate_alloc_decompressor(), libdeflate_free_decompressor),
          m_bit(firstBit), m_window(window, window + windowSize),
          // Room for one piece's output (no more than the member declares, and one byte to
          // see it overrun) after the window; not cleared, the decoder writes it.
          m_outSize(kWindow + static_cast<size_t>(std::min<uint64_t>(kPieceOutput, expectedSize + 1))),
          m_out(piece ? *piece : m_ownOut), m_whole(piece != nullptr)
    {
        m_data.resize(kPadding);
    }

    DecodeResult Run()
    {
        if (!m_decoder)
            return NoMemory();  // its only way to fail
        for (;;) {
            if (!Fill(m_bit / 8 + m_pieceInput + kSearchBits / 8 + 64))
                return m_error;
            const uint64_t end = ValidBits();
            const bool last = m_ended && end - m_bit <= (m_pieceInput + kSearchBits / 8) * 8;
            uint64_t stop = end;
            if (!last) {
                stop = FindBlock(m_bit + m_pieceInput * 8, std::min(end - 64 * 8, m_bit + m_pieceInput * 8 + kSearchBits));
                if (stop == 0) {
                    if (DecodeResult r = ZlibStretch(); r.status != DecodeStatus::Ok || m_done)
                        return r;
                    continue;
                }
            }
            Piece(m_bit, stop, last);
            // A buffer put gave in exchange for the last piece has the same size; the first
            // one, or one left from a smaller member, is made anew.
            if (m_out.size() < m_outSize)
                m_out = Bytes(m_outSize);
            uint8_t* const out = m_out.data();
            size_t consumed = 0, produced = 0;
            libdeflate_result r = libdeflate_deflate_decompress_ex(m_decoder.get(), m_piece.data(), m_piece.size(),
                                                                   out, m_window.size() + m_outSize - kWindow,
                                                                   &consumed, &produced);
            if (r == LIBDEFLATE_SUCCESS && produced >= m_window.size()) {
                const size_t skip = m_window.size();
                const uint64_t made = produced - skip, used = (stop - m_bit) / 8 + 1;
                // The next piece's window is kept before this one changes hands.
                const size_t keep = std::min(kWindow, produced);
                m_window.assign(out + produced - keep, out + produced);
                if (!Deliver(skip, static_cast<size_t>(made)))
                    return {DecodeStatus::SinkStopped, {}};
                // The member's own final block ended the piece before the one added to it:
                // what follows is not deflate data and is ignored.
                if (last || consumed < m_piece.size())
                    return {};
                // Next piece: as much input as fills three quarters of the output.
                m_pieceInput = static_cast<size_t>(std::clamp<uint64_t>(
                    (m_outSize - kWindow) / 4 * 3 * used / std::max<uint64_t>(made, 1), kMinPieceInput,
                    kMaxPieceInput));
                m_bit = stop;
                Drop();
                continue;
            }
            if (r == LIBDEFLATE_INSUFFICIENT_SPACE && m_pieceInput > kMinPieceInput) {
                m_pieceInput = std::max(kMinPieceInput, m_pieceInput / 4);
                continue;
            }
            // Not a block start after all, or damage, or too much output: zlib goes on from
            // the last true block start and says what is wrong, if anything.
            if (DecodeResult z = ZlibStretch(); z.status != DecodeStatus::Ok || m_done)
                return z;
        }
    }

private:
    uint64_t ValidBits() const { return (m_base + m_data.size() - kPadding) * 8; }

    bool Fill(uint64_t upToByte)
    {
        while (!m_ended && m_base + m_data.size() - kPadding < upToByte) {
            const long got = AppendPaddedRead(m_in, m_data, kReadSize, kPadding);
            if (got < 0) {
                m_error = {DecodeStatus::ReadFailed, m_in.Error()};
                return false;
            }
            m_ended = got == 0;
        }
        return true;
    }

    void Drop()
    {
        const uint64_t keep = m_bit / 8;
        if (keep - m_base < (2u << 20))
            return;
        m_data.erase(m_data.begin(), m_data.begin() + static_cast<ptrdiff_t>(keep - m_base));
        m_base = keep;
    }

    // First bit in [from, to) where a dynamic block seems to start; 0 when none does.
    uint64_t FindBlock(uint64_t from, uint64_t to) const
    {
        const uint64_t base = m_base * 8, end = ValidBits() - base;
        const uint64_t found = deflateblocks::FindDynamicBlock(m_data.data(), from - base, to - base, end);
        return found < to - base ? found + base : 0;
    }

    // One complete stream: the window as a stored block, the bits [from, to) from a byte
    // boundary on, and unless the piece runs to the member's end, an empty final block.
    void Piece(uint64_t from, uint64_t to, bool last)
    {
        const size_t w = m_window.size();
        m_piece.resize(static_cast<size_t>(5 + w + (to - from) / 8 + 6 + kPadding));
        m_piece.resize(deflateblocks::FrameStream(m_piece.data(), m_window.data(), w,
                                                  m_data.data() + (from / 8 - m_base),
                                                  static_cast<unsigned>(from % 8), to - from, last));
    }

    // The piece's output, n bytes from offset of m_out: at once when the buffer may change
    // hands, else in slices.
    bool Deliver(size_t offset, size_t n)
    {
        const uint8_t* p = m_out.data() + offset;
        if (m_whole)
            return n == 0 || m_put(p, n);
        for (size_t done = 0; done < n; done += kSlice) {
            if (!m_put(p + done, std::min(kSlice, n - done)))
                return false;
        }
        return true;
    }

    // zlib, resumed at the current block start with the window, decodes at least
    // kZlibStretch bytes and stops at the next block end (or the stream's end: m_done).
    DecodeResult ZlibStretch()
    {
        z_stream z{};
        if (const int rc = inflateInit2(&z, -MAX_WBITS); rc != Z_OK)
            return rc == Z_MEM_ERROR ? NoMemory() : Damaged("cannot start inflating");
        std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
        uint64_t feed = m_bit / 8;
        if (const unsigned used = static_cast<unsigned>(m_bit % 8); used != 0) {
            inflatePrime(&z, static_cast<int>(8 - used), m_data[static_cast<size_t>(feed - m_base)] >> used);
            ++feed;
        }
        if (!m_window.empty())
            inflateSetDictionary(&z, m_window.data(), static_cast<uInt>(m_window.size()));
        const uint64_t feedStart = feed;
        std::vector<uint8_t> buffer(kSlice);
        std::vector<uint8_t> recent(m_window);
        uint64_t made = 0;
        for (;;) {
            if (z.avail_in == 0) {
                if (!Fill(feed + 1) )
                    return m_error;
                const uint64_t have = m_base + m_data.size() - kPadding;
                if (feed < have) {
                    z.next_in = m_data.data() + (feed - m_base);
                    z.avail_in = static_cast<uInt>(std::min<uint64_t>(have - feed, 1u << 30));
                    feed += z.avail_in;
                }
            }
            const bool inputEnded = z.avail_in == 0;
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            int rc = inflate(&z, Z_BLOCK);
            const size_t produced = buffer.size() - z.avail_out;
            if (produced > 0) {
                if (!m_put(buffer.data(), produced))
                    return {DecodeStatus::SinkStopped, {}};
                made += produced;
                recent.insert(recent.end(), buffer.data(), buffer.data() + produced);
                if (recent.size() > 4 * kWindow)
                    recent.erase(recent.begin(), recent.end() - kWindow);
            }
            if (rc == Z_STREAM_END) {
                m_done = true;
                return {};
            }
            if (rc == Z_MEM_ERROR)
                return NoMemory();
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT)
                return BadDeflateData(z.msg);
            if (inputEnded && produced == 0 && rc == Z_BUF_ERROR)
                return Damaged(kEndsEarly);
            if ((z.data_type & 128) && !(z.data_type & 64) && made >= kZlibStretch) {
                // At a block start again: the pieces take over from here.
                m_bit = (feedStart + z.total_in) * 8 - static_cast<uint64_t>(z.data_type & 7);
                const size_t keep = std::min(kWindow, recent.size());
                m_window.assign(recent.end() - static_cast<ptrdiff_t>(keep), recent.end());
                m_pieceInput = kMinPieceInput;
                Drop();
                return {};
            }
        }
    }

    RawInput& m_in;
    const std::function<bool(const uint8_t*, size_t)>& m_put;
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> m_decoder;
    std::vector<uint8_t> m_data;  // the input from byte m_base on, then kPadding zeros
    uint64_t m_base = 0;
    bool m_ended = false;
    uint64_t m_bit;               // where the next piece starts: a block start
    std::vector<uint8_t> m_window;
    std::vector<uint8_t> m_piece;
    size_t m_outSize;
    Bytes m_ownOut;
    Bytes& m_out;  // where a piece is decoded, its window first: m_ownOut, or the caller's
    bool m_whole;  // whether m_out is the caller's, handed on whole
    size_t m_pieceInput = kMaxPieceInput / 4;
    bool m_done = false;
    DecodeResult m_error;
};

}  // namespace

uint64_t ChunkedInflateMemory(uint64_t expectedSize, unsigned outputs)
{
    // Input: what lies behind the current piece before Drop (2 MiB), the piece's and the
    // search's reach, one read; the framed piece; each output, the window and a piece.
    const uint64_t input = (2u << 20) + kMaxPieceInput + kSearchBits / 8 + kReadSize;
    const uint64_t framed = kWindow + kMaxPieceInput + kSearchBits / 8;
    return input + framed + outputs * (kWindow + std::min<uint64_t>(kPieceOutput, expectedSize + 1));
}

DecodeResult InflateInChunks(RawInput& in, uint64_t expectedSize, Bytes& piece,
                             const std::function<bool(const uint8_t*, size_t)>& put)
{
    ChunkedInflater inflater(in, expectedSize, put, &piece);
    return inflater.Run();
}

DecodeResult InflateInChunksFrom(RawInput& in, uint64_t expectedSize, unsigned firstBit, const uint8_t* window,
                                 size_t windowSize, const std::function<bool(const uint8_t*, size_t)>& put)
{
    windowSize = std::min(windowSize, kWindow);
    ChunkedInflater inflater(in, expectedSize, put, nullptr, firstBit, window, windowSize);
    return inflater.Run();
}

#else

uint64_t ChunkedInflateMemory(uint64_t, unsigned) { return 0; }

DecodeResult InflateInChunks(RawInput&, uint64_t, Bytes&, const std::function<bool(const uint8_t*, size_t)>&)
{
    return {DecodeStatus::Unsupported, "no whole-buffer decoder in this build"};
}

DecodeResult InflateInChunksFrom(RawInput&, uint64_t, unsigned, const uint8_t*, size_t,
                                 const std::function<bool(const uint8_t*, size_t)>&)
{
    return {DecodeStatus::Unsupported, "no whole-buffer decoder in this build"};
}

#endif

}  // namespace crvx
