#pragma once
// Fixtures of the codec tests: sample data with the features each decoder must handle,
// members written by 7-Zip, and the raw data of a member as stored in an archive.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/ArchiveBuilder.h"

namespace codectest {

// Deterministic sample data.
std::string Text(size_t size, uint32_t seed);  // words and lines, like source text
// Runs of one byte, short random pieces and repeats of a 40 KiB block: distances beyond
// deflate's 32 KiB and matches beyond its 258 bytes.
std::string Repetitive(size_t size, uint32_t seed);
using testzip::Noise;  // bytes of every value
// Text with stretches of noise in it (compressors store those parts).
std::string Mixed(size_t size, uint32_t seed);

// One member as stored: its method, flags, sizes, CRC and compressed bytes.
struct RawMember {
    uint16_t method = 0;
    uint16_t flags = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
    std::string data;
};

// The first member of an archive file; nullopt when it cannot be read.
std::optional<RawMember> FirstMember(const std::filesystem::path& archive);

// 7-Zip's command (7zz or 7z), empty when none is installed.
std::string SevenZip();

// Writes content as member "data.bin" of a ZIP made by 7-Zip with -mm=<method>; false when
// 7-Zip failed.
bool SevenZipArchive(const std::filesystem::path& archive, const std::string& content,
                     const std::string& method);

// The shared corpus folder (CORVEX_CORPUS_DIR), empty when not set or absent.
std::filesystem::path CorpusDir();

uint32_t Crc32(const std::string& data);

}  // namespace codectest
