#include "platform/registry/HiveSet.h"

#include "platform/registry/FileAccess.h"
#include "platform/registry/hives.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace crvxreg {

namespace {

constexpr const char* kUserHiveFile = "user.hive";
constexpr const char* kMachineHiveFile = "machine.hive";
constexpr const char* kMachineHiveFolder = "/var/lib/corvex";

struct State {
    std::unique_ptr<Hive> pUser, pMachine;
    std::unordered_map<uintptr_t, OpenKey> handles;
    // Handles stay small positive numbers, so a 32-bit copy of one still names the key.
    uintptr_t nextHandle = 0x1000;
};

State& TheState()
{
    static State state;
    return state;
}

std::string EnvDir(const char* sName)
{
    const char* s = std::getenv(sName);
    return s && *s ? std::string(s) : std::string();
}

std::string HiveFolder(bool bMachine)
{
    if (std::string s = EnvDir("CRVX_HIVE_DIR"); !s.empty())
        return s;
    if (bMachine)
        return kMachineHiveFolder;
    std::string sConfig = EnvDir("XDG_CONFIG_HOME");
    if (sConfig.empty() || sConfig[0] != '/') {
        std::string sHome = EnvDir("HOME");
        if (sHome.empty())
            if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir)
                sHome = pw->pw_dir;
        sConfig = sHome + "/.config";
    }
    return sConfig + "/corvex";
}

std::string Parent(const std::string& sPath)
{
    const size_t slash = sPath.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : sPath.substr(0, slash);
}

// Makes the folder and any missing parents, each only where its parent may be written.
void MakeFolder(const std::string& sFolder, mode_t mode)
{
    if (PathExists(sFolder) || sFolder == "/")
        return;
    const std::string sParent = Parent(sFolder);
    MakeFolder(sParent, mode);
    if (MayWriteFolder(sParent))
        ::mkdir(sFolder.c_str(), mode);
}

std::string HiveFile(bool bMachine)
{
    return HiveFolder(bMachine) + "/" + (bMachine ? kMachineHiveFile : kUserHiveFile);
}

LONG OpenHive(std::unique_ptr<Hive>& pHive, bool bMachine)
{
    if (pHive)
        return ERROR_SUCCESS;
    const std::string sFolder = HiveFolder(bMachine);
    MakeFolder(sFolder, bMachine ? 0755 : 0700);
    const std::string sFile = HiveFile(bMachine);
    // A link or special file in the hive's place does not count: it is set aside when the
    // folder may be written.
    const bool bWritable = MayWriteFolder(sFolder)
                           && (!IsRegularFile(sFile) || MayWriteFile(sFile));
    LONG lError = ERROR_SUCCESS;
    pHive = Hive::Open(sFile, bWritable, lError);
    return pHive ? ERROR_SUCCESS : lError;
}

std::unique_ptr<Hive>& HiveOf(State& st, HKEY hRoot)
{
    return hRoot == HKEY_CURRENT_USER ? st.pUser : st.pMachine;
}

} // namespace

std::mutex& RegistryLock()
{
    static std::mutex m;
    return m;
}

bool IsPredefined(HKEY hKey)
{
    return hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE;
}

LONG ResolveHandle(HKEY hKey, OpenKey& key)
{
    State& st = TheState();
    if (!IsPredefined(hKey)) {
        const auto it = st.handles.find(reinterpret_cast<uintptr_t>(hKey));
        if (it == st.handles.end())
            return ERROR_INVALID_HANDLE;
        key = it->second;
        return ERROR_SUCCESS;
    }
    const bool bMachine = hKey != HKEY_CURRENT_USER;
    std::unique_ptr<Hive>& pOpen = HiveOf(st, hKey);
    if (const LONG r = OpenHive(pOpen, bMachine); r != ERROR_SUCCESS)
        return r;
    Hive* pHive = pOpen.get();
    key = OpenKey{pHive, Hive::Root, KEY_ALL_ACCESS};
    if (hKey != HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    const KeyPath classes{"SOFTWARE", "Classes"};
    const LONG r = pHive->FindKey(Hive::Root, classes, key.id);
    if (r != ERROR_FILE_NOT_FOUND || !pHive->Writable())
        return r;
    bool bCreated = false;
    return pHive->CreateKey(Hive::Root, classes, std::string(), key.id, bCreated);
}

HKEY NewHandle(const OpenKey& key)
{
    State& st = TheState();
    const uintptr_t h = st.nextHandle;
    st.nextHandle += 4;
    st.handles.emplace(h, key);
    return reinterpret_cast<HKEY>(h);
}

LONG CloseHandle(HKEY hKey)
{
    if (IsPredefined(hKey))
        return ERROR_SUCCESS;
    return TheState().handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS
                                                                         : ERROR_INVALID_HANDLE;
}

void ResetHives()
{
    const std::lock_guard<std::mutex> lock(RegistryLock());
    State& st = TheState();
    st.handles.clear();
    st.pUser.reset();
    st.pMachine.reset();
}

LONG BeginHiveBatch(HKEY hRoot)
{
    if (!IsPredefined(hRoot))
        return ERROR_INVALID_HANDLE;
    const std::lock_guard<std::mutex> lock(RegistryLock());
    std::unique_ptr<Hive>& pHive = HiveOf(TheState(), hRoot);
    const LONG r = OpenHive(pHive, hRoot != HKEY_CURRENT_USER);
    return r == ERROR_SUCCESS ? pHive->BeginBatch() : r;
}

LONG EndHiveBatch(HKEY hRoot)
{
    if (!IsPredefined(hRoot))
        return ERROR_INVALID_HANDLE;
    const std::lock_guard<std::mutex> lock(RegistryLock());
    // A hive dropped by ResetHives took its open batch with it.
    std::unique_ptr<Hive>& pHive = HiveOf(TheState(), hRoot);
    return pHive ? pHive->EndBatch() : ERROR_INVALID_PARAMETER;
}

void SetHiveBusyLimit(std::chrono::milliseconds limit)
{
    SetBusyLimit(limit);
}

std::string HiveFilePath(HKEY hRoot)
{
    if (hRoot == HKEY_CURRENT_USER)
        return HiveFile(false);
    if (hRoot == HKEY_LOCAL_MACHINE || hRoot == HKEY_CLASSES_ROOT)
        return HiveFile(true);
    return std::string();
}

} // namespace crvxreg
