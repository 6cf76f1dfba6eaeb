#include "decode/ParallelInflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#ifdef CRVX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "system/AllocationFaults.h"
#include "system/Bytes.h"
#include "system/WholeInflate.h"
#include "system/WorkerCount.h"
#include "decode/CappedOutput.h"
#include "decode/ChunkedInflate.h"

namespace crvx {

namespace {

constexpr size_t kWindow = 32768;
constexpr unsigned kMaxThreads = 16;
// Below this a member has too few pieces to keep the threads busy.
constexpr uint64_t kMinParallelSize = 32ull << 20;
// Each chunk also holds this many bytes of the next one, more than any block header takes,
// so a block start near its end is judged from the chunk alone.
constexpr size_t kOverlap = 4096;
constexpr size_t kPadding = 8;
// Input of one chunk, chosen from the ratio seen so far so that a piece makes about the
// output it aims at.
constexpr size_t kMinChunk = 16u << 10, kMaxChunk = 1u << 20;
// The most input one piece may span (a run of stored or fixed blocks): beyond it zlib goes
// on from its start at its turn.
constexpr size_t kMaxPieceInput = 4u << 20;
// Output of a piece too large for its buffers is made by zlib, in slices of this size.
constexpr size_t kSlice = 256u << 10;

// Per thread: two output buffers of three times the aimed output, beside the piece's input
// (a few chunks) and the decoder; the chunks read ahead come on top.
uint64_t PerThread(size_t pieceOutput) { return 2 * (kWindow + 3 * pieceOutput) + kMaxPieceInput + (256u << 10); }

}  // namespace

unsigned ParallelInflateThreads(uint64_t declaredSize, uint64_t memoryLimit)
{
    if (!HaveWholeInflate() || declaredSize < kMinParallelSize)
        return 0;
    const uint64_t byMemory = memoryLimit / PerThread(kPieceOutput);
    const unsigned n = static_cast<unsigned>(std::min<uint64_t>({UsableCpus(), kMaxThreads, byMemory}));
    return n >= kParallelInflateLeast ? n : 0;
}

uint64_t ParallelInflateMemory(unsigned threads, size_t pieceOutput)
{
    return threads * PerThread(pieceOutput) + (threads + 2) * kMaxChunk;
}

#ifdef CRVX_HAVE_LIBDEFLATE

namespace {

// The made-up windows: the byte at position k of the first holds k's low 8 bits; of the
// second, the same bits XOR (k's high 7 bits + 1), which is never 0. So a byte copied from
// the window differs between the two outputs, and names its position: low bits a, high bits
// (a ^ b) - 1. A byte of the piece's own is the same in both.
struct MadeUpWindows {
    uint8_t a[kWindow], b[kWindow];
    MadeUpWindows()
    {
        for (size_t k = 0; k < kWindow; ++k) {
            a[k] = static_cast<uint8_t>(k & 0xFF);
            b[k] = static_cast<uint8_t>((k & 0xFF) ^ ((k >> 8) + 1));
        }
    }
};
const MadeUpWindows& Windows()
{
    static const MadeUpWindows windows;
    return windows;
}

// Input of the stream as read, in order: chunk i covers bytes [begin, begin + size) and then
// holds `valid - size` bytes of the next chunk and zeros.
struct Chunk {
    uint64_t begin = 0;
    size_t size = 0, valid = 0;
    Bytes bytes;
    // The first block start in it (a bit of the chunk; size * 8: none), once a thread looked.
    mutable std::atomic<uint64_t> firstBlock{~uint64_t{0}};

    uint64_t FirstBlock() const
    {
        uint64_t at = firstBlock.load(std::memory_order_relaxed);
        if (at == ~uint64_t{0}) {
            at = deflateblocks::FindDynamicBlock(bytes.data(), 0, size * 8, valid * 8);
            firstBlock.store(at, std::memory_order_relaxed);
        }
        return at;
    }
};
using ChunkPtr = std::shared_ptr<const Chunk>;

enum class Decoded {
    None,     // no block start in its chunk: the piece before runs on through it
    MadeUp,   // decoded behind the made-up windows, to be resolved
    True,     // decoded with the true window: final
    TooLarge, // more output than the buffers hold: zlib makes it at its turn
    Failed,   // not decodable here: zlib goes on from its start at its turn
};

// One piece as its thread holds it.
struct Piece {
    uint64_t task = 0;
    uint64_t from = 0, to = 0;  // its bits in the stream
    bool last = false;          // runs to the end of the input
    Decoded decoded = Decoded::None;
    bool final = false;         // the member's final block ended inside it
    size_t made = 0;            // its output
    size_t windowSize = 0;      // of the stored block in front of its bits
    Bytes stream;
    // Output behind the two windows, not cleared: only what a piece makes is touched.
    Bytes a, b;
};

// The rest of the member after a failed piece: the chunks still held from its start on,
// then what is left of the input.
class ResumedInput : public RawInput {
public:
    ResumedInput(std::vector<ChunkPtr> chunks, uint64_t fromByte, RawInput& rest)
        : m_chunks(std::move(chunks)), m_at(fromByte), m_rest(rest)
    {
    }
    long Read(uint8_t* p, size_t n) override
    {
        while (m_next < m_chunks.size()) {
            const Chunk& c = *m_chunks[m_next];
            if (m_at >= c.begin + c.size) {
                ++m_next;
                continue;
            }
            const size_t from = static_cast<size_t>(m_at - c.begin), take = std::min(n, c.size - from);
            std::memcpy(p, c.bytes.data() + from, take);
            m_at += take;
            return static_cast<long>(take);
        }
        return m_rest.Read(p, n);
    }
    std::string Error() const override { return m_rest.Error(); }

private:
    std::vector<ChunkPtr> m_chunks;
    size_t m_next = 0;
    uint64_t m_at;
    RawInput& m_rest;
};

class ParallelInflater {
public:
    ParallelInflater(RawInput& in, uint64_t expectedSize, OffsetOutput& out, size_t pieceOutput)
        : m_in(in), m_expected(expectedSize), m_out(out), m_pieceOutput(pieceOutput),
          m_chunkInput(std::clamp<size_t>(pieceOutput / 4, kMinChunk, kMaxChunk))
    {
        Windows();
    }

    DecodeResult Run(unsigned threads)
    {
        m_out.used = true;
        std::vector<std::thread> workers;
        try {
            for (unsigned i = 0; i < threads; ++i) {
                faults::BeforeThreadStart();
                workers.emplace_back([this] { Work(); });
            }
        } catch (const std::system_error&) {
            // Fewer threads than asked for; with none the member is decoded in order.
        }
        m_workers = static_cast<unsigned>(workers.size());
        {
            std::lock_guard lock(m_mutex);
            m_active += m_workers;
        }
        if (!workers.empty())
            Read();
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        for (std::thread& t : workers)
            t.join();
        if (workers.empty())
            m_fallback = true;
        if (m_stopped)
            return {DecodeStatus::SinkStopped, {}};
        if (m_readError)
            return {DecodeStatus::ReadFailed, m_in.Error()};
        if (m_damage.status != DecodeStatus::Ok)
            return m_damage;
        if (m_fallback)
            return InOrder();
        if (!m_finished)
            return InOrder();  // the threads ended early (one found no memory)
        if (m_offset != m_expected)
            return Damaged(kShorterThanDeclared);
        m_out.crc = CombinedCrc(0);
        return {};
    }

private:
    // ---- the reading thread ----------------------------------------------------------------

    // Reads chunks while the threads may need them: a few beyond the oldest piece not yet
    // passed on, more when a piece spans many.
    void Read()
    {
        std::shared_ptr<Chunk> pending;  // read, but its overlap not yet
        uint64_t begin = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] {
                    return m_ending || m_chunkCount < std::max(m_turn + m_workers + 3, m_wanted + 2);
                });
                if (m_ending) {
                    // What was read stays, for the chunked decoder to go on with.
                    if (pending)
                        m_chunks.push_back(std::move(pending));
                    return;
                }
            }
            auto chunk = std::make_shared<Chunk>();
            chunk->begin = begin;
            const size_t want = ChunkInput();
            chunk->bytes.resize(want + kOverlap + kPadding);
            bool ended = false;
            while (chunk->size < want) {
                const long got = m_in.Read(chunk->bytes.data() + chunk->size, want - chunk->size);
                if (got < 0) {
                    std::lock_guard lock(m_mutex);
                    m_readError = true;
                    m_ending = true;
                    m_changed.notify_all();
                    return;
                }
                if (got == 0) {
                    ended = true;
                    break;
                }
                chunk->size += static_cast<size_t>(got);
            }
            begin += chunk->size;
            std::fill(chunk->bytes.begin() + static_cast<ptrdiff_t>(chunk->size), chunk->bytes.end(), uint8_t{0});
            chunk->valid = chunk->size;
            std::lock_guard lock(m_mutex);
            if (pending) {
                const size_t overlap = std::min(kOverlap, chunk->size);
                std::memcpy(pending->bytes.data() + pending->size, chunk->bytes.data(), overlap);
                pending->valid = pending->size + overlap;
                m_chunks.push_back(std::move(pending));
            }
            ++m_chunkCount;
            if (ended) {
                if (chunk->size > 0)
                    m_chunks.push_back(std::move(chunk));
                else
                    --m_chunkCount;
                m_inputEnded = true;
                m_changed.notify_all();
                break;
            }
            pending = std::move(chunk);
            m_changed.notify_all();
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ending; });
    }

    size_t ChunkInput() const
    {
        const uint64_t ratio = m_ratio.load(std::memory_order_relaxed);  // output per 16 bytes of input
        if (ratio == 0)
            return m_chunkInput;
        return static_cast<size_t>(std::clamp<uint64_t>(m_pieceOutput * 16 / ratio, kMinChunk, kMaxChunk));
    }

    // ---- the threads ------------------------------------------------------------------------

    // Chunk `index`, once read; null when the input ended before it or the work ends.
    ChunkPtr WaitForChunk(uint64_t index)
    {
        std::unique_lock lock(m_mutex);
        if (index >= m_wanted + 1 && index >= m_firstChunk + m_chunks.size()) {
            m_wanted = std::max(m_wanted, index);
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return m_ending || m_inputEnded || index < m_firstChunk + m_chunks.size(); });
        if (index < m_firstChunk + m_chunks.size() && index >= m_firstChunk && !m_ending)
            return m_chunks[static_cast<size_t>(index - m_firstChunk)];
        return nullptr;
    }

    void Work()
    {
        libdeflate_decompressor* d = nullptr;
        try {
            d = libdeflate_alloc_decompressor();
        } catch (const std::bad_alloc&) {
        }
        std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decoder(
            d, libdeflate_free_decompressor);
        Piece piece;
        CountedWork([&] { WorkOn(piece, decoder.get()); });
    }

    // The last thread to end ends the work, whatever state it is in.
    template <typename F>
    void CountedWork(F work)
    {
        work();
        std::lock_guard lock(m_mutex);
        if (--m_active == 0)
            m_ending = true;
        m_changed.notify_all();
    }

    void WorkOn(Piece& piece, libdeflate_decompressor* decoder)
    {
        for (;;) {
            uint64_t task;
            {
                std::lock_guard lock(m_mutex);
                if (m_ending)
                    return;
                task = m_nextTask++;
            }
            piece.task = task;
            try {
                if (!decoder)
                    throw std::bad_alloc();
                if (!RunTask(piece, decoder))
                    return;
            } catch (const std::bad_alloc&) {
                // This piece goes on in order; with memory short, that is the better way.
                piece.decoded = Decoded::Failed;
                piece.a = {}, piece.b = {};
                piece.stream = {};
                if (TakeTurn(piece) == Turn::Mine)
                    Fail(piece);
                return;
            }
        }
    }

    // False when the work ended.
    bool RunTask(Piece& piece, libdeflate_decompressor* d)
    {
        const uint64_t i = piece.task;
        const ChunkPtr first = WaitForChunk(i);
        if (!first)
            return Gone(i);  // zlib went past it: on to the next; else the input ended
        piece.decoded = Decoded::None;
        piece.final = false;
        piece.last = false;
        uint64_t start = 0;
        if (i != 0) {
            start = first->FirstBlock();
            if (start == first->size * 8) {
                const Turn turn = TakeTurn(piece);
                if (turn == Turn::Mine)
                    PassOn(piece);
                return turn != Turn::Ended;
            }
        }
        piece.from = first->begin * 8 + start;
        // Its end: the first block start in a later chunk.
        std::vector<ChunkPtr> chunks{first};
        bool found = false;
        for (uint64_t k = i + 1;; ++k) {
            ChunkPtr c = WaitForChunk(k);
            if (!c) {
                if (Gone(k))
                    return true;  // zlib went past this piece
                if (!InputEnded())
                    return false;
                piece.to = (chunks.back()->begin + chunks.back()->size) * 8;
                piece.last = true;
                found = true;
                break;
            }
            chunks.push_back(c);
            const uint64_t at = c->FirstBlock();
            if (at < c->size * 8) {
                piece.to = c->begin * 8 + at;
                found = true;
                break;
            }
            if (c->begin + c->size - first->begin > kMaxPieceInput)
                break;
        }
        if (!found) {
            piece.decoded = Decoded::Failed;
        } else {
            // With the true window already known (this piece's turn has come), one decode does.
            std::vector<uint8_t> window;
            const bool known = TrueWindowNow(piece.task, window);
            Frame(piece, chunks, known ? window.data() : Windows().a, known ? window.size() : kWindow);
            chunks.clear();
            Decode(piece, d, known);
        }
        const Turn turn = TakeTurn(piece);
        if (turn == Turn::Mine)
            AtTurn(piece);
        return turn != Turn::Ended;
    }

    bool Gone(uint64_t chunk)
    {
        std::lock_guard lock(m_mutex);
        return chunk < m_firstChunk && !m_ending;
    }

    bool InputEnded()
    {
        std::lock_guard lock(m_mutex);
        return m_inputEnded && !m_ending;
    }

    bool Ending()
    {
        std::lock_guard lock(m_mutex);
        return m_ending;
    }

    bool TrueWindowNow(uint64_t task, std::vector<uint8_t>& window)
    {
        std::lock_guard lock(m_mutex);
        if (m_turn != task)
            return false;
        window = m_window;  // only the turn's holder changes it
        return true;
    }

    // The piece as one complete stream: the window as a stored block, the piece's bits from a
    // byte boundary on, and unless it runs to the end of the input, an empty final block.
    void Frame(Piece& piece, const std::vector<ChunkPtr>& chunks, const uint8_t* window, size_t windowSize)
    {
        const uint64_t bits = piece.to - piece.from, whole = bits / 8;
        const size_t head = 5 + windowSize;
        piece.windowSize = windowSize;
        piece.stream.resize(static_cast<size_t>(head + whole + 2 + 4 + kPadding));
        uint8_t* p = piece.stream.data();
        // The bytes that hold the bits, gathered from the chunks; framed (and moved down to
        // the byte boundary) in place.
        uint8_t* dst = p + head;
        const uint64_t firstByte = piece.from / 8, bytes = whole + 2;
        uint64_t copied = 0;
        for (const ChunkPtr& c : chunks) {
            const uint64_t from = std::max(firstByte + copied, c->begin);
            const uint64_t until = std::min(firstByte + bytes, c->begin + c->size);
            if (from >= until)
                continue;
            std::memcpy(dst + copied, c->bytes.data() + (from - c->begin), static_cast<size_t>(until - from));
            copied += until - from;
        }
        std::memset(dst + copied, 0, static_cast<size_t>(bytes - copied));
        piece.stream.resize(deflateblocks::FrameStream(p, window, windowSize, dst, static_cast<unsigned>(piece.from % 8),
                                                       bits, piece.last));
    }

    // One decode of the framed piece into out; false unless it succeeded.
    libdeflate_result DecodeInto(libdeflate_decompressor* d, Piece& piece, Bytes& out, size_t& consumed)
    {
        const size_t room = piece.windowSize + 3 * m_pieceOutput;
        if (out.size() < room)
            out = Bytes(room);
        size_t produced = 0;
        libdeflate_result r = libdeflate_deflate_decompress_ex(d, piece.stream.data(), piece.stream.size(), out.data(),
                                                               room, &consumed, &produced);
        if (r == LIBDEFLATE_SUCCESS) {
            if (produced < piece.windowSize)
                return LIBDEFLATE_BAD_DATA;
            piece.made = produced - piece.windowSize;
        }
        return r;
    }

    void Decode(Piece& piece, libdeflate_decompressor* d, bool trueWindow)
    {
        size_t consumed = 0;
        libdeflate_result r = DecodeInto(d, piece, piece.a, consumed);
        if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
            piece.decoded = Decoded::TooLarge;
            return;
        }
        if (r != LIBDEFLATE_SUCCESS) {
            piece.decoded = Decoded::Failed;
            return;
        }
        piece.final = piece.last || consumed < piece.stream.size();
        if (trueWindow) {
            piece.decoded = Decoded::True;
            return;
        }
        const size_t made = piece.made;
        std::memcpy(piece.stream.data() + 5, Windows().b, kWindow);
        size_t consumedB = 0;
        if (DecodeInto(d, piece, piece.b, consumedB) != LIBDEFLATE_SUCCESS || piece.made != made ||
            consumedB != consumed) {
            piece.decoded = Decoded::Failed;  // cannot be: the windows change no code
            return;
        }
        piece.decoded = Decoded::MadeUp;
    }

    // 0x80 in each byte where x and y hold the same, 0 elsewhere.
    static uint64_t SameBytes(uint64_t x, uint64_t y)
    {
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
        const uint64_t t = x ^ y;
        return ~(((t & kLow7) + kLow7) | t) & kHigh;
    }

    // Puts the true bytes into a's output in [from, to), with window the true output before
    // the piece. False when a byte copies from before the member's start.
    static bool Resolve(Piece& piece, size_t from, size_t to, const std::vector<uint8_t>& window)
    {
        uint8_t* a = piece.a.data() + kWindow;
        const uint8_t* b = piece.b.data() + kWindow;
        const size_t missing = kWindow - window.size();
        size_t i = from;
        // Eight bytes at a time: only those that differ are looked at.
        for (; i + 8 <= to; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            uint64_t look = ~SameBytes(x, y) & 0x8080808080808080ull;
            while (look != 0) {
                const size_t at = i + static_cast<unsigned>(__builtin_ctzll(look)) / 8;
                look &= look - 1;
                if (!ResolveByte(a, b, at, window, missing))
                    return false;
            }
        }
        for (; i < to; ++i)
            if (a[i] != b[i] && !ResolveByte(a, b, i, window, missing))
                return false;
        return true;
    }

    static bool ResolveByte(uint8_t* a, const uint8_t* b, size_t i, const std::vector<uint8_t>& window,
                            size_t missing)
    {
        const unsigned high = static_cast<unsigned>(a[i] ^ b[i]);
        if (high == 0 || high > kWindow / 256)
            return false;  // cannot be: no window holds such a pair
        const size_t k = a[i] | size_t{high - 1} << 8;
        if (k < missing)
            return false;
        a[i] = window[k - missing];
        return true;
    }

    // ---- the order in which windows pass on ---------------------------------------------------

    enum class Turn { Mine, Passed, Ended };

    // Waits for the piece's turn. Passed: zlib, going on from an earlier piece, went past it.
    Turn TakeTurn(const Piece& piece)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ending || m_turn >= piece.task; });
        return m_ending ? Turn::Ended : m_turn == piece.task ? Turn::Mine : Turn::Passed;
    }

    // The chunks before `index` are no longer needed.
    void DropBefore(uint64_t index)
    {
        while (!m_chunks.empty() && m_firstChunk < index) {
            m_chunks.pop_front();
            ++m_firstChunk;
        }
    }

    // The next piece's turn. Chunks before it are no longer needed.
    void PassOn(const Piece& piece)
    {
        std::lock_guard lock(m_mutex);
        m_turn = piece.task + 1;
        DropBefore(m_turn);
        m_changed.notify_all();
    }

    void Fail(const Piece&)
    {
        std::lock_guard lock(m_mutex);
        m_fallback = true;
        m_ending = true;
        m_changed.notify_all();
    }

    void EndWith(DecodeResult r)
    {
        std::lock_guard lock(m_mutex);
        if (r.status == DecodeStatus::SinkStopped)
            m_stopped = true;
        else if (m_damage.status == DecodeStatus::Ok)
            m_damage = std::move(r);
        m_ending = true;
        m_changed.notify_all();
    }

    void Finished()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_ending = true;
        m_changed.notify_all();
    }

    bool Write(uint64_t offset, const uint8_t* p, size_t n)
    {
        if (n == 0 || m_out.write(offset, p, n))
            return true;
        EndWith({DecodeStatus::SinkStopped, {}});
        return false;
    }

    // The window after output of `made` bytes at p, following the current one.
    void AdvanceWindow(const uint8_t* p, size_t made)
    {
        if (made >= kWindow) {
            m_window.assign(p + made - kWindow, p + made);
            return;
        }
        m_window.insert(m_window.end(), p, p + made);
        if (m_window.size() > kWindow)
            m_window.erase(m_window.begin(), m_window.end() - kWindow);
    }

    void Record(const Piece& piece, uint64_t from, size_t& slot)
    {
        std::lock_guard lock(m_mutex);
        slot = m_crcs.size();
        m_crcs.push_back({0, from, 0});
        const uint64_t input = (piece.to - piece.from) / 8 + 1;
        m_ratio.store(std::max<uint64_t>(16, piece.made * 16 / input), std::memory_order_relaxed);
    }

    // At the piece's turn: the window passes on, and the piece's own bytes are checked against
    // the declared size, resolved, checksummed and written.
    void AtTurn(Piece& piece)
    {
        if (piece.from != m_bit) {
            Fail(piece);
            return;
        }
        if (piece.decoded == Decoded::Failed || piece.decoded == Decoded::TooLarge) {
            Onward(piece);
            return;
        }
        const uint64_t offset = m_offset;
        if (piece.made > m_expected - offset) {
            EndWith(Damaged(kLongerThanDeclared));
            return;
        }
        uint8_t* out = piece.a.data() + piece.windowSize;
        std::vector<uint8_t> window;
        size_t resolved = piece.made;
        if (piece.decoded == Decoded::MadeUp) {
            window = m_window;
            // Piece by piece only the last 32 KiB (all of it while the member's start is
            // within reach, where a copy may reach too far).
            const size_t tail = window.size() < kWindow || piece.made < kWindow ? 0 : piece.made - kWindow;
            if (!Resolve(piece, tail, piece.made, window)) {
                Fail(piece);
                return;
            }
            resolved = tail;
        }
        AdvanceWindow(out, piece.made);
        m_offset += piece.made;
        m_bit = piece.to;
        size_t slot = 0;
        Record(piece, offset, slot);
        // After the member's final block no turn passes on (what follows is not its data).
        if (piece.final)
            Finished();
        else
            PassOn(piece);
        if (piece.decoded == Decoded::MadeUp && resolved != 0 && !Resolve(piece, 0, resolved, window)) {
            EndWith(BadDeflateData(nullptr));  // cannot be: the windows agreed elsewhere
            return;
        }
        const uint32_t crc = Crc32(0, out, piece.made);
        {
            std::lock_guard lock(m_mutex);
            m_crcs[slot].crc = crc;
            m_crcs[slot].size = piece.made;
        }
        Write(offset, out, piece.made);
    }

    // At the turn of a piece with more output than its buffers hold, or one that failed (most
    // often: its end was no block start after all): from its start, a true block start (the
    // piece before ended there), zlib goes on with the true window and writes in slices, up to
    // the first block end where a later piece starts, whose turn is next, or to the member's
    // end.
    void Onward(Piece& piece)
    {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            Fail(piece);
            return;
        }
        std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
        uint64_t chunkIndex = piece.task;
        ChunkPtr chunk = WaitForChunk(chunkIndex);
        if (!chunk || m_bit / 8 < chunk->begin) {
            Fail(piece);
            return;
        }
        uint64_t feed = m_bit / 8;
        if (const unsigned used = static_cast<unsigned>(m_bit % 8); used != 0) {
            inflatePrime(&z, static_cast<int>(8 - used), chunk->bytes[static_cast<size_t>(feed - chunk->begin)] >> used);
            ++feed;
        }
        if (!m_window.empty())
            inflateSetDictionary(&z, m_window.data(), static_cast<uInt>(m_window.size()));
        const uint64_t feedStart = feed;
        if (piece.a.size() < kSlice)
            piece.a = Bytes(kSlice);
        const uint64_t offset = m_offset;
        uint64_t made = 0;
        uint32_t crc = 0;
        std::vector<uint8_t> window = m_window;
        uint64_t next = piece.task + 1;  // the next piece whose start may end the stretch
        bool final = false;
        for (;;) {
            if (z.avail_in == 0) {
                while (chunk && feed >= chunk->begin + chunk->size) {
                    chunk = WaitForChunk(++chunkIndex);
                    std::lock_guard lock(m_mutex);
                    DropBefore(std::min(chunkIndex, next));
                }
                if (!chunk && Ending())
                    return;
                if (chunk) {
                    z.next_in = const_cast<uint8_t*>(chunk->bytes.data()) + (feed - chunk->begin);
                    z.avail_in = static_cast<uInt>(chunk->begin + chunk->size - feed);
                    feed += z.avail_in;
                }
            }
            const bool inputEnded = z.avail_in == 0;
            z.next_out = piece.a.data();
            z.avail_out = static_cast<uInt>(kSlice);
            const int rc = inflate(&z, Z_BLOCK);
            const size_t produced = kSlice - z.avail_out;
            if (produced > m_expected - offset - made) {
                EndWith(Damaged(kLongerThanDeclared));
                return;
            }
            // From a true block start with the true window, zlib's word on damage is the one the
            // decoder in order would give (it, too, has zlib decode wherever a piece failed).
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) {
                EndWith(BadDeflateData(z.msg));
                return;
            }
            if (rc == Z_MEM_ERROR) {
                EndWith(NoMemory());
                return;
            }
            if (inputEnded && produced == 0 && rc == Z_BUF_ERROR) {
                EndWith(Damaged(kEndsEarly));
                return;
            }
            crc = Crc32(crc, piece.a.data(), produced);
            if (!Write(offset + made, piece.a.data(), produced))
                return;
            made += produced;
            window.insert(window.end(), piece.a.data(), piece.a.data() + produced);
            if (window.size() > 4 * kWindow)
                window.erase(window.begin(), window.end() - kWindow);
            if (rc == Z_STREAM_END) {
                final = true;
                break;
            }
            if (!(z.data_type & 128) || (z.data_type & 64))
                continue;
            // At a block start: does a later piece start here?
            const uint64_t bit = (feedStart + z.total_in) * 8 - static_cast<uint64_t>(z.data_type & 7);
            bool found = false;
            while (next <= chunkIndex) {
                const ChunkPtr c = next == chunkIndex ? chunk : WaitForChunk(next);
                if (!c)
                    break;  // beyond the input's end
                const uint64_t first = c->FirstBlock();
                const uint64_t start = c->begin * 8 + first;
                if (c->begin * 8 > bit || (first < c->size * 8 && start > bit))
                    break;
                if (first < c->size * 8 && start == bit) {
                    found = true;
                    break;
                }
                ++next;
            }
            if (found) {
                m_bit = bit;
                break;
            }
        }
        if (window.size() > kWindow)
            window.erase(window.begin(), window.end() - kWindow);
        m_window = std::move(window);
        m_offset += made;
        {
            std::lock_guard lock(m_mutex);
            m_crcs.push_back({crc, offset, made});
            if (final) {
                m_finished = true;
                m_ending = true;
            } else {
                m_turn = next;
                DropBefore(m_turn);
            }
        }
        m_changed.notify_all();
    }

    // ---- after the threads ------------------------------------------------------------------

    uint32_t CombinedCrc(uint32_t crc) const
    {
        for (const PieceCrc& p : m_crcs)
            crc = static_cast<uint32_t>(crc32_combine(crc, p.crc, static_cast<z_off_t>(p.size)));
        return crc;
    }

    // From the last good piece on, the chunked decoder with the true window.
    DecodeResult InOrder()
    {
        std::vector<ChunkPtr> chunks(m_chunks.begin(), m_chunks.end());
        ResumedInput rest(std::move(chunks), m_bit / 8, m_in);
        const uint64_t offset = m_offset;
        uint32_t crc = 0;
        OutputSink sink = [&](const uint8_t* p, size_t n) {
            crc = Crc32(crc, p, n);
            const uint64_t at = m_written;
            m_written += n;
            return m_out.write(offset + at, p, n);
        };
        CappedOutput capped(m_expected - offset, sink);
        DecodeResult r = InflateInChunksFrom(rest, m_expected - offset, static_cast<unsigned>(m_bit % 8),
                                             m_window.data(), m_window.size(),
                                             [&](const uint8_t* p, size_t n) { return capped.Put(p, n); });
        if (r.status == DecodeStatus::SinkStopped)
            return capped.Stopped();
        if (r.status != DecodeStatus::Ok)
            return r;
        if (DecodeResult f = capped.Finish(); f.status != DecodeStatus::Ok)
            return f;
        m_out.crc = static_cast<uint32_t>(crc32_combine(CombinedCrc(0), crc, static_cast<z_off_t>(m_written)));
        return {};
    }

    struct PieceCrc {
        uint32_t crc;
        uint64_t offset, size;
    };

    RawInput& m_in;
    const uint64_t m_expected;
    OffsetOutput& m_out;
    const size_t m_pieceOutput;
    const size_t m_chunkInput;
    unsigned m_workers = 0;
    unsigned m_active = 0;  // threads still working (guarded by m_mutex)
    std::atomic<uint64_t> m_ratio{0};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex:
    std::deque<ChunkPtr> m_chunks;  // chunk m_firstChunk on, as far as given to the threads
    uint64_t m_firstChunk = 0;
    uint64_t m_chunkCount = 0;      // chunks read so far
    uint64_t m_wanted = 0;          // the furthest chunk a thread waits for
    bool m_inputEnded = false;
    uint64_t m_nextTask = 0;
    uint64_t m_turn = 0;            // the piece whose window passes on next
    std::vector<PieceCrc> m_crcs;
    bool m_ending = false, m_readError = false, m_stopped = false, m_fallback = false, m_finished = false;
    DecodeResult m_damage;
    // Only the turn's holder touches these (and the reading thread once the threads ended):
    std::vector<uint8_t> m_window;  // the true output before piece m_turn
    uint64_t m_offset = 0;          // where its output goes
    uint64_t m_bit = 0;             // where it starts
    uint64_t m_written = 0;         // by the chunked decoder after a failed piece
};

}  // namespace

DecodeResult InflateParallel(RawInput& in, uint64_t expectedSize, unsigned threads, OffsetOutput& out,
                             size_t pieceOutput)
{
    ParallelInflater inflater(in, expectedSize, out, std::max<size_t>(pieceOutput, 4096));
    return inflater.Run(std::max(1u, threads));
}

#else

DecodeResult InflateParallel(RawInput&, uint64_t, unsigned, OffsetOutput&, size_t)
{
    return {DecodeStatus::Unsupported, "no whole-buffer decoder in this build"};
}

#endif

}  // namespace crvx
