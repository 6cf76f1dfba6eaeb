#pragma once
// The folder the extract-to browse starts in when there is no recent target folder.
#include <QString>

// sProgramFolder when the user may write there; otherwise (an installed program lives in a
// system folder) the home folder. A folder without any write bit counts as not writable, also
// for root.
QString ExtractStartFolder(const QString& sProgramFolder);
