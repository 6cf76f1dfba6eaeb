#pragma once
// The one place where text crosses between the program's own strings and the 8-bit texts of
// the platform's "A" functions and the engine. The locale's 8-bit encoding plays the part of
// the ANSI code page (UTF-8 on this desktop).
#include <QByteArray>
#include <QString>

QByteArray ToAnsi(const QString& sText);

// Exactly lLength bytes; embedded NULs are kept.
QString FromAnsi(const char* pText, qsizetype lLength);

// A zero-terminated text, read up to its terminator but never past lMaxBytes bytes.
QString FromAnsiZ(const char* pText, qsizetype lMaxBytes = -1);

QString FromAnsi(const QByteArray& sBytes);
