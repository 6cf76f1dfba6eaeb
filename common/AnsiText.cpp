#include "AnsiText.h"

#include <cstring>

QByteArray ToAnsi(const QString& sText)
{
    return sText.toLocal8Bit();
}

QString FromAnsi(const char* pText, qsizetype lLength)
{
    if (!pText || lLength <= 0)
        return QString();
    return QString::fromLocal8Bit(pText, lLength);
}

QString FromAnsiZ(const char* pText, qsizetype lMaxBytes)
{
    if (!pText)
        return QString();
    const size_t n = lMaxBytes < 0 ? std::strlen(pText)
                                   : ::strnlen(pText, static_cast<size_t>(lMaxBytes));
    return FromAnsi(pText, static_cast<qsizetype>(n));
}

QString FromAnsi(const QByteArray& sBytes)
{
    return QString::fromLocal8Bit(sBytes);
}
