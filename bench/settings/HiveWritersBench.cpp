// Several program instances saving into one hive at once, on a machine with every core busy:
// each run starts a CPU burner per core, then WRITERS processes that each add VALUES double
// words to one fresh hive (one open-set-close per value, each its own transaction), and counts
// the writers that failed and the values missing afterwards. Also prints the longest single
// write (its wait for the others included) and the run's wall time; HIVE_WRITERS_VERBOSE=1
// prints each writer's longest write and the value it was. Run from the build folder:
//     bin/hive_writers_bench [--writers 8] [--values 150] [--runs 5] [--burners <cores>]
#include "platform/registry/hives.h"
#include "platform/registry/winreg.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The burners stop at the end of each run, and in any case after this long.
constexpr auto kBurnLimit = std::chrono::seconds(300);

// PREFIX and a number; built by appending (GCC 12 warns falsely about "literal" + string).
std::string Numbered(const std::string& sPrefix, int i)
{
    std::string s = sPrefix;
    s += std::to_string(i);
    return s;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Writer process: adds PREFIX0..PREFIX<N-1> (value i) to HKCU\Shared; prints the longest
// write in milliseconds, and the first failure.
int Write(const char* sPrefix, int n)
{
    double dLongest = 0;
    int iLongest = 0;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        HKEY h = nullptr;
        DWORD disp = 0;
        LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, "Shared", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &h, &disp);
        if (r == ERROR_SUCCESS) {
            const DWORD dw = static_cast<DWORD>(i);
            const std::string sName = Numbered(sPrefix, i);
            r = RegSetValueExA(h, sName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4);
            RegCloseKey(h);
        }
        if (const double d = Ms(Clock::now() - t0); d > dLongest) {
            dLongest = d;
            iLongest = i;
        }
        if (r != ERROR_SUCCESS) {
            std::printf("%.1f failed %s%d %ld\n", dLongest, sPrefix, i, static_cast<long>(r));
            return 1;
        }
    }
    std::printf("%.1f %d\n", dLongest, iLongest);
    return 0;
}

struct Writer {
    pid_t pid = -1;
    int fdOut = -1;
};

Writer StartWriter(const std::string& sSelf, const std::string& sPrefix, int nValues)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string sCount = std::to_string(nValues);
    char* argv[] = {const_cast<char*>(sSelf.c_str()), const_cast<char*>("write"),
                    const_cast<char*>(sPrefix.c_str()), const_cast<char*>(sCount.c_str()), nullptr};
    Writer w;
    if (posix_spawn(&w.pid, sSelf.c_str(), &actions, nullptr, argv, environ) != 0)
        w.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    w.fdOut = fds[0];
    return w;
}

std::string ReadAll(int fd)
{
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return s;
}

// The values of HKCU\Shared that a writer put there and that hold what it wrote.
int CountValues(int nWriters, int nValues)
{
    crvxreg::ResetHives();
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return 0;
    int nFound = 0;
    for (int w = 0; w < nWriters; ++w)
        for (int i = 0; i < nValues; ++i) {
            const std::string sName = Numbered(Numbered("W", w) + "_", i);
            DWORD dw = 0, cb = sizeof dw;
            if (RegQueryValueExA(h, sName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&dw), &cb)
                    == ERROR_SUCCESS
                && dw == static_cast<DWORD>(i))
                ++nFound;
        }
    RegCloseKey(h);
    crvxreg::ResetHives();
    return nFound;
}

int Arg(int argc, char** argv, const char* sName, int iDefault)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], sName) == 0)
            return std::atoi(argv[i + 1]);
    return iDefault;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return Write(argv[2], std::atoi(argv[3]));

    const int nWriters = Arg(argc, argv, "--writers", 8);
    const int nValues = Arg(argc, argv, "--values", 150);
    const int nRuns = Arg(argc, argv, "--runs", 5);
    const int nBurners = Arg(argc, argv, "--burners", static_cast<int>(std::thread::hardware_concurrency()));
    const std::string sSelf = std::filesystem::read_symlink("/proc/self/exe").string();

    std::printf("%d writers x %d values into one fresh hive, %d CPU burners\n", nWriters, nValues, nBurners);
    std::printf("run  writers failed  values missing  longest write ms  wall s\n");
    int nFailedAll = 0, nMissingAll = 0;
    for (int run = 1; run <= nRuns; ++run) {
        char szDir[] = "hive-writers-XXXXXX";
        if (!::mkdtemp(szDir)) {
            std::perror("mkdtemp");
            return 1;
        }
        const std::string sDir = std::filesystem::absolute(szDir).string();
        ::setenv("CRVX_HIVE_DIR", sDir.c_str(), 1);

        std::atomic<bool> bStop{false};
        const auto tBurnEnd = Clock::now() + kBurnLimit;
        std::vector<std::thread> burners;
        for (int i = 0; i < nBurners; ++i)
            burners.emplace_back([&] {
                volatile unsigned long x = 0;
                while (!bStop.load(std::memory_order_relaxed) && Clock::now() < tBurnEnd)
                    for (int k = 0; k < 100000; ++k)
                        x = x + static_cast<unsigned long>(k);
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the load is there first

        const auto t0 = Clock::now();
        std::vector<Writer> writers;
        for (int w = 0; w < nWriters; ++w)
            writers.push_back(StartWriter(sSelf, Numbered("W", w) + "_", nValues));
        int nFailed = 0;
        double dLongest = 0;
        for (Writer& w : writers) {
            if (w.pid < 0) {
                ++nFailed;
                continue;
            }
            const std::string sOut = ReadAll(w.fdOut);
            int status = 0;
            ::waitpid(w.pid, &status, 0);
            dLongest = std::max(dLongest, std::atof(sOut.c_str()));
            if (std::getenv("HIVE_WRITERS_VERBOSE"))
                std::printf("     writer: %s", sOut.c_str());
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++nFailed;
                std::printf("     writer: %s", sOut.c_str());
            }
        }
        const double dWall = Ms(Clock::now() - t0) / 1000;
        bStop = true;
        for (std::thread& t : burners)
            t.join();

        const int nMissing = nWriters * nValues - CountValues(nWriters, nValues);
        std::printf("%3d  %14d  %14d  %16.0f  %6.1f\n", run, nFailed, nMissing, dLongest, dWall);
        std::fflush(stdout);
        nFailedAll += nFailed;
        nMissingAll += nMissing;
        std::filesystem::remove_all(sDir);
    }
    std::printf("all runs: %d writers failed, %d values missing\n", nFailedAll, nMissingAll);
    return nFailedAll == 0 && nMissingAll == 0 ? 0 : 1;
}
