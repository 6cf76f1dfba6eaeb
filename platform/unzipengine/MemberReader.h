// Reads one member: finds its data, checks that it stays in its own place in the file,
// decrypts it (through libzip) when needed, decodes it and checks its CRC.
//
// One reader per thread: it owns its buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "CentralDirectory.h"
#include "Decoder.h"
#include "MemoryBudget.h"

namespace crvx {

// Where a member's bytes go. Reset drops what was written so far (a retry with another
// password starts again).
class MemberSink {
public:
    virtual ~MemberSink() = default;
    virtual bool Write(const uint8_t* p, size_t n) = 0;
    virtual bool Reset() = 0;
};

enum class ReadStatus { Ok, NeedPassword, Damaged, Unsupported, SinkStopped };

struct ReadOutcome {
    ReadStatus status = ReadStatus::Ok;
    std::string message;    // why it failed; never holds a password
    int passwordIndex = -1; // which of the given passwords opened it
};

class MemberReader {
public:
    // Decoders that need much memory take it from budget first (shared by all readers of a
    // call).
    MemberReader(const CentralDirectory& cd, MemoryBudget& budget);
    ~MemberReader();
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;

    // For an encrypted member the passwords are tried in order; with none that fits the
    // result is NeedPassword.
    ReadOutcome Read(size_t index, const std::vector<std::string>& passwords, MemberSink& sink);

    // Large plain stored members are copied straight into the file fd, which must be
    // empty (see StoredCopy.h). A write failure gives SinkStopped with its errno in
    // writeError; stop ends the copy the same way.
    static bool FitsIntoFile(const Member& m);
    ReadOutcome ReadIntoFile(size_t index, int fd, const std::atomic<bool>& stop, int& writeError);

    // What can be told from the directory alone: unsupported methods, impossible sizes,
    // zip bombs. Read does it too.
    static ReadOutcome Check(const Member& m);

private:
    ReadOutcome Locate(const Member& m, uint64_t& dataOffset, size_t& prefetched);
    ReadOutcome ReadPlain(const Member& m, uint64_t dataOffset, size_t prefetched,
                          MemberSink& sink);
    ReadOutcome ReadEncrypted(const Member& m, uint64_t dataEnd,
                              const std::vector<std::string>& passwords, MemberSink& sink);
    ReadOutcome DecodeFrom(const Member& m, RawInput& in, MemberSink& sink);
    ReadOutcome ConfirmAe2Stored(const Member& m, uint64_t dataEnd, const std::string& password);

    const CentralDirectory& m_cd;
    MemoryBudget& m_budget;
    DecodeBuffers m_buffers;
    std::vector<uint8_t> m_prefetch = std::vector<uint8_t>(64 * 1024);
    uint32_t m_lastCrc = 0;        // of the data DecodeFrom last produced
    bool m_lastComplete = false;   // whether it produced every declared byte
};

}  // namespace crvx
