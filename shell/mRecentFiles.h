#pragma once
// The desktop's list of recently used files ($XDG_DATA_HOME/recently-used.xbel, the file the
// file managers' and open dialogs' "Recent" places read).
#include <QString>

// Adds the file at sPath (an archive the user opened) to the desktop's recent files, or, when
// it is there already, marks it used now by this program. The list is read, changed and
// replaced as a whole under a lock file, so other programs' entries and concurrent writers
// lose nothing; a list that cannot be read as one is left as it is. Never throws: false when
// the entry could not be written (no data folder, no permission, a damaged list, a lock held
// too long).
bool AddToRecentFiles(const QString& sPath);

// The list's file: recently-used.xbel in the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share).
QString RecentFilesPath();
