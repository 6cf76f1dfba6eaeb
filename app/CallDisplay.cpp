#include "app/CallDisplay.h"

#include "app/StatusTexts.h"
#include "common/VisibleText.h"

#include "archive/cUnzip.h"
#include "shell/mDesktopNotice.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include <algorithm>

namespace {

// The window's own texts, in its translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(frmUnzip)
};

// While the engine works: the status bar's text changes at most, and the progress is
// shown, this often.
constexpr int kStatusMs = 50;
constexpr int kProgressMs = 50;

} // namespace

CallDisplay::CallDisplay(const cUnzip& cArchive, QProgressBar& prgBar, QLabel& lblStatus, QObject* pParent)
    : QObject(pParent), m_cArchive(cArchive), m_prgBar(prgBar), m_lblStatus(lblStatus)
{
    m_tStatusTimer.setSingleShot(true);
    connect(&m_tStatusTimer, &QTimer::timeout, this, &CallDisplay::Flush);
    connect(&m_tProgressTimer, &QTimer::timeout, this, &CallDisplay::Tick);
}

void CallDisplay::Begin(const QString& sText, MemberWork eWork, std::function<void()> fnTick)
{
    m_fnTick = std::move(fnTick);
    m_bActive = true;
    m_bFirstLine = true;
    m_bPending = false;
    m_bHeldBack = false;
    m_eWork = eWork;
    m_bOwnLines = !StatusTexts::EngineLinesShown();
    // Links are told apart by the listing; most archives hold none, and only an extraction
    // in the window's own words needs them.
    m_vLinks.clear();
    if ((eWork == MemberWork::Extract || eWork == MemberWork::ExtractFlat) && m_bOwnLines) {
        const int32_t lCount = m_cArchive.FileCount();
        for (int32_t i = 1; i <= lCount; ++i)
            if (m_cArchive.FileIsLink(i))
                m_vLinks.emplace(m_cArchive.FilePathBytes(i));
    }
    m_tStatusTimer.stop();
    m_lblStatus.setText(VisibleText(sText));
    m_prgBar.setRange(0, 0);
    m_prgBar.setValue(0);
    m_prgBar.setFormat(QString());
    m_prgBar.show();
    m_tProgressTimer.start(kProgressMs);
}

void CallDisplay::End()
{
    m_tProgressTimer.stop();
    if (m_fnTick)
        m_fnTick();
    m_fnTick = nullptr;
    Flush();
    if (m_bHeldBack)
        m_lblStatus.setText(VisibleText(StatusTexts::ResultLine(m_cArchive.LastResult(), m_sLastEngineLine)));
    m_bHeldBack = false;
    m_prgBar.hide();
    m_bActive = false;
}

void CallDisplay::ShowLine(const QString& sLine)
{
    // The engine speaks English: in another language its lines are held back (the window's
    // own line for each member that went well comes from the member's outcome, and the
    // failure box tells the problems in the user's language). The engine's last line shows
    // at the end, after what its result says, for the window to replace with its closing
    // line where it makes one.
    if (m_bActive && m_bOwnLines) {
        m_sLastEngineLine = sLine;
        m_bHeldBack = true;
        return;
    }
    Show(sLine);
}

void CallDisplay::MemberOutcome(const MemberOutcomeReport& tReport)
{
    if (!m_bActive || !m_bOwnLines || m_eWork == MemberWork::None || tReport.eOutcome != MemberDone
        || tReport.sName.empty())
        return;
    using Kind = StatusTexts::MemberKind;
    Kind eKind = Kind::File;
    if (tReport.sName.back() == '/')
        eKind = Kind::Folder;
    else if (!m_vLinks.empty() && m_vLinks.count(std::string(tReport.sName)) != 0)
        eKind = Kind::Link;
    const QString sLine = StatusTexts::MemberLine(tReport.Name(), eKind, m_eWork == MemberWork::Test,
                                                  m_eWork == MemberWork::Extract);
    if (!sLine.isEmpty())
        Show(sLine);
}

void CallDisplay::Show(const QString& sShown)
{
    // The first line of a call replaces the call's own text at once; after it, many lines a
    // second: the latest shows when the timer runs out.
    if (!m_bActive || m_bFirstLine) {
        m_bFirstLine = false;
        m_lblStatus.setText(VisibleText(sShown));
        return;
    }
    m_sPending = sShown;
    m_bPending = true;
    if (!m_tStatusTimer.isActive())
        m_tStatusTimer.start(kStatusMs);
}

void CallDisplay::Flush()
{
    m_tStatusTimer.stop();
    if (!m_bPending)
        return;
    m_bPending = false;
    m_lblStatus.setText(VisibleText(m_sPending));
}

void CallDisplay::Tick()
{
    if (m_fnTick)
        m_fnTick();
    const cUnzip::CallProgress& p = m_cArchive.Progress();
    const int64_t lToDo = p.lMembersToDo.load(std::memory_order_relaxed);
    if (lToDo <= 0)
        return; // a listing: the bar shows that work goes on
    const int64_t lDone = std::min(lToDo, p.lMembersStarted.load(std::memory_order_relaxed));
    // The bar counts in members; a range of int is enough for any archive the list holds.
    m_prgBar.setRange(0, static_cast<int>(std::min<int64_t>(lToDo, INT32_MAX)));
    m_prgBar.setValue(static_cast<int>(std::min<int64_t>(lDone, INT32_MAX)));
    ShowTaskbarProgress(static_cast<double>(lDone) / static_cast<double>(lToDo));
    const int64_t lBytesToDo = p.lBytesToDo.load(std::memory_order_relaxed);
    QString sFormat = Texts::tr("%1/%2 members").arg(lDone).arg(lToDo);
    if (lBytesToDo > 0) {
        // The bytes the engine has decoded, not those of the members it started: one large
        // member shows its own progress.
        const QLocale locale;
        const auto lBytes = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(lBytesToDo), p.BytesDone()));
        sFormat += QStringLiteral(", ") + locale.formattedDataSize(lBytes, 1) + QLatin1Char('/')
                   + locale.formattedDataSize(lBytesToDo, 1);
    }
    m_prgBar.setFormat(sFormat);
}
