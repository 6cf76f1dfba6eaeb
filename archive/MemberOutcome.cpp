/*
 * Converts a report's 8-bit name and reason to QString on request, giving the name backslashes as
 * separators.
 */
#include "archive/MemberOutcome.h"

#include "archive/mUnzip.h"
#include "common/AnsiText.h"

QString MemberOutcomeReport::Name() const
{
    QString s = FromAnsi(sName.data(), static_cast<qsizetype>(sName.size()));
    mUnzip::ToBackslashes(s);
    return s;
}

QString MemberOutcomeReport::Reason() const
{
    return FromAnsi(sReason.data(), static_cast<qsizetype>(sReason.size()));
}
