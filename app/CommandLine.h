#pragma once
// What the program was asked to do on its command line: start the window (with an archive to
// open, or none), or print help, version or a usage error and leave.
#include <QString>
#include <QStringList>

struct CommandLine {
    bool bStartWindow = true;
    int iExitCode = 0;      // when the window is not started
    bool bUsageError = false;
    bool bUnknownOption = false; // possibly one of the toolkit's own, known only to QApplication
    QString sOutput;        // for standard output (help, version)
    QString sError;         // for standard error
    QString sArchive;       // absolute path, empty when none was given
};

// vArguments as main() receives them, the program's name first.
CommandLine ParseCommandLine(const QStringList& vArguments);

// "Corvex <version>" and the engine's version line; the engine's line is the loader's error
// when the engine library cannot be loaded, and bEngineFound says which.
QString VersionText(bool& bEngineFound);
