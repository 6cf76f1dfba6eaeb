// A member's file while it is written and checked. It carries no name the archive could
// know or guess: an unnamed file in the target's folder (O_TMPFILE), or, where the file
// system has none, a file under a random name created exclusively and locked while it is
// open (so that a later call can tell it from one a killed call left: StagingSweep). Only
// a checked file gets the member's name, and a process that dies mid-way leaves no unnamed
// file behind.
#pragma once

#include <sys/types.h>

#include <string>

#include "system/FileDescriptor.h"
#include "write/StagingSweep.h"

namespace crvx {

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile() { Discard(); }
    StagedFile(StagedFile&& o) noexcept;
    StagedFile& operator=(StagedFile&& o) noexcept;

    // Creates it in the folder dirFd, which the caller keeps open until the file is
    // committed or discarded. The unnamed form gets mode (less the umask) at once; the
    // named one, which others could open while it is written, 0600 (see ModeApplied).
    // bUnnamed false goes straight to the named form. With sweep, the first named file a
    // call makes in a folder first clears what killed calls left there. False with errno set.
    bool Create(int dirFd, bool bUnnamed = true, mode_t mode = 0600, StagingSweep* sweep = nullptr);
    bool Open() const { return m_fd.Get() >= 0; }
    int Fd() const { return m_fd.Get(); }
    // The random name of the named form ("" when unnamed).
    const std::string& StagingName() const { return m_name; }
    // Whether the file has the mode asked for (less the umask), or still needs a chmod.
    bool ModeApplied() const { return m_name.empty(); }

    // Gives it sName in its folder. Without bReplace nothing that exists is replaced
    // (EEXIST); with it, an existing file (or link, never its target) is replaced in one
    // step. 0 or an errno; on EEXIST the staged file stays (for a second try with consent),
    // on any other failure it is gone.
    int Commit(const char* sName, bool bReplace);
    // Drops it (nothing of it stays on disk).
    void Discard();

private:
    UniqueFd m_fd;
    int m_dir = -1;  // not owned
    std::string m_name;
};

// ".crvxzip-" and 16 random hex digits: a name no archive can aim at.
std::string RandomStagingName();

// Makes the link sName -> sTarget in dirFd. Without bReplace it is made under its own name
// at once (which never replaces anything); with it, under a random name first and then
// renamed over what is there. 0 or an errno.
int PlaceSymlink(int dirFd, const char* sName, const std::string& sTarget, bool bReplace);

}  // namespace crvx
