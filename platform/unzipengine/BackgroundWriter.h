// Hands decoded data of a large member to a second thread that checksums and writes it, so
// decoding never waits for either.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "MemberReader.h"

namespace crvx {

class BackgroundWriter {
public:
    explicit BackgroundWriter(MemberSink& sink);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Copies the bytes; false once the sink has failed.
    bool Write(const uint8_t* p, size_t n);
    // Writes what is left and waits for the thread. False when the sink failed.
    bool Finish();
    uint32_t Crc() const { return m_crc; }

private:
    void Hand();  // passes the filling buffer to the thread
    void Run();

    static constexpr size_t kChunk = 1 << 20;
    static constexpr size_t kChunks = 4;

    MemberSink& m_sink;
    std::vector<std::vector<uint8_t>> m_chunks;
    std::vector<size_t> m_lengths;
    size_t m_filling = 0;   // chunk being filled by the decoder
    size_t m_handed = 0;    // chunks handed over so far
    size_t m_written = 0;   // chunks written so far
    bool m_closing = false;
    bool m_failed = false;
    uint32_t m_crc = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

}  // namespace crvx
