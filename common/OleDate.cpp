#include "OleDate.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kSecondsPerDay = 86400.0;
constexpr double kLargestOleDate = 2958466.0; // 1 January 10000

// "Linear" days run forward continuously from the epoch; OLE values differ from them only
// before the epoch, where the fraction is stored with the sign of the whole part.
OleDate OleFromLinear(double dLinear)
{
    const double whole = std::floor(dLinear);
    const double frac = dLinear - whole;
    return whole >= 0 ? whole + frac : whole - frac;
}

double LinearFromOle(OleDate dDate)
{
    const double whole = std::trunc(dDate);
    return whole + std::fabs(dDate - whole);
}
} // namespace

bool OleDateFromYmd(int iYear, int iMonth, int iDay, OleDate& dDate)
{
    const QDate d(iYear, iMonth, iDay);
    if (!d.isValid())
        return false;
    dDate = static_cast<double>(kEpoch.daysTo(d));
    return true;
}

OleDate OleTimeFraction(int iHour, int iMinute, int iSecond)
{
    return (iHour * 3600.0 + iMinute * 60.0 + iSecond) / kSecondsPerDay;
}

OleDate OleDateAddTime(OleDate dDate, OleDate dFraction)
{
    return OleFromLinear(LinearFromOle(dDate) + dFraction);
}

OleDate OleDateFromDateTime(const QDateTime& dt)
{
    const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
    const double secs = dt.time().msecsSinceStartOfDay() / 1000.0;
    return OleFromLinear(days + secs / kSecondsPerDay);
}

QDateTime OleDateToDateTime(OleDate dDate)
{
    // Beyond about 8000 years either side of the epoch (or NaN) there is no date to give.
    if (!(std::fabs(dDate) <= kLargestOleDate))
        return QDateTime();
    const double linear = LinearFromOle(dDate);
    const double whole = std::floor(linear);
    // Round to whole milliseconds so that 13:05:00 does not come back as 13:04:59.999.
    qint64 ms = std::llround((linear - whole) * kSecondsPerDay * 1000.0);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}
