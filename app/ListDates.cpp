#include "app/ListDates.h"

#include <QRegularExpression>

namespace {

// The separator between hours and minutes in the locale's short time format, ":" when it
// shows none.
QString TimeSeparator(const QString& sFormat)
{
    const qsizetype lHour = sFormat.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (lHour < 0)
        return QStringLiteral(":");
    qsizetype i = lHour;
    while (i < sFormat.size() && (sFormat.at(i) == QLatin1Char('h') || sFormat.at(i) == QLatin1Char('H')))
        ++i;
    QString sSeparator;
    while (i < sFormat.size() && sFormat.at(i) != QLatin1Char('m')) {
        if (sFormat.at(i) == QLatin1Char('\''))
            break;
        sSeparator += sFormat.at(i++);
    }
    return sSeparator.isEmpty() ? QStringLiteral(":") : sSeparator;
}

} // namespace

ListDateFormat::ListDateFormat(const QLocale& locale)
    : m_locale(locale),
      m_sDateFormat(locale.dateFormat(QLocale::ShortFormat)),
      m_sTimeFormat(QStringLiteral("HH") + TimeSeparator(locale.timeFormat(QLocale::ShortFormat))
                    + QStringLiteral("mm"))
{
}

QString ListDateFormat::Text(OleDate dDate) const
{
    const QDateTime dt = OleDateToDateTime(dDate);
    return m_locale.toString(dt.date(), m_sDateFormat) + QLatin1Char(' ')
           + m_locale.toString(dt.time(), m_sTimeFormat);
}
