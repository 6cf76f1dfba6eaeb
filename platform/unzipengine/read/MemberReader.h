// Reads one member: finds its data, checks that it stays in its own place in the file,
// then reads it through one stack: the raw range, decrypted when needed (crypto/), decoded
// and capped at its declared size (decode/), checked by its CRC or its authentication code,
// into the sink. A small member's read of its header reaches ahead over the members after
// it, which the same reader then finds in memory.
//
// One reader per thread: it owns its buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "directory/CentralDirectory.h"
#include "decode/Decoder.h"
#include "system/MemoryBudget.h"
#include "system/CallSignals.h"
#include "system/ThreadBudget.h"
#include "crypto/WinZipAes.h"

namespace crvx {

// Where a member's bytes go. Reset drops what was written so far (a retry with another
// password starts again).
class MemberSink {
public:
    virtual ~MemberSink() = default;
    virtual bool Write(const uint8_t* p, size_t n) = 0;
    virtual bool Reset() = 0;
    // Whether the sink also takes bytes at their offset (WriteAt), from several threads at
    // once, each byte once: a member's decoder then writes from all its threads, and Write
    // is not used for that member.
    virtual bool WritesAtOffsets() const { return false; }
    virtual bool WriteAt(uint64_t, const uint8_t*, size_t) { return false; }
};

// NoMemory: the member could not get the memory to be read (it may well be sound).
enum class ReadStatus { Ok, NeedPassword, Damaged, Unsupported, SinkStopped, NoMemory };

struct ReadOutcome {
    ReadStatus status = ReadStatus::Ok;
    std::string message;    // why it failed; never holds a password
    int passwordIndex = -1; // which of the given passwords opened it
};

class MemberReader {
public:
    // Decoders that need much memory take it from budget first (shared by all readers of a
    // call); threads beside the reading one come from threads (the call's), or, without one,
    // as many as each stage wants.
    MemberReader(const CentralDirectory& cd, MemoryBudget& budget, ThreadBudget* threads = nullptr);
    ~MemberReader();
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;

    // For an encrypted member the passwords are tried in order; with none that fits the
    // result is NeedPassword. A password is wrong when its check value does not match, and
    // for AES also when the authentication code does not (a check value of 2 bytes matches
    // by chance once in 65536 tries); an empty password never opens an AES member.
    ReadOutcome Read(size_t index, const std::vector<std::string>& passwords, MemberSink& sink);

    // Large plain stored members are copied straight into the file fd, which must be
    // empty (see StoredCopy.h). A write failure gives SinkStopped with its errno in
    // writeError; a stop in signals ends the copy the same way. The one way around Read's
    // stack: with nothing to decrypt or decode, the bytes go file to file inside the kernel,
    // and the copy's size and CRC are checked on what the file holds.
    static bool FitsIntoFile(const Member& m);
    ReadOutcome ReadIntoFile(size_t index, int fd, const CallSignals& signals, int& writeError);

    // What can be told from the member's record alone: unsupported methods, sizes
    // impossible for the method. Read does it too.
    static ReadOutcome Check(const Member& m);
    // Check, and whether the archive has room for the packed data the member declares
    // (what must hold before any disk space is reserved for it).
    static ReadOutcome Check(const CentralDirectory& cd, const Member& m);

private:
    struct Cipher;
    enum class CodeVerdict { Matches, Differs, Failed };

    ReadOutcome Locate(const Member& m, uint64_t& dataOffset, size_t& prefetched);
    // The encryption header at the start of the member's data.
    ReadOutcome ReadHeader(uint64_t dataOffset, size_t prefetched, uint8_t* header, size_t size);
    // Reads the member through its whole stack, decrypted by cipher when it is not null.
    // keyRejected: the authentication code says the key is wrong (what else failed then
    // does not count).
    ReadOutcome ReadStack(const Member& m, uint64_t dataOffset, size_t prefetched, const Cipher* cipher,
                          MemberSink& sink, bool& keyRejected);
    // The password loops: each finds the key that opens the member's header and reads
    // through ReadStack with it.
    ReadOutcome ReadZipCrypto(const Member& m, uint64_t dataOffset, size_t prefetched,
                              const std::vector<std::string>& passwords, MemberSink& sink);
    ReadOutcome ReadAes(const Member& m, uint64_t dataOffset, size_t prefetched,
                        const std::vector<std::string>& passwords, MemberSink& sink);
    // Without checkCrc the caller judges m_lastCrc itself: AES members only once their
    // authentication code has decided about the password (AE-2 ones, which store no CRC,
    // not at all).
    ReadOutcome DecodeFrom(const Member& m, RawInput& in, MemberSink& sink, bool checkCrc);
    // The bytes of the member's data from skip on that are already in the read window.
    const uint8_t* Prefetched(uint64_t dataOffset, size_t prefetched, size_t skip, size_t& length) const;

    ThreadBudget::Grant Threads(unsigned want, unsigned least) const
    {
        return m_threads ? m_threads->Take(want, least) : ThreadBudget::Unbudgeted(want);
    }

    const CentralDirectory& m_cd;
    MemoryBudget& m_budget;
    ThreadBudget* m_threads;
    DecodeBuffers m_buffers;
    // The last bytes read from the archive at a member's header (m_windowLength of them from
    // m_windowAt): the members after it that lie inside are located and read from there.
    Bytes m_prefetch = Bytes(64 * 1024);
    uint64_t m_windowAt = 0;
    size_t m_windowLength = 0;
    uint32_t m_lastCrc = 0;  // of the data DecodeFrom last produced
    // Cipher contexts, made with the first AES member (a call without one never loads
    // OpenSSL) and kept from member to member; made again for the next one when the library
    // had no memory for them (that member fails with NoMemory).
    struct AesContexts {
        Pbkdf2Sha1 kdf;
        WinZipAesCtr ctr;
        HmacSha1 mac;
    };
    std::unique_ptr<AesContexts> m_aes;
};

}  // namespace crvx
