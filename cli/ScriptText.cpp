#include "cli/ScriptText.h"

namespace {

// Shown as a mark: what would reorder the line around it or show nothing at all.
bool Hidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format:       // bidirectional controls, zero-width characters, BOM
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:    // a lone half of a pair
        return true;
    default:
        return false;
    }
}

} // namespace

QString TerminalText(const QString& sText)
{
    QString s;
    s.reserve(sText.size());
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const QChar c = sText[i];
        char32_t u = c.unicode();
        qsizetype lUnits = 1;
        if (c.isHighSurrogate() && i + 1 < sText.size() && sText[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(c, sText[i + 1]);
            lUnits = 2;
        }
        if (u == U'\n')
            s += QStringLiteral("\\n");
        else if (u == U'\r')
            s += QStringLiteral("\\r");
        else if (u == U'\t')
            s += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            s += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        else if (Hidden(u))
            s += QStringLiteral("\u2039U+%1\u203A").arg(static_cast<unsigned>(u), 4, 16, QLatin1Char('0')).toUpper();
        else
            s += QStringView(sText).mid(i, lUnits);
        i += lUnits - 1;
    }
    return s;
}
