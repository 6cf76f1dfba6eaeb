#include "crypto/DecryptingInput.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "system/AllocationFaults.h"

namespace crvx {

namespace {

// From this many encrypted bytes on, reading, decrypting and authenticating run beside the
// decoder: below it the threads cost more than they save.
constexpr uint64_t kPipelineSize = 4ull << 20;

const char kCutShort[] = "the archive ends inside this member";
const char kCipherFailed[] = "the decryption failed";
const char kAuthFailed[] = "the authentication code cannot be computed";

}  // namespace

unsigned DecryptingInput::ThreadsFor(uint64_t size, bool authenticated)
{
    return size >= kPipelineSize ? (authenticated ? 2 : 1) : 0;
}

std::unique_ptr<DecryptingInput> DecryptingInput::For(RawInput& raw, uint64_t size, DecryptStep decrypt,
                                                      AuthenticateStep authenticate, unsigned threads)
{
    const unsigned wanted = ThreadsFor(size, static_cast<bool>(authenticate));
    if (wanted != 0 && threads >= wanted) {
        try {
            return std::make_unique<PipelinedDecryptingInput>(raw, size, decrypt, authenticate);
        } catch (const std::system_error&) {
            // No thread to be had (nothing was read yet): decrypted on the reading thread.
        }
    }
    return std::make_unique<InlineDecryptingInput>(raw, size, std::move(decrypt), std::move(authenticate));
}

// ---- InlineDecryptingInput ---------------------------------------------------------------

InlineDecryptingInput::InlineDecryptingInput(RawInput& raw, uint64_t size, DecryptStep decrypt,
                                             AuthenticateStep authenticate)
    : m_raw(raw), m_remaining(size), m_decrypt(std::move(decrypt)), m_authenticate(std::move(authenticate))
{
}

long InlineDecryptingInput::Read(uint8_t* p, size_t n)
{
    n = static_cast<size_t>(std::min<uint64_t>(n, m_remaining));
    if (n == 0)
        return 0;
    const long got = m_raw.Read(p, n);
    if (got <= 0) {
        m_error = got < 0 ? m_raw.Error() : kCutShort;
        return -1;
    }
    const size_t k = static_cast<size_t>(got);
    if (m_authenticate && !m_authenticate(p, k)) {
        m_error = kAuthFailed;
        return -1;
    }
    if (!m_decrypt(p, p, k)) {
        m_error = kCipherFailed;
        return -1;
    }
    m_remaining -= k;
    return got;
}

bool InlineDecryptingInput::Drain()
{
    if (!m_error.empty())
        return false;
    uint8_t buffer[16 * 1024];
    while (m_remaining > 0) {
        const long got = m_raw.Read(buffer, static_cast<size_t>(std::min<uint64_t>(sizeof buffer, m_remaining)));
        if (got <= 0) {
            m_error = got < 0 ? m_raw.Error() : kCutShort;
            return false;
        }
        if (m_authenticate && !m_authenticate(buffer, static_cast<size_t>(got))) {
            m_error = kAuthFailed;
            return false;
        }
        m_remaining -= static_cast<uint64_t>(got);
    }
    return true;
}

// ---- PipelinedDecryptingInput ------------------------------------------------------------

PipelinedDecryptingInput::PipelinedDecryptingInput(RawInput& raw, uint64_t size, DecryptStep decrypt,
                                                   AuthenticateStep authenticate)
    : m_raw(raw), m_size(size), m_decrypt(std::move(decrypt)), m_authenticate(std::move(authenticate))
{
    // The authenticator first: it only waits for chunks, so should the producer find no
    // thread, it ends at once and not a byte of raw has been read.
    if (m_authenticate) {
        faults::BeforeThreadStart();
        m_authenticator = std::thread([this] { AuthenticateChunks(); });
    }
    try {
        faults::BeforeThreadStart();
        m_producer = std::thread([this] { Produce(); });
    } catch (const std::system_error&) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_authenticator.joinable())
            m_authenticator.join();
        throw;
    }
}

PipelinedDecryptingInput::~PipelinedDecryptingInput()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_producer.joinable())
        m_producer.join();
    if (m_authenticator.joinable())
        m_authenticator.join();
}

void PipelinedDecryptingInput::Release(size_t chunk)
{
    if (--m_chunks[chunk].holders == 0)
        m_changed.notify_all();
}

void PipelinedDecryptingInput::Produce()
{
    uint64_t left = m_size;
    while (left > 0) {
        Chunk* c;
        {
            std::unique_lock lock(m_mutex);
            c = &m_chunks[m_produced % kChunks];
            m_changed.wait(lock, [&] { return m_stopping || c->holders == 0; });
            if (m_stopping)
                break;
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, left));
        size_t have = 0;
        const char* failure = nullptr;
        std::string readError;
        while (have < want) {
            const long got = m_raw.Read(c->encrypted.data() + have, want - have);
            if (got <= 0) {
                readError = got < 0 ? m_raw.Error() : kCutShort;
                break;
            }
            have += static_cast<size_t>(got);
        }
        if (readError.empty() && !m_decrypt(c->encrypted.data(), c->plain.data(), want))
            failure = kCipherFailed;
        std::lock_guard lock(m_mutex);
        if (!readError.empty() || failure) {
            m_failed = true;
            m_error = failure ? failure : readError;
            break;
        }
        c->size = want;
        c->holders = m_authenticate ? 2 : 1;
        ++m_produced;
        left -= want;
        m_changed.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_producerDone = true;
    m_changed.notify_all();
}

void PipelinedDecryptingInput::AuthenticateChunks()
{
    for (;;) {
        size_t slot;
        bool failedBefore;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || m_authenticated < m_produced || m_producerDone; });
            if (m_stopping || m_authenticated == m_produced)
                return;  // stopped, or every chunk there will be is done
            slot = m_authenticated % kChunks;
            failedBefore = m_authFailed;
        }
        const Chunk& c = m_chunks[slot];
        // After a failure the rest is only released: the result is already decided.
        const bool ok = failedBefore || m_authenticate(c.encrypted.data(), c.size);
        std::lock_guard lock(m_mutex);
        if (!ok)
            m_authFailed = true;
        ++m_authenticated;
        Release(slot);
        m_changed.notify_all();
    }
}

long PipelinedDecryptingInput::Read(uint8_t* p, size_t n)
{
    if (n == 0)
        return 0;
    size_t slot;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_consumed < m_produced || m_producerDone; });
        if (m_consumed == m_produced)
            return m_failed ? -1 : 0;
        slot = m_consumed % kChunks;
    }
    // The chunk is held for us: neither thread touches its plain bytes until it is released.
    const Chunk& c = m_chunks[slot];
    const size_t k = std::min(n, c.size - m_offset);
    std::memcpy(p, c.plain.data() + m_offset, k);
    m_offset += k;
    if (m_offset == c.size) {
        m_offset = 0;
        std::lock_guard lock(m_mutex);
        ++m_consumed;
        Release(slot);
    }
    return static_cast<long>(k);
}

std::string PipelinedDecryptingInput::Error() const
{
    std::lock_guard lock(m_mutex);
    if (m_authFailed)
        return kAuthFailed;
    return m_error;
}

bool PipelinedDecryptingInput::Drain()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_consumed < m_produced || m_producerDone; });
        if (m_consumed == m_produced)
            break;
        const size_t slot = m_consumed % kChunks;
        m_offset = 0;
        ++m_consumed;
        Release(slot);
    }
    if (m_authenticate)
        m_changed.wait(lock, [&] { return m_authenticated == m_produced; });
    const bool ok = !m_failed && !m_authFailed;
    lock.unlock();
    m_producer.join();
    if (m_authenticator.joinable())
        m_authenticator.join();
    return ok;
}

}  // namespace crvx
