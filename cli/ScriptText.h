#pragma once
// Names and engine words as a run without the window prints them: one line each, nothing
// that a terminal would take as a command or that would reorder the text.
#include <QString>

// sText with control characters written out (\n, \r, \t, \xHH) and hidden characters shown
// as marks; what the engine writes to disk keeps the archive's own name.
QString TerminalText(const QString& sText);
