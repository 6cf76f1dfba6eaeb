#include "platform/registry/NameFold.h"

#include <QList>
#include <QString>

namespace crvxreg {

namespace {

std::string FoldAscii(std::string_view sName)
{
    std::string s(sName);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

std::string FoldName(std::string_view sName)
{
    bool bAscii = true;
    for (const char c : sName)
        if (static_cast<unsigned char>(c) >= 0x80)
            bAscii = false;
    if (bAscii)
        return FoldAscii(sName);

    const QByteArray abName(sName.data(), static_cast<qsizetype>(sName.size()));
    const QString sText = QString::fromLocal8Bit(abName);
    // Bytes that are no text in the locale's encoding compare byte for byte (ASCII aside), so
    // two different such names never fold into one.
    if (sText.toLocal8Bit() != abName)
        return FoldAscii(sName);

    QString sUpper;
    sUpper.reserve(sText.size());
    const QList<uint> ucs4 = sText.toUcs4();
    for (const uint cp : ucs4) {
        const char32_t up = QChar::toUpper(static_cast<char32_t>(cp));
        sUpper.append(QString::fromUcs4(&up, 1));
    }
    const QByteArray ab = sUpper.toLocal8Bit();
    return std::string(ab.constData(), static_cast<size_t>(ab.size()));
}

} // namespace crvxreg
