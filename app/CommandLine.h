#pragma once
// What the program was asked to do on its command line: start the window (with an archive to
// open, or none), run without the window (tScript), or print help, version or a usage error
// and leave. Nothing here needs a display.
#include "cli/ScriptRequest.h"

#include <QString>
#include <QStringList>

struct CommandLine {
    bool bStartWindow = true;
    int iExitCode = 0;      // when the window is not started
    bool bUsageError = false;
    QString sOutput;        // for standard output (help, version)
    QString sError;         // for standard error
    QString sArchive;       // absolute path, empty when none was given
    QString sNameEncoding;  // for the window's archive object; empty: detected
    ScriptRequest tScript;  // a mode set: the run needs no window (bStartWindow is false)
};

// vArguments as main() receives them, the program's name first. The toolkit's own options
// (-platform, -display, -style, ...) are passed over here: QApplication takes them.
CommandLine ParseCommandLine(const QStringList& vArguments);

// A path or a file: URL from the command line as an absolute local path, relative to the
// current folder; empty with sError set for a URL of another scheme or another machine.
QString LocalPathOf(const QString& sArgument, QString& sError);

// "Corvex <version>" and the engine's version line; the engine's line is the loader's error
// when the engine library cannot be loaded, and bEngineFound says which.
QString VersionText(bool& bEngineFound);
