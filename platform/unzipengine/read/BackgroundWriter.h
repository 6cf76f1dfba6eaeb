// Hands decoded data of a large member to a second thread that checksums and writes it, so
// decoding never waits for either. Buffers change hands instead of being copied.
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
    BackgroundWriter(MemberSink& sink, size_t bufferSize);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Takes the first n bytes of buffer and puts an empty buffer of the same size in its
    // place. False once the sink has failed.
    bool Take(Bytes& buffer, size_t n);
    // Waits until everything is written. False when the sink failed.
    bool Finish();
    uint32_t Crc() const { return m_crc; }

private:
    void Run();
    void Stop();

    static constexpr size_t kBuffers = 8;

    MemberSink& m_sink;
    std::deque<std::pair<Bytes, size_t>> m_full;
    std::vector<Bytes> m_free;
    bool m_closing = false;
    bool m_failed = false;
    uint32_t m_crc = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

}  // namespace crvx
