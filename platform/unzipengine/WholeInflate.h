// Large deflated members decoded in one piece, straight from the archive's pages into the
// new file's pages. A whole-buffer decoder is about twice as fast as a streaming one, and
// mapping both files keeps the engine's own memory small whatever the member's size: the
// pages belong to the page cache.
#pragma once

#include <cstdint>
#include <string>

namespace crvx {

// True when this build has the whole-buffer decoder.
bool HaveWholeInflate();

enum class WholeInflateStatus { Ok, Damaged, WriteFailed };

struct WholeInflateResult {
    WholeInflateStatus status = WholeInflateStatus::Ok;
    std::string message;
    int error = 0;  // errno of a write failure
};

// Decodes the raw deflate data at [dataOffset, dataOffset + compressedSize) of archiveFd
// into the empty file outFd, which must end up exactly uncompressedSize bytes long with
// the given CRC-32.
WholeInflateResult WholeInflate(int archiveFd, uint64_t dataOffset, uint64_t compressedSize,
                                int outFd, uint64_t uncompressedSize, uint32_t crc);

}  // namespace crvx
