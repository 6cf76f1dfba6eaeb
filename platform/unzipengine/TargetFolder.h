// The extract folder, reached only through directory descriptors: every folder below it is
// opened part by part without following links, so nothing the archive names (and no link
// that is already there) can lead outside it.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace crvx {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& o) noexcept : m_fd(o.Release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept
    {
        if (this != &o) {
            Reset();
            m_fd = o.Release();
        }
        return *this;
    }
    int Get() const { return m_fd; }
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

class TargetFolder {
public:
    TargetFolder() = default;
    ~TargetFolder();
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;

    // Opens the folder, creating it (and its missing parents) when needed.
    bool Open(const std::string& sFolder, std::string& sWhy);
    std::string FullPath(std::string_view sRelative) const;

    // Descriptor of the folder sRelative ("" is the extract folder itself); bCreate makes
    // missing parts. -1 with the reason in sWhy when it cannot be reached safely (a part is
    // a link or a file, or cannot be created). Owned by this object.
    int Folder(std::string_view sRelative, bool bCreate, std::string& sWhy);

    // Whether a link at sLinkPath with a target that passed LinkStaysInside also resolves
    // inside the folder on disk: walked from the link's folder, the target may pass through
    // folders and through links this call made (followed), never through a link that was
    // already there, nor through a path in laterLinks (links still to be made, which may
    // point anywhere inside and so move what follows). A link it ends on that is still to be
    // made is checked when it is made. False with the reason in sWhy.
    bool LinkResolvesInside(std::string_view sLinkPath, std::string_view sTarget,
                            const std::unordered_multiset<std::string>& laterLinks, std::string& sWhy);
    // A link this call made (followed by LinkResolvesInside).
    void NoteLink(const std::string& sRelative, const std::string& sTarget);

    // A fresh name for a temporary file beside a target; safe from any thread.
    std::string NewTempName();

    // Folders are made ahead of the members that need them; one that ends up holding
    // nothing of this call is removed again (see Finish).
    void MarkUsed(std::string_view sRelative);

    // A folder member's mode and time, applied at the end (files are still to be written
    // into it) and only to folders this call created.
    void NoteFolderMember(const std::string& sRelative, mode_t mode, bool bHasMode,
                          const struct timespec& mtime);
    // Removes the folders this call made but did not use (when still empty), then applies
    // the folder members' times and modes.
    void Finish();

private:
    std::string m_path;
    UniqueFd m_root;
    std::string m_tempPrefix;
    std::atomic<uint64_t> m_nextName{0};
    std::unordered_map<std::string, UniqueFd> m_folders;
    std::unordered_set<std::string> m_created;
    std::vector<std::string> m_createdInOrder;
    std::unordered_set<std::string> m_used;
    std::unordered_map<std::string, std::string> m_links;  // made by this call: path, target
    struct FolderMeta {
        std::string path;
        mode_t mode;
        bool hasMode;
        struct timespec mtime;
    };
    std::vector<FolderMeta> m_folderMeta;
};

}  // namespace crvx
