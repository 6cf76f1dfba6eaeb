#pragma once
// Writing to standard output and standard error without losing a failure: a full disk or a
// closed pipe must reach the exit status.
#include <QString>

#include <cstdio>

// Writes the text (in the locale's encoding) and flushes; false when not all of it went out.
bool WriteText(std::FILE* pFile, const QString& sText);
bool WriteBytes(std::FILE* pFile, const QByteArray& bytes);
