#pragma once
// How the members of one extraction or test ended, counted from the engine's outcome reports:
// the figures of the closing line and the failure box, and the members behind them.
//
// Filled on the thread that runs the request, read once it has ended.
#include "archive/MemberOutcome.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class MemberTally : public cUnzipOutcomes
{
public:
    // The kinds of MemberOutcome, as counted; a member the user declined in the File Exists
    // question (the engine gives it EngineOk: nothing went wrong) is Answered, one whose
    // password request was declined is Declined.
    enum Kind { Done = MemberDone, Kept = MemberKept, Declined = MemberDeclined, Failed = MemberFailed,
                Stopped = MemberStopped, Answered, kKinds };

    void MemberOutcome(const MemberOutcomeReport& tReport) override;
    void Clear();

    int64_t Count(Kind eKind) const { return m_aCounts[eKind]; }
    // Members the request handled to their end: everything but the one a stop cut short.
    int64_t Handled() const
    {
        return m_aCounts[Done] + m_aCounts[Kept] + m_aCounts[Declined] + m_aCounts[Failed] + m_aCounts[Answered];
    }
    // Left out by the options or the user: kept, declined and answered.
    int64_t Skipped() const { return m_aCounts[Kept] + m_aCounts[Declined] + m_aCounts[Answered]; }
    bool AnyReport() const { return m_bAny; }

    // "name: reason" of the failed, declined and kept members (the other kinds keep none), in
    // archive order, at most kMaxLines of each kind; LeftOut says how many more there were.
    const QStringList& Lines(Kind eKind) const { return m_aLines[eKind]; }
    int64_t LeftOut(Kind eKind) const;
    static constexpr qsizetype kMaxLines = 10000;

private:
    static bool KeepsLines(Kind eKind);

    std::array<int64_t, kKinds> m_aCounts{};
    std::array<QStringList, kKinds> m_aLines;
    bool m_bAny = false;
};
