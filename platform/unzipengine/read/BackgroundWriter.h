// Hands decoded data of a large member to a second thread that checksums and writes it, so
// decoding never waits for either. Buffers change hands instead of being copied: a decoder's
// output buffer of a few hundred KiB, or the chunked inflater's whole piece, which the writer
// takes from the offset where the piece's own output starts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "read/MemberReader.h"

namespace crvx {

class BackgroundWriter {
public:
    // bufferSize: the size of the decoders' output buffer. The writer holds at most
    // kHeldBuffers of them, or one larger buffer, at once; what it gives back in their place
    // comes from those it wrote, so no more buffers exist than that and the caller's own.
    BackgroundWriter(MemberSink& sink, size_t bufferSize);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Takes the bytes [offset, offset + n) of buffer and puts a buffer of the same size, of
    // no particular content, in its place; waits while the writer holds as much as it may.
    // False once the sink has failed. Called from one thread, the decoder's.
    bool Take(Bytes& buffer, size_t offset, size_t n);
    bool Take(Bytes& buffer, size_t n) { return Take(buffer, 0, n); }
    // Waits until everything is written. False when the sink failed.
    bool Finish();
    uint32_t Crc() const { return m_crc; }

private:
    static constexpr size_t kHeldBuffers = 7;

    struct Chunk {
        Bytes buffer;
        size_t offset = 0;
        size_t size = 0;
    };

    void Run();

    MemberSink& m_sink;
    const size_t m_bufferSize;  // the decoders' buffer size: also what one write takes
    const size_t m_mostHeld;    // bytes of buffers held beyond the first one
    std::deque<Chunk> m_full;
    std::vector<Bytes> m_free;  // written ones of the decoders' buffer size
    Bytes m_spare;              // the last written one of another size (a piece)
    size_t m_held = 0;  // bytes of the buffers queued or being written
    bool m_closing = false;
    bool m_failed = false;
    uint32_t m_crc = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

}  // namespace crvx
