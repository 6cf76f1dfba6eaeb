#include "common/VisibleText.h"

#include <QChar>

bool IsHiddenCodePoint(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:       // C0, DEL, C1
    case QChar::Other_Format:        // bidi controls and marks, zero-width joiners, tags, BOM
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return true;
    default:
        break;
    }
    // Blank in every font although not format characters: fillers and joiners.
    switch (c) {
    case 0x034F:                     // combining grapheme joiner
    case 0x115F: case 0x1160:        // Hangul choseong and jungseong fillers
    case 0x3164: case 0xFFA0:        // Hangul fillers
    case 0x2800:                     // braille blank
        return true;
    default:
        break;
    }
    // Variation selectors change the glyph before them and are invisible by themselves.
    return (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

namespace {

void AppendMark(QString& sOut, char32_t c)
{
    sOut += QChar(0x2039);
    sOut += QStringLiteral("U+");
    sOut += QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    sOut += QChar(0x203A);
}

// A terminal line: controls written out the way a shell user reads them back.
bool AppendEscape(QString& sOut, char32_t c)
{
    if (c == U'\n')
        sOut += QStringLiteral("\\n");
    else if (c == U'\r')
        sOut += QStringLiteral("\\r");
    else if (c == U'\t')
        sOut += QStringLiteral("\\t");
    else if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        sOut += QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'));
    else
        return false;
    return true;
}

QString Marked(const QString& sText, bool bEscapeControls)
{
    // Most names hold nothing to mark: they come back shared, without a copy.
    const qsizetype n = sText.size();
    qsizetype i = 0;
    const auto codePointAt = [&](qsizetype k, qsizetype& lUnits) -> char32_t {
        const QChar ch = sText.at(k);
        if (ch.isHighSurrogate() && k + 1 < n && sText.at(k + 1).isLowSurrogate()) {
            lUnits = 2;
            return QChar::surrogateToUcs4(ch, sText.at(k + 1));
        }
        lUnits = 1;
        return ch.unicode();
    };
    for (; i < n;) {
        qsizetype lUnits = 1;
        if (IsHiddenCodePoint(codePointAt(i, lUnits)))
            break;
        i += lUnits;
    }
    if (i == n)
        return sText;
    QString sOut = sText.left(i);
    sOut.reserve(n + 16);
    while (i < n) {
        qsizetype lUnits = 1;
        const char32_t c = codePointAt(i, lUnits);
        if (!IsHiddenCodePoint(c))
            sOut.append(sText.constData() + i, lUnits);
        else if (!bEscapeControls || !AppendEscape(sOut, c))
            AppendMark(sOut, c);
        i += lUnits;
    }
    return sOut;
}

} // namespace

QString VisibleText(const QString& sText)
{
    return Marked(sText, false);
}

QString TerminalText(const QString& sText)
{
    return Marked(sText, true);
}

QString RealExtension(const QString& sName)
{
    const qsizetype lSlash = std::max(sName.lastIndexOf(QLatin1Char('/')), sName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype lDot = sName.lastIndexOf(QLatin1Char('.'));
    if (lDot < 0 || lDot < lSlash)
        return QString();
    return sName.mid(lDot).toUpper();
}
