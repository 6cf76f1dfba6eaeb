// The decryption layer of the read pipeline: raw member bytes in, the compressed stream out,
// for the decoder to read like any other input.
//
// Small members are decrypted as the decoder reads. For large ones a thread of its own
// reads and decrypts ahead while the decoder works, and the authentication code runs over
// the encrypted bytes on another, so a large member costs the slowest stage, not their sum.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decode/Stream.h"
#include "crypto/WinZipAes.h"
#include "crypto/ZipCrypto.h"

namespace crvx {

// Turns a chunk of encrypted bytes into plain ones (in and out may be the same); false when
// the cipher failed.
using DecryptStep = std::function<bool(const uint8_t* in, uint8_t* out, size_t n)>;
// Sees every encrypted byte, in order (the authentication code); false when it failed.
using AuthenticateStep = std::function<bool(const uint8_t* p, size_t n)>;

// Exactly `size` bytes of raw, decrypted. Drain passes what the decoder left unread to the
// authentication step, so that it has seen every byte, and waits for it; the raw input is
// then positioned right after them. False when a read or a step failed (Error() says why).
class DecryptingInput : public RawInput {
public:
    virtual bool Drain() = 0;

    // Threads the form that fits a member of this many encrypted bytes would start.
    static unsigned ThreadsFor(uint64_t size, bool authenticated);
    // That form, when it may start them (threads: how many it may) and the system gives
    // them, else the one that decrypts on the reading thread. authenticate may be empty.
    static std::unique_ptr<DecryptingInput> For(RawInput& raw, uint64_t size, DecryptStep decrypt,
                                                AuthenticateStep authenticate, unsigned threads = 2);
};

// Decrypts as it is read, on the reading thread.
class InlineDecryptingInput : public DecryptingInput {
public:
    InlineDecryptingInput(RawInput& raw, uint64_t size, DecryptStep decrypt, AuthenticateStep authenticate);
    long Read(uint8_t* p, size_t n) override;
    std::string Error() const override { return m_error; }
    bool Drain() override;

private:
    RawInput& m_raw;
    uint64_t m_remaining;
    DecryptStep m_decrypt;
    AuthenticateStep m_authenticate;
    std::string m_error;
};

// Reads and decrypts on a thread of its own, authenticates on another. Construction throws
// std::system_error when a thread cannot be started, before anything was read.
class PipelinedDecryptingInput : public DecryptingInput {
public:
    PipelinedDecryptingInput(RawInput& raw, uint64_t size, DecryptStep decrypt, AuthenticateStep authenticate);
    ~PipelinedDecryptingInput() override;
    long Read(uint8_t* p, size_t n) override;
    std::string Error() const override;
    bool Drain() override;

    static constexpr size_t kChunk = 1u << 20;
    static constexpr size_t kChunks = 4;

private:
    struct Chunk {
        std::vector<uint8_t> encrypted = std::vector<uint8_t>(kChunk);
        std::vector<uint8_t> plain = std::vector<uint8_t>(kChunk);
        size_t size = 0;
        int holders = 0;  // the reader and the authenticator, until each is done with it
    };

    void Produce();
    void AuthenticateChunks();
    void Release(size_t chunk);  // under m_mutex

    RawInput& m_raw;
    uint64_t m_size;
    DecryptStep m_decrypt;
    AuthenticateStep m_authenticate;

    std::vector<Chunk> m_chunks = std::vector<Chunk>(kChunks);
    // Chunks go round in order: produced counts those filled, consumed those the reader
    // finished, authenticated those the authenticator finished.
    uint64_t m_produced = 0;
    uint64_t m_consumed = 0;
    uint64_t m_authenticated = 0;
    size_t m_offset = 0;  // read position in the current chunk
    bool m_producerDone = false;
    bool m_failed = false;       // a read or the cipher failed; m_error says why
    bool m_authFailed = false;   // the authentication step failed
    bool m_stopping = false;
    std::string m_error;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_producer;
    std::thread m_authenticator;
};

}  // namespace crvx
