#include "ExtractDriver.h"

#include "app/frmOverwrite.h"
#include "app/frmPassword.h"
#include "dialogs/frmExtractTo.h"
#include "tests/support/GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace apptest {

namespace {

frmExtractTo* ShownExtractDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmExtractTo*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

void SetBox(QWidget* pDialog, const char* pName, std::optional<bool> bState)
{
    auto* pBox = pDialog->findChild<QCheckBox*>(QString::fromLatin1(pName));
    if (pBox && bState && pBox->isChecked() != *bState)
        pBox->click();
}

bool BoxState(QWidget* pDialog, const char* pName)
{
    auto* pBox = pDialog->findChild<QCheckBox*>(QString::fromLatin1(pName));
    return pBox && pBox->isChecked();
}

void Answer(frmExtractTo* pDialog, const ExtractAnswer& answer, ExtractSeen& seen)
{
    seen.bShown = true;
    seen.sStartFolder = pDialog->SelectedFolder();
    auto* pCombo = pDialog->findChild<QComboBox*>(QStringLiteral("cboExtractTo"));
    if (pCombo)
        for (int i = 0; i < pCombo->count(); ++i)
            seen.vRecentFolders << pCombo->itemText(i);
    seen.bUseFolderNames = BoxState(pDialog, "chkUseFolderNames");
    seen.bOverwritePrompt = BoxState(pDialog, "chkOverwritePrompt");
    seen.bOwnerDisabled = pDialog->parentWidget() && !pDialog->parentWidget()->isEnabled();

    SetBox(pDialog, "chkUseFolderNames", answer.bUseFolderNames);
    SetBox(pDialog, "chkOverwritePrompt", answer.bOverwritePrompt);
    if (!answer.sFolder.isEmpty() && pCombo) {
        pCombo->setEditText(answer.sFolder);
        if (auto* pPick = pDialog->findChild<QPushButton*>(QStringLiteral("cmdPick")))
            pPick->click();
        (void)QTest::qWaitFor([&] { return pDialog->SelectedFolder() == answer.sFolder; }, 2000);
        seen.sSelectedAfterPick = pDialog->SelectedFolder();
    }
    if (!answer.sScreenshot.isEmpty())
        guitest::SaveScreenshot(pDialog, answer.sScreenshot);
    switch (answer.eClose) {
    case DialogClose::ExtractTo:
        if (auto* b = pDialog->findChild<QPushButton*>(QStringLiteral("cmdExtract")))
            b->click();
        break;
    case DialogClose::Cancel:
        if (auto* b = pDialog->findChild<QPushButton*>(QStringLiteral("cmdCancel")))
            b->click();
        break;
    case DialogClose::CloseBox:
        pDialog->close();
        break;
    }
}

void Poll(ExtractAnswer answer, std::shared_ptr<ExtractSeen> pSeen, std::shared_ptr<QElapsedTimer> pClock)
{
    // Wait until the tree has reported its starting folder.
    if (frmExtractTo* pDialog = ShownExtractDialog(); pDialog && !pDialog->SelectedFolder().isEmpty()) {
        Answer(pDialog, answer, *pSeen);
        return;
    }
    if (pClock->elapsed() > 5000) {
        if (frmExtractTo* pDialog = ShownExtractDialog())
            Answer(pDialog, answer, *pSeen);
        return;
    }
    QTimer::singleShot(10, [=] { Poll(answer, pSeen, pClock); });
}

} // namespace

ExtractAnswer PickAndExtract(const QString& sFolder)
{
    ExtractAnswer answer;
    answer.sFolder = sFolder;
    return answer;
}

ExtractAnswer CloseWith(DialogClose eClose, const QString& sFolder)
{
    ExtractAnswer answer;
    answer.sFolder = sFolder;
    answer.eClose = eClose;
    return answer;
}

std::shared_ptr<ExtractSeen> AnswerExtractDialog(ExtractAnswer answer)
{
    auto pSeen = std::make_shared<ExtractSeen>();
    auto pClock = std::make_shared<QElapsedTimer>();
    pClock->start();
    QTimer::singleShot(0, [=] { Poll(answer, pSeen, pClock); });
    return pSeen;
}

struct PromptScript::Impl {
    std::vector<Action> vActions;
    size_t lNext = 0;
    QStringList vQuestions;
    QStringList vPasswordPrompts;
    QTimer timer;
    QPointer<QWidget> pLast;
};

PromptScript::PromptScript(std::vector<Action> vActions) : m_pImpl(std::make_unique<Impl>())
{
    m_pImpl->vActions = std::move(vActions);
    m_pImpl->timer.setInterval(10);
    QObject::connect(&m_pImpl->timer, &QTimer::timeout, [this] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == m_pImpl->pLast || !w->isVisible())
            return;
        auto* pOverwrite = qobject_cast<frmOverwrite*>(w);
        auto* pPassword = qobject_cast<frmPassword*>(w);
        if (!pOverwrite && !pPassword)
            return;
        m_pImpl->pLast = w;
        if (pOverwrite)
            m_pImpl->vQuestions << pOverwrite->lblCaption->text();
        if (pPassword)
            m_pImpl->vPasswordPrompts << pPassword->lblPrompt->toolTip();
        if (m_pImpl->lNext < m_pImpl->vActions.size())
            m_pImpl->vActions[m_pImpl->lNext](w);
        else
            guitest::ClickButton(QStringLiteral("Cancel"))(w);
        ++m_pImpl->lNext;
    });
    m_pImpl->timer.start();
}

PromptScript::~PromptScript() = default;

int PromptScript::Count() const { return static_cast<int>(m_pImpl->lNext); }
const QStringList& PromptScript::Questions() const { return m_pImpl->vQuestions; }
const QStringList& PromptScript::PasswordPrompts() const { return m_pImpl->vPasswordPrompts; }

PromptScript::Action PromptScript::Overwrite(const QString& sButton, bool bAllFiles)
{
    return [sButton, bAllFiles](QWidget* w) {
        if (auto* d = qobject_cast<frmOverwrite*>(w))
            d->chkAllFiles->setChecked(bAllFiles);
        guitest::ClickButton(sButton)(w);
    };
}

PromptScript::Action PromptScript::Password(const QString& sPassword)
{
    return [sPassword](QWidget* w) {
        auto* d = qobject_cast<frmPassword*>(w);
        if (!d || sPassword.isEmpty()) {
            guitest::ClickButton(QStringLiteral("Cancel"))(w);
            return;
        }
        d->txtPassword->setText(sPassword);
        d->cmdOK->click();
    };
}

} // namespace apptest
