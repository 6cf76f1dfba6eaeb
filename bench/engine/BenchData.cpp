#include "bench/engine/BenchData.h"

#include "tests/support/ArchiveBuilder.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace enginebench {

namespace {

namespace fs = std::filesystem;

// Text-like content that deflate shrinks to roughly a third, as source files and documents
// do: words drawn from a small vocabulary, in lines.
class TextSource {
public:
    explicit TextSource(uint32_t seed) : m_random(seed) {}
    std::string Make(size_t size)
    {
        static const char* const kWords[] = {
            "archive", "member", "folder", "return", "value", "const", "static", "engine",
            "buffer", "stream", "window", "result", "option", "unsigned", "index", "length",
            "callback", "message", "password", "extract", "listing", "compressed", "offset",
            "the", "of", "and", "to", "in", "is", "for", "with", "on", "42", "1024", "0x7f"};
        constexpr size_t kCount = sizeof kWords / sizeof kWords[0];
        std::string s;
        s.reserve(size + 16);
        size_t line = 0;
        while (s.size() < size) {
            const char* w = kWords[m_random() % kCount];
            s += w;
            line += std::char_traits<char>::length(w) + 1;
            if (line > 60 + m_random() % 20) {
                s += '\n';
                line = 0;
            } else {
                s += ' ';
            }
        }
        s.resize(size);
        return s;
    }
    uint32_t Next() { return m_random(); }

private:
    std::minstd_rand m_random;
};

void WriteArchive(const fs::path& folder, const std::string& name, const testzip::Archive& zip)
{
    const fs::path target = folder / name;
    const fs::path temporary = folder / (name + ".part");
    std::printf("  writing %s (%zu members)\n", target.c_str(), zip.members.size());
    std::fflush(stdout);
    zip.WriteTo(temporary);
    fs::rename(temporary, target);
}

bool Missing(const fs::path& folder, const std::string& name)
{
    return !fs::exists(folder / name);
}

void Put(std::string& s, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// The million-member archive is written straight out, record by record: building it as
// one Archive would take gigabytes. Stored members of a few bytes, in 1,000 folders, with
// ZIP64 end records (the count does not fit 16 bits).
void WriteManyMembers(const fs::path& folder, const std::string& file, int count)
{
    const fs::path target = folder / file;
    const fs::path temporary = folder / (file + ".part");
    std::printf("  writing %s (%d members)\n", target.c_str(), count);
    std::fflush(stdout);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::string central, local;
    uint64_t offset = 0;
    char name[96];
    for (int i = 0; i < count; ++i) {
        const int n = std::snprintf(name, sizeof name, "tree/module%03d/source_file_%07d.txt", i % 1000, i);
        const std::string data = "member " + std::to_string(i) + "\n";
        const uint32_t crc = testzip::Crc32(data);
        local.clear();
        Put(local, 0x04034b50, 4);
        Put(local, 10, 2);         // version needed
        Put(local, 0, 2);          // flags
        Put(local, 0, 2);          // stored
        Put(local, 0x6000, 2);     // 12:00
        Put(local, 0x5a8f, 2);     // 2025-04-15
        Put(local, crc, 4);
        Put(local, data.size(), 4);
        Put(local, data.size(), 4);
        Put(local, n, 2);
        Put(local, 0, 2);
        local.append(name, n);
        local += data;
        out.write(local.data(), static_cast<std::streamsize>(local.size()));
        Put(central, 0x02014b50, 4);
        Put(central, 0x031e, 2);   // made on Unix
        Put(central, 10, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0x6000, 2);
        Put(central, 0x5a8f, 2);
        Put(central, crc, 4);
        Put(central, data.size(), 4);
        Put(central, data.size(), 4);
        Put(central, n, 2);
        Put(central, 0, 2);        // extra
        Put(central, 0, 2);        // comment
        Put(central, 0, 2);        // disk
        Put(central, 0, 2);        // internal attributes
        Put(central, uint64_t{0100644} << 16, 4);
        Put(central, offset, 4);   // stays below 4 GiB
        central.append(name, n);
        offset += local.size();
    }
    out.write(central.data(), static_cast<std::streamsize>(central.size()));
    std::string end;
    const uint64_t end64At = offset + central.size();
    Put(end, 0x06064b50, 4);
    Put(end, 44, 8);
    Put(end, 45, 2);
    Put(end, 45, 2);
    Put(end, 0, 4);
    Put(end, 0, 4);
    Put(end, count, 8);
    Put(end, count, 8);
    Put(end, central.size(), 8);
    Put(end, offset, 8);
    Put(end, 0x07064b50, 4);
    Put(end, 0, 4);
    Put(end, end64At, 8);
    Put(end, 1, 4);
    Put(end, 0x06054b50, 4);
    Put(end, 0, 4);
    Put(end, 0xFFFF, 2);
    Put(end, 0xFFFF, 2);
    Put(end, 0xFFFFFFFF, 4);
    Put(end, 0xFFFFFFFF, 4);
    Put(end, 0, 2);
    out.write(end.data(), static_cast<std::streamsize>(end.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + temporary.string());
    fs::rename(temporary, target);
}

} // namespace

Sizes SizesFor(bool bQuick)
{
    if (bQuick)
        return {10000, 2000, 20, 64ull << 20, 100, 10000, 100000};
    return {100000, 20000, 200, 1ull << 30, 1000, 100000, 1000000};
}

void GenerateMissing(const fs::path& folder, bool bQuick)
{
    const Sizes sizes = SizesFor(bQuick);
    fs::create_directories(folder);

    if (Missing(folder, kListArchive)) {
        // Small members in 1,000 folders, as a source tree looks; the listing reads only
        // the central directory, so content hardly matters.
        TextSource text(1);
        testzip::Archive zip;
        char name[96];
        for (int i = 0; i < sizes.listMembers; ++i) {
            std::snprintf(name, sizeof name, "tree/module%03d/source_file_%06d.txt",
                          i % 1000, i);
            zip.Add(testzip::File(name, text.Make(40 + text.Next() % 200))
                        .With(testzip::Method::Deflate, 6));
        }
        WriteArchive(folder, kListArchive, zip);
    }

    const bool anySmall = Missing(folder, kSmallArchive) ||
                          Missing(folder, kSmallZipCrypto) || Missing(folder, kSmallAes256);
    if (anySmall) {
        TextSource text(2);
        testzip::Archive plain;
        char name[96];
        for (int i = 0; i < sizes.smallFiles; ++i) {
            std::snprintf(name, sizeof name, "files/folder%03d/file_%05d.txt",
                          i % sizes.smallFolders, i);
            const size_t size = 1024 + text.Next() % (15 * 1024 + 1);
            plain.Add(testzip::File(name, text.Make(size)).With(testzip::Method::Deflate, 6));
        }
        if (Missing(folder, kSmallArchive))
            WriteArchive(folder, kSmallArchive, plain);
        for (auto [crypto, file] : {std::pair{testzip::Crypto::ZipCrypto, kSmallZipCrypto},
                                    std::pair{testzip::Crypto::Aes256, kSmallAes256}}) {
            if (!Missing(folder, file))
                continue;
            testzip::Archive encrypted = plain;
            for (testzip::Member& m : encrypted.members)
                m.Encrypt(crypto, kPassword);
            WriteArchive(folder, file, encrypted);
        }
    }

    // Tiny stored members: what costs is the work per member, not the data.
    auto tiny = [&](const std::string& file, int count, const char* format, int folders) {
        if (!Missing(folder, file))
            return;
        testzip::Archive zip;
        char name[96];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, format, folders ? i % folders : i, i);
            zip.Add(testzip::File(name, std::to_string(i) + "\n").With(testzip::Method::Stored));
        }
        WriteArchive(folder, file, zip);
    };
    tiny(kTinyArchive, sizes.tinyMembers, "tiny/%d/member_%05d.txt", 1);
    if (Missing(folder, kOneMemberArchive)) {
        TextSource text(4);
        testzip::Archive zip;
        zip.Add(testzip::File("readme.txt", text.Make(2000)).With(testzip::Method::Deflate, 6));
        WriteArchive(folder, kOneMemberArchive, zip);
    }
    tiny(kFoldersArchive, sizes.folderMembers, "tree/%03d/folder_%06d/file.txt", 500);
    tiny(kMillionArchive, sizes.millionMembers, "many/%03d/member_%07d.txt", 1000);
    if (Missing(folder, kListMillionArchive))
        WriteManyMembers(folder, kListMillionArchive, bQuick ? 100000 : 1000000);

    if (Missing(folder, kBigArchive)) {
        TextSource text(3);
        testzip::Archive zip;
        zip.Add(testzip::File("big/large-file.txt", text.Make(sizes.bigBytes))
                    .With(testzip::Method::Deflate, 6));
        WriteArchive(folder, kBigArchive, zip);
    }
}

} // namespace enginebench
