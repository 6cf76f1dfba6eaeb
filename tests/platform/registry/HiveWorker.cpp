// A second process for the hive tests; it works on the hives that CRVX_HIVE_DIR names.
//   save-loop      saves whole values into HKCU\Loop until it is killed; prints "ready" once
//                  it has saved a few
//   add PREFIX N   adds the double words PREFIX0..PREFIX<N-1> (value i) to HKCU\Shared, one
//                  open-set-close per value; prints "done"
//   batch-hold     saves HKCU\Before\v, then inside a batch 20 values into HKCU\Batch;
//                  prints "ready" and waits, batch still open, until it is killed
//   lock MS        holds an exclusive lock on the user hive's file, as another program's
//                  write does; prints "ready", lets go after MS milliseconds (0: only when
//                  killed) and prints "done"
#include "platform/registry/hives.h"
#include "platform/registry/winreg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr size_t kLoopValueLength = 3000;

bool SetInKey(const char* sKey, const std::string& sName, DWORD dwType, const void* pData, DWORD cb)
{
    HKEY h = nullptr;
    DWORD disp = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, sKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &h, &disp) != ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExA(h, sName.c_str(), 0, dwType, static_cast<const BYTE*>(pData), cb);
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

int SaveLoop()
{
    for (unsigned long i = 0;; ++i) {
        // Each value is one letter repeated: a torn write would show as a mix or a short value.
        const std::string sData(kLoopValueLength, static_cast<char>('a' + i % 26));
        const std::string sName = "V" + std::to_string(i % 8);
        if (!SetInKey("Loop", sName, REG_SZ, sData.c_str(), static_cast<DWORD>(sData.size() + 1))) {
            std::fprintf(stderr, "save %lu failed\n", i);
            return 1;
        }
        if (i == 20) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

int Add(const char* sPrefix, int n)
{
    for (int i = 0; i < n; ++i) {
        const DWORD dw = static_cast<DWORD>(i);
        if (!SetInKey("Shared", sPrefix + std::to_string(i), REG_DWORD, &dw, sizeof dw)) {
            std::fprintf(stderr, "add %s%d failed\n", sPrefix, i);
            return 1;
        }
    }
    std::puts("done");
    return 0;
}

int BatchHold()
{
    const DWORD dw = 1;
    if (!SetInKey("Before", "v", REG_DWORD, &dw, sizeof dw))
        return 1;
    if (crvxreg::BeginHiveBatch(HKEY_CURRENT_USER) != ERROR_SUCCESS)
        return 1;
    for (DWORD i = 0; i < 20; ++i)
        if (!SetInKey("Batch", "V" + std::to_string(i), REG_DWORD, &i, sizeof i))
            return 1;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int Lock(int iMs)
{
    const char* sDir = std::getenv("CRVX_HIVE_DIR");
    if (!sDir)
        return 2;
    const std::string sFile = std::string(sDir) + "/user.hive";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(sFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "lock: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    if (iMs == 0)
        for (;;)
            ::pause();
    ::usleep(static_cast<useconds_t>(iMs) * 1000);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::puts("done");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "save-loop") == 0)
        return SaveLoop();
    if (argc == 2 && std::strcmp(argv[1], "batch-hold") == 0)
        return BatchHold();
    if (argc == 4 && std::strcmp(argv[1], "add") == 0)
        return Add(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0)
        return Lock(std::atoi(argv[2]));
    std::fputs("usage: crvx_hive_worker save-loop | batch-hold | add PREFIX N | lock MS\n", stderr);
    return 2;
}
