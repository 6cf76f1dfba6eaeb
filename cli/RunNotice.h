#pragma once
// The desktop notification of a run without the window (--notify): one line per archive, for
// runs whose output nobody reads, such as a file manager's action.
#include "cli/ScriptReport.h"

#include <QString>
#include <QStringList>

// "parcel.zip: damaged members (3 members)", in the user's language; the archive's file name
// with hidden characters shown as marks.
QString NoticeLine(const ArchiveReport& tReport);

// Sends the lines as one notification; nothing happens without a session bus.
void AnnounceRun(const QStringList& vLines);
