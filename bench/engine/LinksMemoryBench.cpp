// links_memory_bench: peak resident memory of extracting many link members against testing
// the same archive, so that what the links kept for the end of a call cost shows apart from
// everything else a call holds.
//
//   links_memory_bench [COUNT ...]   (default: 100000 200000)
//
// For each count it writes an archive of that many links with 4 KiB targets (into
// $TMPDIR), runs engine_driver (beside this program) once to test it and once to extract it,
// each in a process of its own, and prints their peaks (getrusage ru_maxrss) and the
// difference, also per 100,000 links.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ArchiveBuilder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A target that stays inside (it leads nowhere) and fills 4 KiB, in parts the file system
// takes.
std::string LongTarget()
{
    std::string t = "nowhere";
    while (t.size() + 201 < 4095)
        t += "/" + std::string(200, 'x');
    return t;
}

testzip::Precompressed Deflated(const std::string& data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return {out, data.size(), testzip::Crc32(data)};
}

// Peak resident KiB of one engine_driver run, or -1.
long PeakOf(const std::vector<std::string>& args, int& result)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<unsigned long> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::strtoul(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {100000, 200000};
    const std::string driver = (fs::canonical("/proc/self/exe").parent_path() / "engine_driver").string();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/links-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = pattern;
    const testzip::Precompressed target = Deflated(LongTarget());
    std::printf("links  archive_bytes  test_peak_kib  extract_peak_kib  extra_kib  extra_kib_per_100k  results\n");
    for (unsigned long count : counts) {
        const fs::path archive = work / ("links-" + std::to_string(count) + ".zip");
        // Written by a child: the peaks of the processes this one starts begin at its own.
        const pid_t writer = fork();
        if (writer == 0) {
            testzip::Archive zip;
            for (unsigned long i = 0; i < count; ++i) {
                testzip::Member m = testzip::Symlink("links/l" + std::to_string(i), "");
                m.method = testzip::Method::Deflate;
                m.precompressed = target;
                zip.Add(std::move(m));
            }
            zip.WriteTo(archive);
            _exit(0);
        }
        int written = 1;
        waitpid(writer, &written, 0);
        if (writer < 0 || written != 0) {
            std::fprintf(stderr, "cannot write %s\n", archive.c_str());
            return 1;
        }
        const fs::path out = work / "out";
        fs::remove_all(out);
        int tested = 0, extracted = 0;
        const long testPeak = PeakOf({driver, "test", archive.string()}, tested);
        const long extractPeak = PeakOf({driver, "extract", archive.string(), out.string()}, extracted);
        const long extra = extractPeak - testPeak;
        std::printf("%lu  %llu  %ld  %ld  %ld  %.0f  test=%d extract=%d\n", count,
                    static_cast<unsigned long long>(fs::file_size(archive)), testPeak, extractPeak, extra,
                    extra * 100000.0 / static_cast<double>(count), tested, extracted);
        std::fflush(stdout);
        fs::remove_all(out);
        fs::remove(archive);
    }
    fs::remove_all(work);
    return 0;
}
