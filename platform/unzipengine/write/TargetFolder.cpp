#include "write/TargetFolder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace crvx {

namespace {
// On the way to a folder, those this shallow are kept open, and deeper ones at every
// kCheckpointDepth-th level only: a deep path costs a few entries, not one per level, and
// a later walk into a neighbour starts at most that many levels above it.
constexpr size_t kShallowDepth = 8;
constexpr size_t kCheckpointDepth = 32;

bool KeptOpen(size_t depth) { return depth <= kShallowDepth || depth % kCheckpointDepth == 0; }
}  // namespace

TargetFolder::~TargetFolder() = default;

bool TargetFolder::Open(const std::string& sFolder, std::string& sWhy)
{
    m_path = sFolder.empty() ? std::string(".") : sFolder;
    // The folder itself is the caller's choice and is reached the ordinary way.
    for (size_t i = 1; i <= m_path.size(); ++i) {
        if (i == m_path.size() || m_path[i] == '/') {
            std::string prefix = m_path.substr(0, i);
            const bool made = mkdir(prefix.c_str(), 0777) == 0;
            if (!made && errno != EEXIST && errno != EISDIR) {
                sWhy = "cannot create the folder " + prefix + ": " + std::strerror(errno);
                return false;
            }
            m_rootCreated = made;
        }
    }
    m_root = std::make_shared<const UniqueFd>(open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (m_root->Get() < 0) {
        sWhy = "cannot open the folder " + m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string TargetFolder::FullPath(std::string_view sRelative) const
{
    std::string s = m_path;
    if (!s.empty() && s.back() != '/')
        s.push_back('/');
    s.append(sRelative);
    return s;
}

bool TargetFolder::CreatedByThisCall(std::string_view sRelative) const
{
    // The folder, its parent or the extract folder: enough where walks just made the way,
    // and a deep path costs no more than two looks.
    if (m_rootCreated || Made(sRelative))
        return true;
    size_t slash = sRelative.rfind('/');
    return slash != std::string_view::npos && Made(sRelative.substr(0, slash));
}

std::string TargetFolder::WhyNot(std::string_view sPrefix, int error, int mkdirError) const
{
    if (mkdirError)
        return "cannot create the folder " + FullPath(sPrefix) + ": " + std::strerror(mkdirError);
    if (error == ELOOP || error == ENOTDIR)
        return FullPath(sPrefix) + " is a link or a file, not a folder";
    if (error == ENOENT)
        return FullPath(sPrefix) + " does not exist";
    return "cannot open the folder " + FullPath(sPrefix) + ": " + std::strerror(error);
}

namespace {

// One step of a walk: the folder `name` in parent, made first when bCreate, never through
// a link. In a folder this call made the part is most likely missing, so it is made before
// it is opened (one system call fewer). -1 with errno; bMade says whether it was created.
int OpenPart(int parent, const char* name, bool bCreate, bool bParentMade, bool& bMade, int& mkdirError)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    bMade = false;
    mkdirError = 0;
    if (!(bCreate && bParentMade)) {
        int fd = openat(parent, name, kFlags);
        if (fd >= 0 || errno != ENOENT || !bCreate)
            return fd;
    }
    if (mkdirat(parent, name, 0777) == 0)
        bMade = true;
    else if (errno != EEXIST) {
        mkdirError = errno;
        return -1;
    }
    return openat(parent, name, kFlags);
}

}  // namespace

int TargetFolder::Folder(std::string_view sRelative, bool bCreate, std::string& sWhy)
{
    const Handle* handle = Walk(sRelative, bCreate, sWhy);
    return handle ? (*handle)->Get() : -1;
}

std::shared_ptr<const UniqueFd> TargetFolder::FolderHandle(std::string_view sRelative, bool bCreate,
                                                           std::string& sWhy)
{
    const Handle* handle = Walk(sRelative, bCreate, sWhy);
    return handle ? *handle : nullptr;
}

TargetFolder::WalkStart TargetFolder::Start(std::string_view sRelative)
{
    WalkStart start{m_root, 0, m_rootCreated};
    if (sRelative.empty())
        return start;
    if (const Handle* cached = m_cache.Find(sRelative))
        return {*cached, sRelative.size(), Made(sRelative)};
    // Only the parent and the levels that are kept open can be open.
    const size_t depth = 1 + static_cast<size_t>(std::count(sRelative.begin(), sRelative.end(), '/'));
    size_t partDepth = depth - 1;  // of the prefix ending at the slash looked at
    for (size_t slash = sRelative.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = sRelative.rfind('/', slash - 1), --partDepth) {
        if (partDepth != depth - 1 && !KeptOpen(partDepth))
            continue;
        if (const Handle* cached = m_cache.Find(sRelative.substr(0, slash)))
            return {*cached, slash + 1, Made(sRelative.substr(0, slash))};
    }
    return start;
}

std::shared_ptr<const UniqueFd> TargetFolder::WalkFrom(const WalkStart& start, std::string_view sRelative,
                                                       MadeEnds& made, Passed& passed, std::string& sWhy) const
{
    if (start.restAt >= sRelative.size())
        return start.from;
    UniqueFd walking;
    int parent = start.from->Get();
    bool parentMade = start.fromMade;
    size_t partDepth = static_cast<size_t>(std::count(sRelative.begin(), sRelative.begin() + start.restAt, '/'));
    for (size_t at = start.restAt;;) {
        ++partDepth;
        size_t end = sRelative.find('/', at);
        if (end == std::string_view::npos)
            end = sRelative.size();
        const std::string_view prefix = sRelative.substr(0, end);
        const std::string name(sRelative.substr(at, end - at));
        bool bMade = false;
        int mkdirError = 0;
        int fd = OpenPart(parent, name.c_str(), true, parentMade, bMade, mkdirError);
        if (bMade)
            made.push_back(static_cast<uint32_t>(end));
        if (fd < 0) {
            sWhy = WhyNot(prefix, errno, mkdirError);
            return nullptr;
        }
        parent = fd;
        parentMade = bMade;
        if (end == sRelative.size()) {
            walking.Reset();
            return std::make_shared<const UniqueFd>(fd);
        }
        if (KeptOpen(partDepth)) {
            walking.Reset();
            passed.emplace_back(std::string(prefix), std::make_shared<const UniqueFd>(fd));
        } else {
            walking.Reset(fd);
        }
        at = end + 1;
    }
}

void TargetFolder::Adopt(std::string_view sRelative, const std::shared_ptr<const UniqueFd>& folder, const MadeEnds& made,
                         const Passed& passed, bool bKeepOpen)
{
    for (const uint32_t end : made)
        m_made.Note(sRelative.substr(0, end));
    for (const auto& [path, handle] : passed)
        m_cache.Keep(path, handle, false);
    if (!folder || sRelative.empty())
        return;
    if (bKeepOpen)
        m_cache.Keep(sRelative, folder, true);
    else if (!m_cache.Contains(sRelative))
        m_cache.HandOver(folder);
}

const TargetFolder::Handle* TargetFolder::Walk(std::string_view sRelative, bool bCreate, std::string& sWhy)
{
    if (sRelative.empty())
        return &m_root;
    if (const Handle* cached = m_cache.Find(sRelative))
        return cached;
    const WalkStart from = Start(sRelative);
    int parent = from.from->Get();
    bool parentMade = from.fromMade;
    size_t start = from.restAt;
    size_t partDepth = start == 0 ? 0 : static_cast<size_t>(std::count(sRelative.begin(), sRelative.begin() + start, '/'));
    UniqueFd walking;  // an intermediate folder that is not kept open
    for (;;) {
        ++partDepth;
        size_t end = sRelative.find('/', start);
        if (end == std::string_view::npos)
            end = sRelative.size();
        const std::string_view prefix = sRelative.substr(0, end);
        const std::string name(sRelative.substr(start, end - start));
        ++m_opens;
        bool made = false;
        int mkdirError = 0;
        int fd = OpenPart(parent, name.c_str(), bCreate, parentMade && !m_made.Contains(prefix), made, mkdirError);
        if (made)
            m_made.Note(prefix);
        if (fd < 0) {
            sWhy = WhyNot(prefix, errno, mkdirError);
            return nullptr;
        }
        parentMade = Made(prefix);
        const bool last = end == sRelative.size();
        if (last || KeptOpen(partDepth)) {
            const Handle& kept = m_cache.Put(prefix, std::make_shared<const UniqueFd>(fd));
            parent = kept->Get();
            walking.Reset();
            if (last)
                return &kept;
        } else {
            walking.Reset(fd);
            parent = fd;
        }
        start = end + 1;
    }
}

namespace {

void PushParts(std::deque<std::string>& todo, std::string_view s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == '/') {
            if (i > start)
                parts.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    todo.insert(todo.begin(), parts.begin(), parts.end());
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string s;
    for (const auto& part : parts) {
        if (!s.empty())
            s.push_back('/');
        s += part;
    }
    return s;
}

// As many links as the system follows in one path.
constexpr int kMaxLinksFollowed = 40;

}  // namespace

bool TargetFolder::LinkResolvesInside(std::string_view sLinkPath, std::string_view sTarget, const LinkPaths& laterLinks,
                                      const MadeTarget& madeTarget, std::string& sWhy)
{
    std::string followedTarget;
    std::vector<std::string> at;  // real folders from the extract folder down
    std::deque<std::string> todo;
    PushParts(todo, sLinkPath);
    if (!todo.empty())
        todo.pop_back();  // the link's own name
    at.assign(todo.begin(), todo.end());
    todo.clear();
    PushParts(todo, sTarget);
    int followed = 0;
    while (!todo.empty()) {
        const std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            if (at.empty()) {
                sWhy = "leads out of the folder";
                return false;
            }
            at.pop_back();
            continue;
        }
        const bool last = todo.empty();
        const std::string parentPath = Join(at);
        const std::string path = parentPath.empty() ? part : parentPath + "/" + part;
        std::string why;
        const int parent = Folder(parentPath, false, why);
        if (parent < 0) {
            sWhy = why;
            return false;
        }
        struct stat st {};
        if (fstatat(parent, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                sWhy = "cannot look at " + FullPath(path) + ": " + std::strerror(errno);
                return false;
            }
            // Nothing of this call appears there any more, but a link still to be made.
            if (!last && laterLinks.Contains(path)) {
                sWhy = "passes through " + path + ", a link of the archive";
                return false;
            }
            return true;  // dangling, harmlessly
        }
        if (!last && laterLinks.Contains(path)) {
            sWhy = "passes through " + path + ", a link of the archive";
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            auto ours = m_links.find(LinkPaths::Key(path));
            if (ours == m_links.end() || !madeTarget(ours->second, path, followedTarget)) {
                sWhy = "passes through " + FullPath(path) + ", a link that was already there";
                return false;
            }
            if (last && laterLinks.Contains(path))
                return true;  // replaced later, and checked then
            if (++followed > kMaxLinksFollowed) {
                sWhy = "goes through too many links";
                return false;
            }
            PushParts(todo, followedTarget);
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return true;  // a file: the end, or a path the system does not resolve
        at.push_back(part);
    }
    return true;
}

void TargetFolder::NoteLink(std::string_view sRelative, uint64_t id)
{
    m_links[LinkPaths::Key(sRelative)] = id;
}

void TargetFolder::MarkUsed(std::string_view sRelative) { m_made.MarkUsed(sRelative); }

void TargetFolder::NoteFolderMember(const std::string& sRelative, mode_t mode, bool bHasMode,
                                    const struct timespec& mtime)
{
    // Whether this call made it is told at the end: a worker may have made it and not yet
    // said so.
    m_folderMeta.push_back({sRelative, mode, bHasMode, mtime});
}

void TargetFolder::Finish()
{
    // Deepest (latest made) first; a folder that is not empty stays.
    m_made.ForEachUnused([&](const std::string& path) {
        size_t slash = path.rfind('/');
        std::string parentPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string why;
        m_cache.Forget(path);
        int parent = Folder(parentPath, false, why);
        if (parent >= 0)
            unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    });
    // Deepest first, so setting a folder's time is not undone by work inside it.
    std::sort(m_folderMeta.begin(), m_folderMeta.end(), [](const FolderMeta& a, const FolderMeta& b) {
        return std::count(a.path.begin(), a.path.end(), '/') > std::count(b.path.begin(), b.path.end(), '/');
    });
    for (const FolderMeta& meta : m_folderMeta) {
        if (!Made(meta.path))
            continue;
        std::string why;
        int fd = Folder(meta.path, false, why);
        if (fd < 0)
            continue;
        struct timespec times[2] = {{0, UTIME_OMIT}, meta.mtime};
        futimens(fd, times);
        if (meta.hasMode)
            fchmod(fd, meta.mode & 0777);
    }
    m_folderMeta.clear();
    m_cache.Clear();
}

}  // namespace crvx
