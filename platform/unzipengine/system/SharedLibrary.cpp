/*
 * Loads a shared library at run time and looks up its functions by name, keeping the reason for a
 * failure in m_why. Beside it stands a process-wide list of library names to be taken as hidden,
 * which LibraryHidden searches.
 */
#include "system/SharedLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace crvx {

namespace faults {

namespace {

std::atomic<bool> g_anyHidden{false};
std::mutex g_hiddenLock;
std::vector<std::string> g_hidden;

}  // namespace

void HideLibrary(const char* soname)
{
    const std::lock_guard lock(g_hiddenLock);
    g_hidden.emplace_back(soname);
    g_anyHidden.store(true, std::memory_order_relaxed);
}

void RestoreLibraries()
{
    const std::lock_guard lock(g_hiddenLock);
    g_hidden.clear();
    g_anyHidden.store(false, std::memory_order_relaxed);
}

bool LibraryHidden(const char* soname)
{
    // While nothing is hidden, this flag spares callers the lock.
    if (!g_anyHidden.load(std::memory_order_relaxed))
        return false;
    const std::lock_guard lock(g_hiddenLock);
    for (const std::string& s : g_hidden)
        if (s == soname)
            return true;
    return false;
}

}  // namespace faults

bool LibraryBinder::Open()
{
    // RTLD_LOCAL: its symbols serve only the table, never the resolution of anyone else's.
    m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    // Absent returns false, so a failed load also leaves its message in m_why.
    return m_handle || Absent();
}

bool LibraryBinder::Absent()
{
    m_handle = nullptr;
    m_why = std::string(m_what) + " (" + m_soname + ") could not be loaded";
    return false;
}

void* LibraryBinder::Symbol(const char* name)
{
    void* f = m_handle ? dlsym(m_handle, name) : nullptr;
    // The first reason is kept: later missing names, or lookups after a failed load, do not
    // overwrite it.
    if (!f && m_why.empty())
        m_why = std::string(m_what) + " (" + m_soname + ") lacks " + name;
    return f;
}

}  // namespace crvx
