#include "platform/folderbrowse/FolderPanel.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/folderbrowse/FolderTree.h"

namespace tarnflbr {

FolderPanel::FolderPanel(QWidget* pCapture)
    : QWidget(pCapture), m_pPrompt(new QLabel(this)), m_pTree(new FolderTree(this))
{
    setObjectName(QStringLiteral("tarnFolderBrowsePanel"));
    m_pTree->setObjectName(QStringLiteral("tarnFolderBrowseTree"));
    m_pPrompt->setWordWrap(true);
    m_pPrompt->hide();
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(2);
    pLayout->addWidget(m_pPrompt);
    pLayout->addWidget(m_pTree, 1);
    setGeometry(pCapture->rect());
    pCapture->installEventFilter(this);
    show();
    // The tree has its final size at once: the first selection scrolls by it.
    pLayout->activate();
}

void FolderPanel::SetPrompt(const QString& sText)
{
    m_pPrompt->setText(sText);
    m_pPrompt->setVisible(!sText.isEmpty());
}

bool FolderPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == parent() && pEvent->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(pWatched, pEvent);
}

} // namespace tarnflbr
