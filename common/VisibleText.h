#pragma once
// Names from an archive are shown as they are: characters that would reorder the text around
// them (bidirectional controls) or show nothing at all (format characters, controls, fillers)
// are replaced by a visible mark such as "‹U+202E›". Everything the window shows that can
// hold a member name, a path or an engine line goes through VisibleText, and every such line
// a run without the window prints goes through TerminalText; what is written to disk keeps
// the archive's own name.
#include <QString>

// True for a code point that must not reach the screen as itself.
bool IsHiddenCodePoint(char32_t c);

// sText with each hidden code point (and each lone surrogate) replaced by its mark.
QString VisibleText(const QString& sText);

// VisibleText for a terminal line: controls are written out (\n, \r, \t, \xHH) so that each
// name stays on one line and nothing reaches the terminal as a command.
QString TerminalText(const QString& sText);

// The final extension of a name as stored (".exe" for "invoice\u202Efdp.exe"), upper-cased,
// or empty: what the name's type is, whatever the screen would make of it.
QString RealExtension(const QString& sName);
