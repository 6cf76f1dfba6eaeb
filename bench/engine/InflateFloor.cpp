// inflate_floor: the first member of an archive inflated in memory by libdeflate alone, the
// compressed data read whole first: the floor bench/compare sets the engine's one large
// deflated member against (no reading in pieces, no CRC, no file).
//
//   build/bin/inflate_floor <archive>    prints "seconds=<inflate time>"
#include "directory/CentralDirectory.h"

#include <libdeflate.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: inflate_floor <archive>\n");
        return 64;
    }
    crvx::CentralDirectory cd;
    if (!cd.Open(argv[1]) || cd.Members().empty() || cd.Members()[0].method != 8) {
        std::fprintf(stderr, "inflate_floor: %s has no deflated first member\n", argv[1]);
        return 1;
    }
    const crvx::Member& m = cd.Members()[0];
    uint8_t local[30];
    if (pread(cd.Fd(), local, sizeof local, static_cast<off_t>(m.localOffset)) != sizeof local)
        return 1;
    const uint64_t data = m.localOffset + 30 + (local[26] | local[27] << 8) + (local[28] | local[29] << 8);
    std::vector<uint8_t> in(m.compressedSize);
    for (uint64_t done = 0; done < in.size();) {
        const ssize_t got = pread(cd.Fd(), in.data() + done, in.size() - done, static_cast<off_t>(data + done));
        if (got <= 0)
            return 1;
        done += static_cast<uint64_t>(got);
    }
    std::unique_ptr<uint8_t[]> out(new uint8_t[m.uncompressedSize]);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    const auto start = std::chrono::steady_clock::now();
    size_t produced = 0;
    const libdeflate_result r =
        libdeflate_deflate_decompress(d, in.data(), in.size(), out.get(), m.uncompressedSize, &produced);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    libdeflate_free_decompressor(d);
    if (r != LIBDEFLATE_SUCCESS || produced != m.uncompressedSize) {
        std::fprintf(stderr, "inflate_floor: libdeflate failed\n");
        return 1;
    }
    std::printf("seconds=%.3f\n", seconds);
    return 0;
}
