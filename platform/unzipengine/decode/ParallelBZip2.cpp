#include "decode/ParallelBZip2.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "decode/BZip2Blocks.h"
#include "decode/CodecLibraries.h"
#include "decode/PaddedRead.h"
#include "system/AllocationFaults.h"
#include "system/WorkerCount.h"

namespace crvx {

namespace {

using bzip2::Marker;
using bzip2::PieceStatus;

// Below this a member has too few blocks to repay starting threads.
constexpr uint64_t kMinParallelSize = 4ull << 20;
constexpr unsigned kMaxThreads = 16;
// A block's output kept in memory until its turn; a block that makes more (long runs) is
// decoded again when its turn comes, straight to the output.
constexpr size_t kPieceOutputLimit = 4u << 20;
// Per thread: the output above, a decoder's state (up to 3.6 MB) and its input.
constexpr uint64_t kMemoryPerThread = 10ull << 20;
// No valid block is this long (900,000 symbols of at most 20 bits, with its tables).
constexpr uint64_t kMaxPieceBytes = 4u << 20;
constexpr size_t kReadSize = 1u << 20;
// Pieces joined at most when a magic turned up inside a block's data.
constexpr size_t kMaxJoined = 3;
constexpr size_t kPadding = 8;

DecodeResult Bad() { return Damaged("bad bzip2 data"); }
DecodeResult Failed(PieceStatus status) { return status == PieceStatus::NoMemory ? NoMemory() : Bad(); }

struct Piece {
    std::vector<uint8_t> raw;  // the bytes that hold its bits, padded
    uint64_t from = 0, to = 0; // its bits within raw
    uint32_t crc = 0;
    char level = '9';
    std::vector<uint8_t> framed;
    std::vector<uint8_t> out;
    PieceStatus status = PieceStatus::Bad;
    bool done = false;
};
using PiecePtr = std::shared_ptr<Piece>;

// Threads that decode pieces in any order. With fewer threads than asked for (the system
// has none to give) it makes do; with none, pieces are decoded as they are submitted.
class PiecePool {
public:
    explicit PiecePool(unsigned threads)
    {
        try {
            for (unsigned i = 0; i < threads; ++i) {
                faults::BeforeThreadStart();
                m_threads.emplace_back([this] { Run(); });
            }
        } catch (const std::system_error&) {
        }
    }
    ~PiecePool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            m_queue.clear();  // abandoned: not decoded
        }
        m_ready.notify_all();
        for (auto& t : m_threads)
            t.join();
    }
    PiecePool(const PiecePool&) = delete;
    PiecePool& operator=(const PiecePool&) = delete;

    void Submit(PiecePtr p)
    {
        if (m_threads.empty()) {
            DecodePiece(*p);
            p->done = true;
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(p));
        }
        m_ready.notify_one();
    }
    void Wait(const Piece& p)
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return p.done; });
    }

private:
    void Run()
    {
        for (;;) {
            PiecePtr p;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                p = std::move(m_queue.front());
                m_queue.pop_front();
            }
            DecodePiece(*p);
            {
                std::lock_guard lock(m_mutex);
                p->done = true;
            }
            m_done.notify_all();
        }
    }

    // A piece that finds no memory here is decoded again, alone, when its turn comes.
    static void DecodePiece(Piece& p)
    {
        try {
            p.framed = bzip2::Frame(p.level, p.raw.data(), p.from, p.to, p.crc);
            p.status = bzip2::DecodeToBuffer(p.framed, kPieceOutputLimit, p.out);
        } catch (const std::bad_alloc&) {
            p.status = PieceStatus::NoMemory;
        }
        if (p.status == PieceStatus::NoMemory) {
            p.out = {};
            p.framed = {};
        }
    }

    std::vector<std::thread> m_threads;
    std::deque<PiecePtr> m_queue;
    bool m_closing = false;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_done;
};

// The compressed stream as it is read, from the start of the current piece on, with the
// markers found in it. Bit offsets count from the start of the stream.
class StreamWindow {
public:
    explicit StreamWindow(RawInput& in) : m_in(in) { m_data.resize(kPadding); }

    // The next marker after bit `after`; false at the end of the data or on a read error
    // (m_error says which).
    bool NextMarker(uint64_t after, Marker& found)
    {
        for (;;) {
            while (!m_markers.empty() && m_markers.front().bit <= after)
                m_markers.pop_front();
            if (!m_markers.empty()) {
                found = m_markers.front();
                return true;
            }
            const uint64_t limit = Bits() >= 48 ? Bits() - 47 : 0;
            if (m_scanned < limit) {
                std::vector<Marker> more;
                const uint64_t from = std::max(m_scanned, m_base * 8);
                bzip2::FindMarkers(m_data.data(), from - m_base * 8, limit - m_base * 8, more);
                for (Marker& m : more)
                    m_markers.push_back({m.bit + m_base * 8, m.end});
                m_scanned = limit;
                continue;
            }
            if (Bits() - after > kMaxPieceBytes * 8 || m_ended) {
                m_error = Bad();
                return false;
            }
            if (!ReadMore())
                return false;
        }
    }

    // Makes sure the bits up to `to` are here.
    bool Have(uint64_t to)
    {
        while (Bits() < to) {
            if (m_ended) {
                m_error = Damaged(kEndsEarly);
                return false;
            }
            if (!ReadMore())
                return false;
        }
        return true;
    }

    uint64_t Get(uint64_t bit, unsigned count) const
    {
        return bzip2::GetBits(m_data.data(), bit - m_base * 8, count);
    }

    // A padded copy of the bytes that hold [from, to); the piece's bits then start at
    // *offset.
    std::vector<uint8_t> Copy(uint64_t from, uint64_t to, uint64_t& offset) const
    {
        const uint64_t first = from / 8, last = (to + 7) / 8;
        std::vector<uint8_t> out(static_cast<size_t>(last - first + kPadding));
        std::memcpy(out.data(), m_data.data() + (first - m_base), static_cast<size_t>(last - first));
        offset = from - first * 8;
        return out;
    }

    // Bytes before bit `from` are no longer needed.
    void Drop(uint64_t from)
    {
        const uint64_t keep = from / 8;
        if (keep - m_base < (8u << 20))
            return;
        m_data.erase(m_data.begin(), m_data.begin() + static_cast<ptrdiff_t>(keep - m_base));
        m_base = keep;
    }

    const DecodeResult& Error() const { return m_error; }

private:
    uint64_t Bits() const { return (m_base + m_data.size() - kPadding) * 8; }

    bool ReadMore()
    {
        const long got = AppendPaddedRead(m_in, m_data, kReadSize, kPadding);
        if (got < 0) {
            m_error = {DecodeStatus::ReadFailed, m_in.Error()};
            return false;
        }
        m_ended = got == 0;
        return true;
    }

    RawInput& m_in;
    std::vector<uint8_t> m_data;  // from byte m_base on, then kPadding zeros
    uint64_t m_base = 0;
    uint64_t m_scanned = 0;
    bool m_ended = false;
    std::deque<Marker> m_markers;
    DecodeResult m_error;
};

class Decoder {
public:
    Decoder(RawInput& in, unsigned threads, const std::function<bool(const uint8_t*, size_t)>& put)
        : m_window(in), m_threads(threads), m_put(put)
    {
    }

    DecodeResult Run()
    {
        if (!m_window.Have(32 + 48))
            return m_window.Error().status == DecodeStatus::ReadFailed ? m_window.Error() : Bad();
        const uint64_t header = m_window.Get(0, 32);
        if ((header >> 8) != 0x425A68 || (header & 0xFF) < '1' || (header & 0xFF) > '9')
            return Bad();
        m_level = static_cast<char>(header & 0xFF);
        m_cursor = 32;
        if (m_window.Get(32, 48) == bzip2::kEndMagic) {
            m_endBit = 32;
            m_ended = true;
        } else if (m_window.Get(32, 48) != bzip2::kBlockMagic) {
            return Bad();
        }
        PiecePool pool(m_threads);
        const size_t window = 2 * static_cast<size_t>(m_threads);
        std::deque<PiecePtr> pending;
        uint32_t combined = 0;
        for (;;) {
            while (!m_ended && pending.size() < window) {
                PiecePtr p;
                if (!Cut(p))
                    return m_window.Error();
                pool.Submit(p);
                pending.push_back(std::move(p));
            }
            if (pending.empty())
                break;
            PiecePtr front = pending.front();
            pool.Wait(*front);
            uint64_t delivered = 0;
            PieceStatus status = front->status;
            if (status == PieceStatus::Ok) {
                if (!m_put(front->out.data(), front->out.size()))
                    return {DecodeStatus::SinkStopped, {}};
            } else if (status == PieceStatus::OverLimit) {
                status = bzip2::DecodeStreaming(front->framed, 0, m_put, delivered);
            } else if (status == PieceStatus::NoMemory) {
                // On this thread, straight to the output: no copy of it is kept.
                front->framed = bzip2::Frame(m_level, front->raw.data(), front->from, front->to, front->crc);
                status = bzip2::DecodeStreaming(front->framed, 0, m_put, delivered);
            }
            // Whichever way it went on this thread, a block it had no memory for is not done.
            if (status == PieceStatus::NoMemory)
                return NoMemory();
            if (status == PieceStatus::Stopped)
                return {DecodeStatus::SinkStopped, {}};
            size_t used = 1;
            if (status == PieceStatus::Bad) {
                // Joined with the pieces after it, as one block.
                std::vector<bzip2::BitRange> parts{{front->raw.data(), front->from, front->to}};
                while (status == PieceStatus::Bad && used < kMaxJoined) {
                    if (used == pending.size()) {
                        m_ended = false;  // the end magic too may have been found by chance
                        PiecePtr p;
                        if (!Cut(p))
                            return Bad();
                        pool.Submit(p);
                        pending.push_back(std::move(p));
                    }
                    pool.Wait(*pending[used]);
                    const Piece& next = *pending[used];
                    parts.push_back({next.raw.data(), next.from, next.to});
                    ++used;
                    status = bzip2::DecodeStreaming(bzip2::FrameJoined(m_level, parts, front->crc),
                                                    delivered, m_put, delivered);
                    if (status == PieceStatus::Stopped)
                        return {DecodeStatus::SinkStopped, {}};
                }
                if (status != PieceStatus::Ok)
                    return Failed(status);
            }
            combined = bzip2::CombineCrc(combined, front->crc);
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(used));
        }
        if (!m_window.Have(m_endBit + 48 + 32))
            return m_window.Error();
        if (m_window.Get(m_endBit + 48, 32) != combined)
            return Bad();
        return {};
    }

private:
    // Cuts the piece that starts at the cursor, up to the next marker.
    bool Cut(PiecePtr& p)
    {
        Marker next{};
        if (!m_window.NextMarker(m_cursor, next))
            return false;
        p = std::make_shared<Piece>();
        p->level = m_level;
        p->crc = static_cast<uint32_t>(m_window.Get(m_cursor + 48, 32));
        p->raw = m_window.Copy(m_cursor, next.bit, p->from);
        p->to = p->from + (next.bit - m_cursor);
        m_cursor = next.bit;
        m_window.Drop(m_cursor);
        if (next.end) {
            m_ended = true;
            m_endBit = next.bit;
        }
        return true;
    }

    StreamWindow m_window;
    unsigned m_threads;
    const std::function<bool(const uint8_t*, size_t)>& m_put;
    char m_level = '9';
    uint64_t m_cursor = 0;
    uint64_t m_endBit = 0;
    bool m_ended = false;
};

}  // namespace

unsigned BZip2Threads(uint64_t declaredSize, uint64_t memoryLimit)
{
    if (declaredSize < kMinParallelSize)
        return 1;
    uint64_t n = std::min<uint64_t>({UsableCpus(), kMaxThreads, memoryLimit / kMemoryPerThread,
                                      declaredSize / (1u << 20)});
    return static_cast<unsigned>(std::max<uint64_t>(1, n));
}

uint64_t BZip2ThreadedMemory(uint64_t declaredSize)
{
    unsigned n = BZip2Threads(declaredSize, UINT64_MAX);
    return n > 1 ? n * kMemoryPerThread : 0;
}

DecodeResult DecodeBZip2Parallel(RawInput& in, unsigned threads,
                                 const std::function<bool(const uint8_t*, size_t)>& put)
{
    if (std::string why; !LoadBZip2(&why))
        return {DecodeStatus::Unsupported, why};
    Decoder d(in, std::max(2u, threads), put);
    return d.Run();
}

}  // namespace crvx
