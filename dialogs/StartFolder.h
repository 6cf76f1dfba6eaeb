#pragma once
// The folder the extract-to browse starts in when there is no recent target folder.
#include <QString>

// sProgramFolder when the user may write there and it is no system folder; otherwise (an
// installed program lives under /usr, /opt or another prefix of the system) the home folder.
// A folder without any write bit counts as not writable, also for root.
QString ExtractStartFolder(const QString& sProgramFolder);
