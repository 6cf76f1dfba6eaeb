#include "write/FolderCache.h"

#include <sys/resource.h>

#include <algorithm>

namespace crvx {

namespace {
// Descriptors kept open for folders; beyond this the least recently used one is closed. Where
// the process may open many more files, more are kept (a tree of many folders then walks from
// a folder near each member, not from the top).
constexpr size_t kMinCachedFolders = 512;
constexpr size_t kMaxCachedFolders = 4096;
// Descriptors let go of that wait to be closed elsewhere, only where the limit leaves room
// for them (it allows more than the fewest folders kept); beyond these they are closed here.
constexpr size_t kMaxLetGo = 256;

size_t CachedFoldersAllowed()
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return kMinCachedFolders;
    if (limit.rlim_cur == RLIM_INFINITY)
        return kMaxCachedFolders;
    return std::clamp<size_t>(static_cast<size_t>(limit.rlim_cur / 4), kMinCachedFolders, kMaxCachedFolders);
}
}  // namespace

const FolderCache::Handle* FolderCache::Find(std::string_view sRelative)
{
    auto found = m_folders.find(sRelative);
    if (found == m_folders.end())
        return nullptr;
    Touch(found.value());
    return &found.value().fd;
}

void FolderCache::Touch(OpenFolder& folder)
{
    // Used again: a trial folder joins the others.
    m_recent.splice(m_recent.begin(), folder.trial ? m_trial : m_recent, folder.at);
    folder.trial = false;
}

const FolderCache::Handle& FolderCache::Put(std::string_view sRelative, Handle fd, bool bTrial)
{
    if (auto found = m_folders.find(sRelative); found != m_folders.end()) {
        found.value().fd = std::move(fd);  // the same folder, opened again
        Touch(found.value());
        return found->second.fd;
    }
    return Insert(sRelative, std::move(fd), bTrial);
}

void FolderCache::Keep(std::string_view sRelative, const Handle& fd, bool bTrial)
{
    if (auto found = m_folders.find(sRelative); found != m_folders.end())
        Touch(found.value());
    else
        Insert(sRelative, fd, bTrial);
}

const FolderCache::Handle& FolderCache::Insert(std::string_view sRelative, Handle fd, bool bTrial)
{
    if (m_capacity == 0)
        m_capacity = CachedFoldersAllowed();
    // Room first, so that the new folder stays; trial folders go first.
    while (!m_trial.empty() && (m_trial.size() + (bTrial ? 1 : 0) > m_capacity / 2 || m_folders.size() >= m_capacity))
        LetGo(m_trial);
    while (!m_recent.empty() && m_folders.size() >= m_capacity)
        LetGo(m_recent);
    std::list<std::string>& list = bTrial ? m_trial : m_recent;
    list.emplace_front(sRelative);
    auto added = m_folders.emplace(std::string_view(list.front()), OpenFolder{std::move(fd), list.begin(), bTrial});
    return added.first->second.fd;
}

void FolderCache::LetGo(std::list<std::string>& list)
{
    auto found = m_folders.find(std::string_view(list.back()));
    HandOver(std::move(found.value().fd));
    m_folders.erase(found);
    list.pop_back();
}

void FolderCache::HandOver(Handle fd)
{
    if (!m_handOver || m_capacity <= kMinCachedFolders || m_letGo.size() >= kMaxLetGo)
        return;  // closed here, once the last holder lets go
    if (m_letGo.empty())
        m_letGo.reserve(kLetGoBatch);
    m_letGo.push_back(std::move(fd));
}

void FolderCache::Forget(std::string_view sRelative)
{
    auto found = m_folders.find(sRelative);
    if (found == m_folders.end())
        return;
    auto at = found->second.at;
    const bool trial = found->second.trial;
    m_folders.erase(found);
    (trial ? m_trial : m_recent).erase(at);
}

void FolderCache::Clear()
{
    m_folders.clear();
    m_recent.clear();
    m_trial.clear();
}

}  // namespace crvx
