#include "tests/platform/unzipengine/CodecFixtures.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "directory/CentralDirectory.h"

namespace codectest {

namespace fs = std::filesystem;

std::string Text(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"the", "engine", "reads", "every", "member", "of", "an",
                                         "archive", "and", "checks", "its", "CRC", "before", "it",
                                         "names", "file", "{", "}", "return", "int", "0;", "data"};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(size + 16);
    while (s.size() < size) {
        s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        s += rng() % 9 == 0 ? '\n' : ' ';
        if (rng() % 50 == 0)
            s += std::to_string(rng() % 100000);
    }
    s.resize(size);
    return s;
}

std::string Repetitive(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string block(40 * 1024, '\0');
    for (char& c : block)
        c = static_cast<char>(rng());
    std::string s;
    s.reserve(size + 70000);
    while (s.size() < size) {
        switch (rng() % 3) {
        case 0: s.append(1 + rng() % 70000, static_cast<char>(rng())); break;
        case 1:
            for (unsigned n = 1 + rng() % 300; n > 0; --n)
                s += static_cast<char>(rng());
            break;
        default: s += block; break;
        }
    }
    s.resize(size);
    return s;
}

std::string Mixed(size_t size, uint32_t seed)
{
    std::string s;
    for (uint32_t i = 0; s.size() < size; ++i)
        s += i % 2 ? Noise(150 * 1000, seed + i) : Text(50 * 1000, seed + i);
    s.resize(size);
    return s;
}

std::optional<RawMember> FirstMember(const fs::path& archive)
{
    crvx::CentralDirectory cd;
    if (!cd.Open(archive.string()) || cd.Members().empty())
        return std::nullopt;
    const crvx::Member& m = cd.Members()[0];
    std::ifstream f(archive, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (m.localOffset + 30 > bytes.size())
        return std::nullopt;
    auto get16 = [&](uint64_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(bytes[at])) |
               (static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 1])) << 8);
    };
    uint64_t start = m.localOffset + 30 + get16(m.localOffset + 26) + get16(m.localOffset + 28);
    if (start + m.compressedSize > bytes.size())
        return std::nullopt;
    return RawMember{m.method, m.flags, m.uncompressedSize, m.crc, bytes.substr(start, m.compressedSize)};
}

std::string SevenZip()
{
    for (const char* name : {"7zz", "7z"}) {
        std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return name;
    }
    return {};
}

bool SevenZipArchive(const fs::path& archive, const std::string& content, const std::string& method)
{
    fs::path folder = archive.parent_path() / (archive.stem().string() + "-in");
    fs::create_directories(folder);
    {
        std::ofstream f(folder / "data.bin", std::ios::binary);
        f.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    fs::remove(archive);
    std::ostringstream cmd;
    cmd << SevenZip() << " a -tzip -mm=" << method << " '" << archive.string() << "' '"
        << (folder / "data.bin").string() << "' >/dev/null 2>&1";
    return std::system(cmd.str().c_str()) == 0 && fs::exists(archive);
}

fs::path CorpusDir()
{
    const char* env = std::getenv("CORVEX_CORPUS_DIR");
    if (!env || !*env || !fs::is_directory(env))
        return {};
    return env;
}

uint32_t Crc32(const std::string& data)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

}  // namespace codectest
