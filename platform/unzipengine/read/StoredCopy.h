// A large stored member copied from the archive into its new file in bounded pieces: inside
// the kernel where it can (copy_file_range), otherwise through one buffer; the CRC is taken
// on a second thread from the archive's bytes while they are copied.
#pragma once

#include <cstdint>
#include <string>

#include "system/CallSignals.h"

namespace crvx {

enum class CopyStatus { Ok, Damaged, WriteFailed, Stopped };

struct CopyResult {
    CopyStatus status = CopyStatus::Ok;
    std::string message;  // why the member is damaged
    int error = 0;        // errno of a write failure
};

// Copies [offset, offset + size) of archiveFd to the start of the empty file outFd and
// checks the copy against crc, with a second thread when `beside` allows one. The bytes
// copied are counted in signals, whose stop ends the copy between pieces.
CopyResult CopyStored(int archiveFd, uint64_t offset, uint64_t size, int outFd, uint32_t crc,
                      const CallSignals& signals, bool beside = true);

}  // namespace crvx
