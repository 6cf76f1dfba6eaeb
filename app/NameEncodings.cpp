#include "app/NameEncodings.h"

#include <QCoreApplication>

std::vector<NameEncodingChoice> NameEncodingChoices()
{
    const auto tr = [](const char* s) { return QCoreApplication::translate("NameEncodings", s); };
    return {
        {QString(), tr("&Auto")},
        {QStringLiteral("UTF-8"), QStringLiteral("UTF-8")},
        {QStringLiteral("CP437"), tr("CP437 (DOS, United States)")},
        {QStringLiteral("CP850"), tr("CP850 (DOS, Western Europe)")},
        {QStringLiteral("CP852"), tr("CP852 (DOS, Central Europe)")},
        {QStringLiteral("CP866"), tr("CP866 (DOS, Cyrillic)")},
        {QStringLiteral("CP932"), tr("CP932 (Shift-JIS, Japanese)")},
        {QStringLiteral("CP936"), tr("CP936 (GBK, Simplified Chinese)")},
        {QStringLiteral("CP949"), tr("CP949 (Korean)")},
        {QStringLiteral("CP950"), tr("CP950 (Big5, Traditional Chinese)")},
        {QStringLiteral("CP1250"), tr("CP1250 (Windows, Central Europe)")},
        {QStringLiteral("CP1251"), tr("CP1251 (Windows, Cyrillic)")},
        {QStringLiteral("CP1252"), tr("CP1252 (Windows, Western Europe)")},
        {QStringLiteral("KOI8-R"), tr("KOI8-R (Russian)")},
        {QStringLiteral("ISO-8859-1"), tr("ISO-8859-1 (Latin-1)")},
        {QStringLiteral("ISO-8859-2"), tr("ISO-8859-2 (Latin-2)")},
        {QStringLiteral("ISO-8859-5"), tr("ISO-8859-5 (Cyrillic)")},
        {QStringLiteral("ISO-8859-7"), tr("ISO-8859-7 (Greek)")},
    };
}
