// The extract folder, reached only through directory descriptors: every folder below it is
// opened part by part without following links, so nothing the archive names (and no link
// that is already there) can lead outside it. Here: the walks (on this thread, and from a
// start it gives on others) and the link checks; the open folders are kept by FolderCache,
// the folders the call made recorded by MadeFolders.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tsl/robin_map.h>

#include "system/FileDescriptor.h"
#include "write/FolderCache.h"
#include "write/MadeFolders.h"
#include "write/LinkPaths.h"

namespace crvx {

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
    // a link or a file, or cannot be created). Owned by this object, valid until the next
    // call: a caller that keeps it duplicates it. The walk starts from the deepest open
    // folder on the way, so its cost does not depend on other, unrelated folders.
    int Folder(std::string_view sRelative, bool bCreate, std::string& sWhy);
    // The same folder as a handle that stays open while it is held, also after the cache
    // let go of it (a job keeps its folder so). Null with sWhy when it cannot be reached.
    std::shared_ptr<const UniqueFd> FolderHandle(std::string_view sRelative, bool bCreate, std::string& sWhy);
    // Whether this call created the folder, its parent or the extract folder (so nothing in
    // it predates the call, short of another program writing there at the same time).
    bool CreatedByThisCall(std::string_view sRelative) const;

    // Walks on other threads. Start (this object's thread) finds the deepest open folder on
    // the way to sRelative; WalkFrom (any thread; it reads nothing of the object that
    // changes) walks the rest with the same link-safe steps, and Adopt (this object's thread
    // again) takes in the folder it reached and the folders it made.
    struct WalkStart {
        std::shared_ptr<const UniqueFd> from;
        size_t restAt = 0;       // where the rest of the path begins
        bool fromMade = false;   // the start folder was made by this call
    };
    // Folders a walk passed that the cache keeps open (see Folder), for Adopt.
    using Passed = std::vector<std::pair<std::string, std::shared_ptr<const UniqueFd>>>;
    // The folders a walk made, each as where it ends in the walked path (they are all on it).
    using MadeEnds = std::vector<uint32_t>;
    WalkStart Start(std::string_view sRelative);
    std::shared_ptr<const UniqueFd> WalkFrom(const WalkStart& start, std::string_view sRelative, MadeEnds& made,
                                             Passed& passed, std::string& sWhy) const;
    // Without bKeepOpen (no member in sight goes there again) the folder reached is not kept
    // open, and where let-go folders are handed over it is handed over with them.
    void Adopt(std::string_view sRelative, const std::shared_ptr<const UniqueFd>& folder, const MadeEnds& made,
               const Passed& passed = {}, bool bKeepOpen = true);
    // With bHandOver, the descriptors of folders the cache lets go of are kept until taken
    // (and closed by whoever takes them: another thread, which spares this one the work).
    void HandOverLetGo(bool bHandOver) { m_cache.HandOverLetGo(bHandOver); }
    // They are handed over a few at a time, so that most jobs carry none.
    std::vector<std::shared_ptr<const UniqueFd>> TakeLetGo() { return m_cache.TakeLetGo(); }
    // Folders opened on the way so far (how much walking the calls cost).
    uint64_t FolderOpens() const { return m_opens; }

    // Whether a link at sLinkPath with a target that passed LinkStaysInside also resolves
    // inside the folder on disk: walked from the link's folder, the target may pass through
    // folders and through links this call made (followed), never through a link that was
    // already there, nor through a path in laterLinks (links still to be made, which may
    // point anywhere inside and so move what follows). A link it ends on that is still to be
    // made is checked when it is made. False with the reason in sWhy.
    // The targets of the links this call made are kept by the caller: madeTarget gives the
    // target of the one NoteLink was given id for, false when that record is not of sPath.
    using MadeTarget = std::function<bool(uint64_t id, std::string_view sPath, std::string& sTarget)>;
    bool LinkResolvesInside(std::string_view sLinkPath, std::string_view sTarget, const LinkPaths& laterLinks,
                            const MadeTarget& madeTarget, std::string& sWhy);
    // A link this call made (followed by LinkResolvesInside), by the caller's id for it.
    void NoteLink(std::string_view sRelative, uint64_t id);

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
    using Handle = FolderCache::Handle;
    const Handle* Walk(std::string_view sRelative, bool bCreate, std::string& sWhy);
    bool Made(std::string_view sRelative) const
    {
        return sRelative.empty() ? m_rootCreated : m_made.Contains(sRelative);
    }
    // Why the part sPrefix of a walk cannot be had: its mkdir failed (mkdirError), or its open (error).
    std::string WhyNot(std::string_view sPrefix, int error, int mkdirError) const;

    std::string m_path;
    std::shared_ptr<const UniqueFd> m_root = std::make_shared<const UniqueFd>();
    bool m_rootCreated = false;
    FolderCache m_cache;
    uint64_t m_opens = 0;
    MadeFolders m_made;
    // Links made by this call: the hash of the path (LinkPaths::Key), the caller's id.
    tsl::robin_map<uint64_t, uint64_t> m_links;
    struct FolderMeta {
        std::string path;
        mode_t mode;
        bool hasMode;
        struct timespec mtime;
    };
    std::vector<FolderMeta> m_folderMeta;
};

}  // namespace crvx
