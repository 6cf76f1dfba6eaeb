#include "cli/ScriptText.h"

QString TerminalText(const QString& sText)
{
    QString s;
    s.reserve(sText.size());
    for (const QChar c : sText) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            s += QStringLiteral("\\n");
        else if (u == u'\r')
            s += QStringLiteral("\\r");
        else if (u == u'\t')
            s += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            s += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        else
            s += c;
    }
    return s;
}
