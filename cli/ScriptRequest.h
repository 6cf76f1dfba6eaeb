#pragma once
// What a run without the window was asked to do: one mode over one or more archives, with
// the options that go with it. Paths are absolute by the time a request is made.
#include <QString>
#include <QStringList>

struct ScriptRequest {
    enum class Mode { None, Test, List, ExtractTo, ExtractHere };

    Mode eMode = Mode::None;
    QStringList vArchives;
    QString sFolder;        // ExtractTo: the target folder
    bool bJson = false;     // one JSON document on standard output instead of lines
    bool bFlat = false;     // extraction drops the members' folders
    bool bOverwrite = false;
    bool bNotify = false;   // at the end, a desktop notification says how each archive ended
    QString sNameEncoding;  // empty: the engine detects it
    QString sPasswordFile;  // empty: ask on the terminal when there is one
};
