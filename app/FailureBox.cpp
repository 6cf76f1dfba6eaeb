#include "app/FailureBox.h"

#include "archive/MemberTally.h"
#include "common/VisibleText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>

namespace {

// A sentence for one member and for several, marked for translation where it stands.
struct Sentence {
    const char* sOne;
    const char* sMany;
};
constexpr Sentence kFailed{QT_TRANSLATE_NOOP("frmUnzip", "1 member failed."),
                           QT_TRANSLATE_NOOP("frmUnzip", "%1 members failed.")};
constexpr Sentence kFailedTest{QT_TRANSLATE_NOOP("frmUnzip", "1 member failed the test."),
                               QT_TRANSLATE_NOOP("frmUnzip", "%1 members failed the test.")};
constexpr Sentence kDeclined{QT_TRANSLATE_NOOP("frmUnzip", "1 member skipped because you declined."),
                             QT_TRANSLATE_NOOP("frmUnzip", "%1 members skipped because you declined.")};
constexpr Sentence kKept{QT_TRANSLATE_NOOP("frmUnzip", "1 existing file kept because Overwrite Prompt is off."),
                         QT_TRANSLATE_NOOP("frmUnzip", "%1 existing files kept because Overwrite Prompt is off.")};

// The window's own texts, in its translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(frmUnzip)
};

QString Counted(int64_t n, const Sentence& t)
{
    return n == 1 ? Texts::tr(t.sOne) : Texts::tr(t.sMany).arg(n);
}

void AddLines(QStringList& vDetails, const MemberTally& t, MemberTally::Kind eKind)
{
    // A name can neither hide nor reorder its characters in the details either.
    for (const QString& sLine : t.Lines(eKind))
        vDetails += VisibleText(sLine);
    if (t.LeftOut(eKind) > 0)
        vDetails += Texts::tr("... and %1 more").arg(t.LeftOut(eKind));
}

} // namespace

FailureBoxText FailureText(const MemberTally& t, int32_t lResult, bool bTest)
{
    FailureBoxText box;
    const int64_t lFailed = t.Count(MemberTally::Failed);
    // A member the user answered No for went as the user said (Answered): nothing to tell.
    const int64_t lDeclined = t.Count(MemberTally::Declined);
    const int64_t lKept = t.Count(MemberTally::Kept);
    QStringList vText, vDetails;
    if (lFailed) {
        vText << Counted(lFailed, bTest ? kFailedTest : kFailed);
        AddLines(vDetails, t, MemberTally::Failed);
    }
    if (lDeclined) {
        vText << Counted(lDeclined, kDeclined);
        AddLines(vDetails, t, MemberTally::Declined);
    }
    if (lKept) {
        vText << Counted(lKept, kKept);
        AddLines(vDetails, t, MemberTally::Kept);
    }
    // Without a member's end, only the engine's result tells (an archive it cannot read).
    if (vText.isEmpty() && lResult != EngineOk && lResult != EngineStopped && !t.AnyReport())
        vText << Texts::tr("The unzip engine reported a problem (result %1).").arg(lResult);
    box.bWarning = lFailed > 0 || (lDeclined == 0 && lKept == 0 && !vText.isEmpty());
    box.sText = vText.join(QLatin1Char('\n'));
    box.sDetails = vDetails.join(QLatin1Char('\n'));
    return box;
}

bool ShowFailureBox(QWidget* pOwner, const MemberTally& tTally, int32_t lResult, bool bTest)
{
    const FailureBoxText t = FailureText(tTally, lResult, bTest);
    if (t.sText.isEmpty())
        return false;
    QMessageBox box(t.bWarning ? QMessageBox::Warning : QMessageBox::Information,
                    QGuiApplication::applicationDisplayName(), t.sText, QMessageBox::Ok, pOwner);
    // Names and the engine's words are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (!t.sDetails.isEmpty()) {
        box.setInformativeText(Texts::tr("The details say why."));
        box.setDetailedText(t.sDetails);
    }
    box.exec();
    return true;
}
