#pragma once
// The benchmark workloads and the archives they read, generated once into a cache folder
// (bench/compare decides where; never inside the repository).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace enginebench {

struct Sizes {
    int listMembers;     // members of the listing archive
    int smallFiles;      // files of the small-files archives
    int smallFolders;    // folders they are spread over
    uint64_t bigBytes;   // size of the one large compressible file
    int tinyMembers;     // members of a few bytes, in one folder (start-up cost)
    int folderMembers;   // tiny members with a folder each
    int millionMembers;  // tiny members for the memory figure
};

// Full size: 100,000 members; 20,000 files of 1-16 KiB in 200 folders; 1 GiB; 1,000 tiny
// members; 100,000 tiny members with a folder each; 1,000,000 tiny members.
// Quick (a smoke run): a tenth of the members and files, 64 MiB.
Sizes SizesFor(bool bQuick);

// The password of the encrypted archives.
inline const std::string kPassword = "corvex-bench";

// File names inside the data folder.
inline const std::string kListArchive = "list-members.zip";
inline const std::string kSmallArchive = "small-files.zip";
inline const std::string kSmallZipCrypto = "small-files-zipcrypto.zip";
inline const std::string kSmallAes256 = "small-files-aes256.zip";
inline const std::string kBigArchive = "big-file.zip";
inline const std::string kTinyArchive = "tiny-members.zip";
// One small deflated member: what a call costs before its first member and after its last.
inline const std::string kOneMemberArchive = "one-member.zip";
inline const std::string kFoldersArchive = "many-folders.zip";
inline const std::string kMillionArchive = "million-tiny.zip";
// 1,000,000 small stored members (100,000 in a quick run): listing memory at scale.
inline const std::string kListMillionArchive = "list-million.zip";

// Writes every archive that is missing from folder (each under a temporary name first, so
// an interrupted run leaves no half archive behind). Prints what it makes.
void GenerateMissing(const std::filesystem::path& folder, bool bQuick);

} // namespace enginebench
