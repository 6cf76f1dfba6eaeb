// The descriptors of the target's folders that are kept open, by path below the extract
// folder: the most recently used stay, within a limit from the descriptors the process may
// open. Folders a worker's walk reached for one member wait in a list of their own (half of
// those kept) until they are used again, so a tree of a folder per member does not push out
// the folders above them.
//
// Where descriptors are plenty, those it lets go of are handed over (see TakeLetGo) to be
// closed by another thread, which spares the caller's thread the work.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/robin_map.h>

#include "system/FileDescriptor.h"

namespace crvx {

class FolderCache {
public:
    using Handle = std::shared_ptr<const UniqueFd>;
    using Handles = std::vector<Handle>;

    // The folder's handle, now the most recently used one; null when it is not open.
    const Handle* Find(std::string_view sRelative);
    bool Contains(std::string_view sRelative) const { return m_folders.contains(sRelative); }
    // Keeps fd for the folder (replacing what was kept for it); bTrial: reached by a walk
    // for one member. The reference holds until the next change.
    const Handle& Put(std::string_view sRelative, Handle fd, bool bTrial = false);
    // Keeps a folder open unless it is already (then it counts as used again).
    void Keep(std::string_view sRelative, const Handle& fd, bool bTrial);
    void Forget(std::string_view sRelative);
    void Clear();

    // With bHandOver, descriptors let go of are kept until taken (and closed by whoever
    // takes them), a few at a time, so that most jobs carry none.
    void HandOverLetGo(bool bHandOver) { m_handOver = bHandOver; }
    Handles TakeLetGo() { return m_letGo.size() >= kLetGoBatch ? std::move(m_letGo) : Handles(); }
    // A folder that is not kept goes the way of those let go of.
    void HandOver(Handle fd);

private:
    static constexpr size_t kLetGoBatch = 16;
    struct OpenFolder {
        Handle fd;
        std::list<std::string>::iterator at;
        bool trial;  // in m_trial: reached once by a worker's walk, not used since
    };
    const Handle& Insert(std::string_view sRelative, Handle fd, bool bTrial);
    void Touch(OpenFolder& folder);
    void LetGo(std::list<std::string>& list);  // its least recently used folder

    // The most recently used first; the map's keys point into the lists.
    std::list<std::string> m_recent;
    std::list<std::string> m_trial;
    size_t m_capacity = 0;  // set at the first folder kept
    bool m_handOver = false;
    Handles m_letGo;
    // Open addressing: an entry moves when another is added or removed (pointers into the map
    // hold only until the next change).
    tsl::robin_map<std::string_view, OpenFolder, std::hash<std::string_view>, std::equal_to<std::string_view>,
                   std::allocator<std::pair<std::string_view, OpenFolder>>, true>
        m_folders;
};

}  // namespace crvx
