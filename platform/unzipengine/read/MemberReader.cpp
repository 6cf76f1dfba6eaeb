#include "read/MemberReader.h"

#include "read/BackgroundWriter.h"
#include "system/AllocationFaults.h"
#include "system/FileDescriptor.h"
#include "read/MemberMessages.h"
#include "system/WholeInflate.h"
#include "directory/ZipFields.h"
#include "crypto/CipherLibrary.h"
#include "crypto/DecryptingInput.h"
#include "crypto/ZipCrypto.h"
#include "read/StoredCopy.h"

#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <cstring>
#include <system_error>

namespace crvx {

namespace {

// Beside the method's own bound (MaxExpansion): headers.
constexpr uint64_t kExpansionSlack = 64;
// Plain stored members from this size on are copied file to file (StoredCopy.h).
constexpr uint64_t kStoredCopyMinSize = 1ull << 20;
// From this size on, checksumming and writing run beside decoding (the decoders take their
// output buffer afresh after every piece they hand on).
constexpr uint64_t kBackgroundWriteSize = 16ull << 20;
// A member whose header and data take no more than this reads ahead: about this many times
// what it needs, and at least kReadAheadLeast, within the read buffer. One read then serves
// the members after it too, where tiny members would otherwise cost a read each.
constexpr uint64_t kReadAheadMaxSpan = 16 * 1024;
constexpr uint64_t kReadAheadMembers = 32;
constexpr uint64_t kReadAheadLeast = 4096;


ReadOutcome Fail(ReadStatus status, std::string why) { return {status, std::move(why), -1}; }

constexpr size_t kNotWithin = ~size_t{0};

// Where the n bytes at p start in buffer; kNotWithin when they do not lie inside it.
size_t OffsetWithin(const Bytes& buffer, const uint8_t* p, size_t n)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(buffer.data());
    if (buffer.empty() || at < start || at - start > buffer.size() || n > buffer.size() - (at - start))
        return kNotWithin;
    return static_cast<size_t>(at - start);
}

// The member's bytes straight from the archive file; the first ones may already be in
// memory from reading the local header.
class FileRangeInput : public RawInput {
public:
    FileRangeInput(int fd, uint64_t offset, uint64_t size, const uint8_t* pre, size_t preLen)
        : m_fd(fd), m_offset(offset), m_remaining(size), m_pre(pre),
          m_preLen(static_cast<size_t>(std::min<uint64_t>(preLen, size)))
    {
    }
    long Read(uint8_t* p, size_t n) override
    {
        n = static_cast<size_t>(std::min<uint64_t>(n, m_remaining));
        if (n == 0)
            return 0;
        if (m_preLen > 0) {
            n = std::min(n, m_preLen);
            std::memcpy(p, m_pre, n);
            m_pre += n;
            m_preLen -= n;
        } else {
            const ssize_t got = PRead(m_fd, p, n, m_offset);
            if (got <= 0) {
                m_error = DataReadError(got);
                return -1;
            }
            n = static_cast<size_t>(got);
        }
        m_offset += n;
        m_remaining -= n;
        return static_cast<long>(n);
    }
    std::string Error() const override { return m_error; }

private:
    int m_fd;
    uint64_t m_offset;
    uint64_t m_remaining;
    const uint8_t* m_pre;
    size_t m_preLen;
    std::string m_error;
};

bool ReadExactly(RawInput& in, uint8_t* p, size_t n)
{
    while (n > 0) {
        const long got = in.Read(p, n);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

const char kHeaderCutShort[] = "its encryption header is cut short";
const char kNoMemoryToDecrypt[] = "not enough memory to decrypt it";
const char kOutsideTheArchive[] = "its data lies outside the archive";
const char kLocalHeaderDamaged[] = "its local header is missing or damaged";
const char kRunsIntoOthers[] = "its data runs into another member or the central directory (overlapping members)";

}  // namespace

MemberReader::MemberReader(const CentralDirectory& cd, MemoryBudget& budget, ThreadBudget* threads)
    : m_cd(cd), m_budget(budget), m_threads(threads)
{
}

MemberReader::~MemberReader() = default;

ReadOutcome MemberReader::Locate(const Member& m, uint64_t& dataOffset, size_t& prefetched)
{
    uint64_t fileSize = m_cd.FileSize();
    if (m.localOffset >= fileSize)
        return Fail(ReadStatus::Damaged, kOutsideTheArchive);
    // What this member needs of the file: its header, a guess at its name and extra field,
    // and its data.
    const uint64_t span = std::min(kLocalSize + m.rawNameLength + 512 + m.compressedSize, fileSize - m.localOffset);
    const uint64_t windowEnd = m_windowAt + m_windowLength;
    if (m.localOffset < m_windowAt || m.localOffset + span > windowEnd || m_windowLength == 0) {
        // A small member reads ahead over the members after it (the next ones this reader
        // gets lie mostly there), a large one only what it needs to begin.
        size_t want = static_cast<size_t>(std::min<uint64_t>(m_prefetch.size(), span));
        if (span <= kReadAheadMaxSpan)
            want = static_cast<size_t>(std::min<uint64_t>(
                {m_prefetch.size(), fileSize - m.localOffset, std::max<uint64_t>(span * kReadAheadMembers, kReadAheadLeast)}));
        m_windowLength = 0;
        const ssize_t got = PRead(m_cd.Fd(), m_prefetch.data(), want, m.localOffset);
        if (got < static_cast<ssize_t>(kLocalSize))
            return Fail(ReadStatus::Damaged, kLocalHeaderDamaged);
        m_windowAt = m.localOffset;
        m_windowLength = static_cast<size_t>(got);
    }
    const uint8_t* local = m_prefetch.data() + (m.localOffset - m_windowAt);
    const size_t inWindow = static_cast<size_t>(m_windowAt + m_windowLength - m.localOffset);
    if (inWindow < kLocalSize || Get32(local) != kLocalSignature)
        return Fail(ReadStatus::Damaged, kLocalHeaderDamaged);
    uint64_t headerSize = kLocalSize + Get16(local + 26) + Get16(local + 28);
    dataOffset = m.localOffset + headerSize;
    bool shared = false;
    uint64_t limit = m_cd.DataLimit(m, shared);
    if (shared)
        return Fail(ReadStatus::Damaged, "it shares its data with another member (overlapping members)");
    if (dataOffset > limit || m.compressedSize > limit - dataOffset)
        return Fail(ReadStatus::Damaged, kRunsIntoOthers);
    prefetched = inWindow > headerSize ? static_cast<size_t>(inWindow - headerSize) : 0;
    return {};
}

ReadOutcome MemberReader::DecodeFrom(const Member& m, RawInput& in, MemberSink& sink, bool checkCrc)
{
    uint32_t crc = 0;
    uint64_t total = 0;
    DecodeResult r;
    const MemoryBudget::Reservation held = m_budget.Reserve(DecoderMemory(m.method, m.uncompressedSize));
    // A decoder that writes at offsets from all its threads needs no writer's thread; else
    // the writer's thread first (every large member gains from it), then the decoder's.
    const ThreadBudget::Grant atOffsets =
        Threads(sink.WritesAtOffsets() ? OffsetDecoderThreads(m.method, m.uncompressedSize, m_budget.Total()) : 0,
                kLeastOffsetThreads);
    const MemoryBudget::Reservation heldAtOffsets = m_budget.Reserve(OffsetDecoderMemory(m.method, atOffsets.Count()));
    const bool inOrder = atOffsets.Count() == 0;
    const ThreadBudget::Grant writing = Threads(inOrder && m.uncompressedSize >= kBackgroundWriteSize ? 1 : 0, 1);
    const ThreadBudget::Grant decoding =
        Threads(inOrder ? DecoderThreads(m.method, m.uncompressedSize, m_budget.Total()) : 0, 2);
    std::unique_ptr<BackgroundWriter> background;
    if (writing.Count() != 0) {
        try {
            faults::BeforeThreadStart();
            background = std::make_unique<BackgroundWriter>(sink, m_buffers.out.size());
        } catch (const std::system_error&) {
            // No thread to be had: written on this one, as a smaller member is.
        }
    }
    // Written on this thread: in slices of the output buffer's size (a deflated member's
    // pieces come whole), each checksummed while it is still in the cache it is written from.
    OutputSink here = [&](const uint8_t* p, size_t n) {
        total += n;
        for (size_t done = 0, slice = m_buffers.out.size(); done < n; done += slice) {
            const size_t k = std::min(slice, n - done);
            crc = Crc32(crc, p + done, k);
            if (!sink.Write(p + done, k))
                return false;
        }
        return true;
    };
    if (!inOrder) {
        OffsetOutput offsets;
        offsets.write = [&](uint64_t at, const uint8_t* p, size_t n) { return sink.WriteAt(at, p, n); };
        // Should the decoder write in order after all: here.
        const OutputSink& out = here;
        r = Decode(m.method, in, m.uncompressedSize, m_buffers, out, m_budget.Total(), m.flags, atOffsets.Count(),
                   &offsets);
        if (offsets.used)
            crc = offsets.crc;
    } else if (background) {
        BackgroundWriter& writer = *background;
        Bytes copy;
        OutputSink out = [&](const uint8_t* p, size_t n) {
            total += n;
            // Decoders write into the output buffer, or the chunked inflater into its piece:
            // either changes hands as it is.
            if (p == m_buffers.out.data())
                return writer.Take(m_buffers.out, n);
            if (const size_t at = OffsetWithin(m_buffers.piece, p, n); at != kNotWithin)
                return writer.Take(m_buffers.piece, at, n);
            // Anything else is copied, into buffers of the output buffer's size, the size
            // the writer keeps.
            const size_t slice = m_buffers.out.size();
            for (size_t done = 0; done < n; done += slice) {
                const size_t k = std::min(slice, n - done);
                copy.resize(slice);
                std::memcpy(copy.data(), p + done, k);
                if (!writer.Take(copy, k))
                    return false;
            }
            return true;
        };
        r = Decode(m.method, in, m.uncompressedSize, m_buffers, out, m_budget.Total(), m.flags, decoding.Count());
        if (!writer.Finish() && r.status == DecodeStatus::Ok)
            r.status = DecodeStatus::SinkStopped;
        crc = writer.Crc();
    } else {
        r = Decode(m.method, in, m.uncompressedSize, m_buffers, here, m_budget.Total(), m.flags, decoding.Count());
    }
    m_lastCrc = crc;
    switch (r.status) {
    case DecodeStatus::Ok:
        break;
    case DecodeStatus::SinkStopped:
        return Fail(ReadStatus::SinkStopped, {});
    case DecodeStatus::Unsupported:
        return Fail(ReadStatus::Unsupported, r.message);
    case DecodeStatus::NoMemory:
        return Fail(ReadStatus::NoMemory, r.message);
    case DecodeStatus::Damaged:
    case DecodeStatus::ReadFailed:
        return Fail(ReadStatus::Damaged, r.message);
    }
    if (checkCrc && crc != m.crc)
        return Fail(ReadStatus::Damaged, kCrcError);
    return {};
}

const uint8_t* MemberReader::Prefetched(uint64_t dataOffset, size_t prefetched, size_t skip, size_t& length) const
{
    length = prefetched > skip ? prefetched - skip : 0;
    return length ? m_prefetch.data() + (dataOffset - m_windowAt) + skip : nullptr;
}

// How a member's data is encrypted, once a password opened it: a header before the data
// (read and judged by the password loop), the cipher, and for AES the authentication code
// after the data.
struct MemberReader::Cipher {
    size_t headerSize = 0;
    DecryptStep decrypt;
    // With an authentication code: it sees every encrypted byte, and the code decides
    // whether the password was right before anything else is judged.
    size_t codeSize = 0;
    AuthenticateStep authenticate;
    std::function<CodeVerdict(const uint8_t* stored)> judgeCode;
    bool crcToo = true;  // whether the CRC is checked as well (AE-2 members store none)
};

ReadOutcome MemberReader::ReadHeader(uint64_t dataOffset, size_t prefetched, uint8_t* header, size_t size)
{
    size_t length;
    const uint8_t* pre = Prefetched(dataOffset, prefetched, 0, length);
    FileRangeInput in(m_cd.Fd(), dataOffset, size, pre, length);
    if (!ReadExactly(in, header, size))
        return Fail(ReadStatus::Damaged, in.Error());
    return {};
}

// The one stack every member is read through: raw range -> [decrypt] -> decode (capped at the
// declared size) -> check (CRC, or the authentication code) -> sink.
ReadOutcome MemberReader::ReadStack(const Member& m, uint64_t dataOffset, size_t prefetched, const Cipher* cipher,
                                    MemberSink& sink, bool& keyRejected)
{
    keyRejected = false;
    const size_t head = cipher ? cipher->headerSize : 0;
    const size_t code = cipher ? cipher->codeSize : 0;
    const uint64_t dataSize = m.compressedSize - head - code;
    size_t length;
    const uint8_t* pre = Prefetched(dataOffset, prefetched, head, length);
    FileRangeInput raw(m_cd.Fd(), dataOffset + head, dataSize + code, pre, length);
    // Also with an AES extra field: only the authentication code of encrypted data may stand
    // in for the CRC.
    if (!cipher)
        return DecodeFrom(m, raw, sink, true);
    // Decryption ahead on threads of its own, as many as the call's budget grants.
    const unsigned wanted = DecryptingInput::ThreadsFor(dataSize, static_cast<bool>(cipher->authenticate));
    const ThreadBudget::Grant ahead = Threads(wanted, wanted);
    std::unique_ptr<DecryptingInput> in =
        DecryptingInput::For(raw, dataSize, cipher->decrypt, cipher->authenticate, ahead.Count());
    if (code == 0)
        return DecodeFrom(m, *in, sink, true);
    ReadOutcome r = DecodeFrom(m, *in, sink, false);
    if (r.status == ReadStatus::SinkStopped || r.status == ReadStatus::Unsupported ||
        r.status == ReadStatus::NoMemory)
        return r;
    // Whatever the decoder made of it, the code over every encrypted byte decides
    // whether the password was right.
    if (!in->Drain())
        return Fail(ReadStatus::Damaged, in->Error());
    in.reset();
    uint8_t stored[kAesCodeSize];
    if (code > sizeof stored || !ReadExactly(raw, stored, code))
        return Fail(ReadStatus::Damaged, raw.Error());
    switch (cipher->judgeCode(stored)) {
    case CodeVerdict::Failed:
        return Fail(ReadStatus::Damaged, "its authentication code cannot be computed");
    case CodeVerdict::Differs:
        keyRejected = true;
        return r;
    case CodeVerdict::Matches:
        break;
    }
    // From here on the password is certainly right: what fails now was damaged when the
    // archive was written.
    if (r.status != ReadStatus::Ok)
        return r;
    if (cipher->crcToo && m_lastCrc != m.crc)
        return Fail(ReadStatus::Damaged, kCrcError);
    return r;
}

ReadOutcome MemberReader::ReadZipCrypto(const Member& m, uint64_t dataOffset, size_t prefetched,
                                        const std::vector<std::string>& passwords, MemberSink& sink)
{
    constexpr size_t kHeader = ZipCrypto::kHeaderSize;
    if (m.compressedSize < kHeader)
        return Fail(ReadStatus::Damaged, kHeaderCutShort);
    uint8_t header[kHeader];
    if (ReadOutcome read = ReadHeader(dataOffset, prefetched, header, kHeader); read.status != ReadStatus::Ok)
        return read;
    // With a data descriptor the CRC may not be known when the header is written: the
    // check byte is then the high byte of the DOS time.
    const uint8_t check = static_cast<uint8_t>((m.flags & 0x08) ? m.dosTime >> 8 : m.crc >> 24);
    bool anyOpened = false;
    for (size_t i = 0; i < passwords.size(); ++i) {
        ZipCrypto keys(passwords[i]);
        if (!keys.OpenHeader(header, check))
            continue;
        anyOpened = true;
        Cipher cipher;
        cipher.headerSize = kHeader;
        cipher.decrypt = [&keys](const uint8_t* from, uint8_t* to, size_t n) {
            keys.Decrypt(from, to, n);
            return true;
        };
        bool rejected = false;
        ReadOutcome r = ReadStack(m, dataOffset, prefetched, &cipher, sink, rejected);
        if (r.status == ReadStatus::Ok) {
            r.passwordIndex = static_cast<int>(i);
            return r;
        }
        if (r.status != ReadStatus::Damaged)
            return r;
        // The check byte tells only one wrong password in 256 apart: one that slips through
        // shows up as bad data. Try the next.
        if (!sink.Reset())
            return Fail(ReadStatus::SinkStopped, {});
    }
    return Fail(ReadStatus::NeedPassword,
                anyOpened ? "wrong password, or the data is damaged" : "wrong password");
}

ReadOutcome MemberReader::ReadAes(const Member& m, uint64_t dataOffset, size_t prefetched,
                                  const std::vector<std::string>& passwords, MemberSink& sink)
{
    const size_t keySize = AesKeySize(m.aesStrength);
    if (keySize == 0)
        return Fail(ReadStatus::Unsupported,
                    "its AES key strength (" + std::to_string(m.aesStrength) + ") is unknown");
    const size_t saltSize = AesSaltSize(m.aesStrength);
    const size_t headSize = saltSize + kAesVerifierSize;
    if (m.compressedSize < headSize + kAesCodeSize)
        return Fail(ReadStatus::Damaged, kHeaderCutShort);
    uint8_t head[16 + kAesVerifierSize];
    if (ReadOutcome read = ReadHeader(dataOffset, prefetched, head, headSize); read.status != ReadStatus::Ok)
        return read;
    if (!m_aes) {
        std::string why;
        if (!Ciphers(&why))
            return Fail(ReadStatus::Unsupported, why);
        m_aes = std::make_unique<AesContexts>();
    }
    if (!m_aes->ctr.Made() || !m_aes->mac.Made()) {
        m_aes.reset();  // made afresh for the next member: the memory may be back by then
        return Fail(ReadStatus::NoMemory, kNoMemoryToDecrypt);
    }
    AesContexts& aes = *m_aes;
    Cipher cipher;
    cipher.headerSize = headSize;
    cipher.decrypt = [&aes](const uint8_t* from, uint8_t* to, size_t n) { return aes.ctr.Apply(from, to, n); };
    cipher.codeSize = kAesCodeSize;
    cipher.authenticate = [&aes](const uint8_t* p, size_t n) { return aes.mac.Update(p, n); };
    cipher.judgeCode = [&aes](const uint8_t* stored) {
        uint8_t computed[HmacSha1::kSize];
        if (!aes.mac.Final(computed))
            return CodeVerdict::Failed;
        return AesCodeMatches(computed, stored) ? CodeVerdict::Matches : CodeVerdict::Differs;
    };
    cipher.crcToo = m.aesVersion != 2;
    bool anyMatched = false;
    for (size_t i = 0; i < passwords.size(); ++i) {
        // WinZip AES knows no empty password: an empty answer is a wrong one.
        if (passwords[i].empty())
            continue;
        AesKeys keys;
        if (!DeriveAesKeys(aes.kdf, passwords[i], head, keySize, keys))
            return Fail(ReadStatus::Damaged, "its key cannot be derived (the cipher library failed)");
        const bool verified = Ciphers()->SameSecret(keys.verifier, head + saltSize, kAesVerifierSize) != 0;
        // With a key size of AES's, keying fails only for the memory: not the data's fault,
        // nor the password's.
        const bool keyed =
            !verified || (aes.ctr.Init(keys.encryption, keySize) && aes.mac.Init(keys.authentication, keySize));
        explicit_bzero(&keys, sizeof keys);
        if (!keyed)
            return Fail(ReadStatus::NoMemory, kNoMemoryToDecrypt);
        if (!verified)
            continue;
        anyMatched = true;
        bool rejected = false;
        ReadOutcome r = ReadStack(m, dataOffset, prefetched, &cipher, sink, rejected);
        if (rejected) {
            // A check value that matched by chance, or altered data: ask again.
            if (!sink.Reset())
                return Fail(ReadStatus::SinkStopped, {});
            continue;
        }
        if (r.status == ReadStatus::Ok)
            r.passwordIndex = static_cast<int>(i);
        return r;
    }
    return Fail(ReadStatus::NeedPassword,
                anyMatched ? "wrong password, or the data is damaged or altered (its authentication code does not match)"
                           : "wrong password");
}

ReadOutcome MemberReader::Check(const Member& m)
{
    if (m.flags & 0x40)
        return Fail(ReadStatus::Unsupported, "it uses PKWARE strong encryption, which is not supported");
    if (!IsSupportedMethod(m.method))
        return Fail(ReadStatus::Unsupported, UnsupportedMethodMessage(m.method));
    if (m.IsEncrypted() && m.aesVersion > 2)
        return Fail(ReadStatus::Unsupported,
                    "it uses WinZip AES vendor version " +
                        (m.aesVersion == kAesOtherVersion ? std::string("0 or above 126") : std::to_string(m.aesVersion)) +
                        ", which this engine cannot decrypt (it reads AE-1 and AE-2)");
    if (!m.IsEncrypted() && m.method == MethodStored && m.compressedSize != m.uncompressedSize)
        return Fail(ReadStatus::Damaged, "its stored and declared sizes disagree");
    // Encrypted data is a few bytes longer than the compressed data: still a bound.
    if (const auto [factor, beyond] = MaxExpansion(m.method); factor != 0) {
        if (m.uncompressedSize > beyond && (m.uncompressedSize - beyond) / factor > m.compressedSize + kExpansionSlack)
            return Fail(ReadStatus::Damaged, "it declares more data (" + std::to_string(m.uncompressedSize) +
                                                 " bytes) than its compressed size can hold");
    }
    return {};
}

ReadOutcome MemberReader::Check(const CentralDirectory& cd, const Member& m)
{
    if (ReadOutcome checked = Check(m); checked.status != ReadStatus::Ok)
        return checked;
    // The local header and the data lie before the next member and the directory (Locate
    // checks it exactly once it has read the header), in the same words.
    if (m.compressedSize > cd.FileSize())
        return Fail(ReadStatus::Damaged, "it declares more compressed data (" + std::to_string(m.compressedSize) +
                                             " bytes) than the archive holds");
    if (m.localOffset >= cd.FileSize())
        return Fail(ReadStatus::Damaged, kOutsideTheArchive);
    bool shared = false;
    const uint64_t limit = cd.DataLimit(m, shared);
    if (m.localOffset > limit || m.compressedSize + kLocalSize > limit - m.localOffset)
        return Fail(ReadStatus::Damaged, kRunsIntoOthers);
    return {};
}

bool MemberReader::FitsIntoFile(const Member& m)
{
    return !m.IsEncrypted() && m.method == MethodStored && m.uncompressedSize >= kStoredCopyMinSize;
}

ReadOutcome MemberReader::ReadIntoFile(size_t index, int fd, const CallSignals& signals, int& writeError)
{
    const Member& m = m_cd.Members()[index];
    if (ReadOutcome checked = Check(m); checked.status != ReadStatus::Ok)
        return checked;
    uint64_t dataOffset = 0;
    size_t prefetched = 0;
    if (ReadOutcome located = Locate(m, dataOffset, prefetched); located.status != ReadStatus::Ok)
        return located;
    const ThreadBudget::Grant beside = Threads(1, 1);
    CopyResult r = CopyStored(m_cd.Fd(), dataOffset, m.compressedSize, fd, m.crc, signals, beside.Count() != 0);
    switch (r.status) {
    case CopyStatus::Ok:
        return {};
    case CopyStatus::Damaged:
        return Fail(ReadStatus::Damaged, r.message);
    case CopyStatus::WriteFailed:
        writeError = r.error;
        break;
    case CopyStatus::Stopped:
        break;
    }
    return Fail(ReadStatus::SinkStopped, {});
}

ReadOutcome MemberReader::Read(size_t index, const std::vector<std::string>& passwords,
                               MemberSink& sink)
{
    const Member& m = m_cd.Members()[index];
    ReadOutcome checked = Check(m);
    if (checked.status != ReadStatus::Ok)
        return checked;
    uint64_t dataOffset = 0;
    size_t prefetched = 0;
    ReadOutcome located = Locate(m, dataOffset, prefetched);
    if (located.status != ReadStatus::Ok)
        return located;
    if (!m.IsEncrypted()) {
        bool rejected = false;
        return ReadStack(m, dataOffset, prefetched, nullptr, sink, rejected);
    }
    // The cipher is chosen here; the readers of the two differ only in their password loop.
    if (passwords.empty())
        return Fail(ReadStatus::NeedPassword, {});
    if (m.aesVersion != 0)
        return ReadAes(m, dataOffset, prefetched, passwords, sink);
    return ReadZipCrypto(m, dataOffset, prefetched, passwords, sink);
}

}  // namespace crvx
