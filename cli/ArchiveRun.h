#pragma once
// One archive of a run without the window: listed, tested or extracted through the archive
// object on this thread, with the engine's rules unchanged. Existing files are never asked
// about: they are kept, or replaced with --overwrite.
#include "cli/ScriptReport.h"
#include "cli/ScriptRequest.h"

class PasswordSource;
class ProgressLine;

// bAll: keep every member's result (for JSON), else only those that did not end well.
ArchiveReport RunArchive(const ScriptRequest& tRequest, const QString& sArchive, PasswordSource& tPasswords,
                         ProgressLine& tProgress);
