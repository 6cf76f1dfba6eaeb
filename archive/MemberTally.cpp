#include "archive/MemberTally.h"

void MemberTally::MemberOutcome(const MemberOutcomeReport& tReport)
{
    m_bAny = true;
    // A folder member is no entry of the list: the counts are about the entries.
    if (!tReport.sName.empty() && tReport.sName.back() == '/')
        return;
    // An outcome the engine adds later counts as a failure: it is not known to have gone well.
    Kind eKind = tReport.eOutcome >= Done && tReport.eOutcome <= Stopped ? static_cast<Kind>(tReport.eOutcome) : Failed;
    if (eKind == Declined && tReport.eResult == EngineOk)
        eKind = Answered;
    ++m_aCounts[eKind];
    // Most members end well: their names are never converted.
    if (!KeepsLines(eKind) || m_aLines[eKind].size() >= kMaxLines)
        return;
    const QString sReason = tReport.Reason();
    m_aLines[eKind].append(sReason.isEmpty() ? tReport.Name() : tReport.Name() + QStringLiteral(": ") + sReason);
}

bool MemberTally::KeepsLines(Kind eKind)
{
    return eKind == Failed || eKind == Declined || eKind == Kept;
}

int64_t MemberTally::LeftOut(Kind eKind) const
{
    return KeepsLines(eKind) ? m_aCounts[eKind] - m_aLines[eKind].size() : 0;
}

void MemberTally::Clear()
{
    m_aCounts.fill(0);
    for (QStringList& v : m_aLines)
        v.clear();
    m_bAny = false;
}
