#pragma once
// OLE Automation dates: days since 30 December 1899 as a double, the time of day as the
// fraction. Before the epoch the whole part counts days backwards while the fraction still
// counts forwards from midnight (-1.25 is 29 December 1899, 06:00).
#include <QDate>
#include <QDateTime>
#include <QTime>

using OleDate = double;

// Midnight of the given day; false when no valid date can be formed from the parts.
bool OleDateFromYmd(int iYear, int iMonth, int iDay, OleDate& dDate);

// Fraction of a day for the time of day; hours and minutes beyond their range carry over.
OleDate OleTimeFraction(int iHour, int iMinute, int iSecond);

// Adds a time of day (as a fraction) to a date, keeping the OLE rule for negative dates.
OleDate OleDateAddTime(OleDate dDate, OleDate dFraction);

OleDate OleDateFromDateTime(const QDateTime& dt);
// An invalid QDateTime for values beyond 2958466 days either way, or NaN.
QDateTime OleDateToDateTime(OleDate dDate);
