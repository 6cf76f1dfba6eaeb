#pragma once
// One archive of a run without the window: listed, tested or extracted through the archive
// object on this thread, with the engine's rules unchanged. Existing files are never asked
// about: they are kept, or replaced with --overwrite.
#include "cli/ScriptReport.h"
#include "cli/ScriptRequest.h"

class PasswordSource;
class ProgressLine;

// Members go to tWriter as the engine reports them; the report holds the archive's outcome
// and counts (the caller hands it to tWriter's ArchiveEnded).
ArchiveReport RunArchive(const ScriptRequest& tRequest, const QString& sArchive, PasswordSource& tPasswords,
                         ProgressLine& tProgress, ReportWriter& tWriter);
