/*
 * Supplies the encodings offered for member names and tests whether a given encoding name will
 * work. The test does not consult the list: it opens a converter through iconv and sends a short
 * ASCII sample through it, so a name absent from the menu can pass too.
 */
#include "app/NameEncodings.h"

#include <QCoreApplication>

#include <cstring>
#include <iconv.h>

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

bool NameEncodingUsable(const QString& sName)
{
    const QByteArray name = sName.trimmed().toUpper().toLatin1();
    // toLatin1 turns a character outside Latin-1 into '?', so this also refuses names that could
    // not be passed on faithfully.
    if (name.isEmpty() || name.contains('?'))
        return false;
    const iconv_t converter = iconv_open("UTF-8", name.constData());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    // The characters paths are read by must come out as they went in.
    char aProbe[] = "a/b-c_d.e \\x~09AZ";
    // Four output bytes for each input byte, the most UTF-8 needs for one character.
    char aOut[4 * sizeof aProbe];
    char* pIn = aProbe;
    size_t lIn = std::strlen(aProbe);
    char* pOut = aOut;
    size_t lOut = sizeof aOut;
    const size_t lDone = iconv(converter, &pIn, &lIn, &pOut, &lOut);
    iconv_close(converter);
    const size_t lWritten = sizeof aOut - lOut;
    // The sample is 17 bytes and must come out as the same 17. An encoding that reads the
    // backslash as a yen sign would write 18, and one with two-byte units fails on the odd length.
    return lDone != static_cast<size_t>(-1) && lIn == 0 && lWritten == std::strlen(aProbe)
           && std::memcmp(aOut, aProbe, lWritten) == 0;
}
