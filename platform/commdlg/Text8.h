#pragma once
// The dialogs' 8-bit texts are in the locale's encoding, as the program's are.
#include <QByteArray>
#include <QString>
#include <cstring>

namespace commdlg {

// A zero-terminated text read no further than lMaxBytes; a null pointer reads as "".
inline QString FromText8(const char* pText, size_t lMaxBytes = SIZE_MAX)
{
    if (!pText)
        return QString();
    return QString::fromLocal8Bit(pText, static_cast<qsizetype>(::strnlen(pText, lMaxBytes)));
}

inline QByteArray ToText8(const QString& sText)
{
    return sText.toLocal8Bit();
}

} // namespace commdlg
