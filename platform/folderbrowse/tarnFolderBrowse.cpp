#include "platform/folderbrowse/tarnFolderBrowse.h"

#include <QEventLoop>
#include <QWidget>

#include "platform/folderbrowse/FolderPanel.h"
#include "platform/folderbrowse/FolderTree.h"

tarnFolderBrowse::tarnFolderBrowse() : m_oSettings(*this) {}

tarnFolderBrowse::~tarnFolderBrowse()
{
    EndCapture();
    delete m_pPanel.data();
}

void tarnFolderBrowse::FolderCreated(const QString& sPath)
{
    SelectPath(sPath);
}

void tarnFolderBrowse::SelectPath(const QString& sPath)
{
    if (Capturing() && m_pPanel)
        m_pPanel->Tree()->SelectPath(sPath, m_oSettings.OptionFlag());
}

QString tarnFolderBrowse::CurrentPath() const
{
    return m_pPanel ? m_pPanel->Tree()->CurrentPath() : QString();
}

void tarnFolderBrowse::ShowOptionText()
{
    if (m_pPanel)
        m_pPanel->SetPrompt(m_oSettings.OptionText());
}

void tarnFolderBrowse::CaptureBrowse(ICaptureBF& oHost)
{
    if (m_bRunning)
        return;
    m_bRunning = true;
    m_bEndRequested = false;
    m_pHost = &oHost;
    delete m_pPanel.data(); // a tree left from an earlier capture

    oHost.SetCaptureBrowseForFolder(this);
    QWidget* pCapture = nullptr;
    if (!m_bEndRequested) {
        const WId hCapture = oHost.CapturehWnd();
        pCapture = hCapture ? QWidget::find(hCapture) : nullptr;
        // Without a window to live in, the browse cannot run: the host closes as if the
        // user had left, which ends the capture through the host's own path.
        if (!pCapture && !m_bEndRequested)
            oHost.Unload();
    }

    if (pCapture && !m_bEndRequested) {
        QEventLoop oLoop;
        // A host that goes away without ending the capture must not leave the loop running.
        QObject::connect(pCapture, &QObject::destroyed, &oLoop, [this] { EndCapture(); });

        m_pPanel = new tarnflbr::FolderPanel(pCapture);
        m_pPanel->SetPrompt(m_oSettings.OptionText());
        tarnflbr::FolderTree* pTree = m_pPanel->Tree();
        pTree->SetSelectionHandler([this](const QString& sPath) {
            if (m_pHost)
                m_pHost->SelectionChanged(sPath);
        });
        pTree->SetEscapeHandler([this] {
            if (m_pHost)
                m_pHost->Unload();
        });
        pTree->SelectPath(m_oSettings.InitialFolder(), m_oSettings.OptionFlag());
        pTree->setFocus();

        m_pLoop = &oLoop;
        if (!m_bEndRequested)
            oLoop.exec();
        m_pLoop = nullptr;
    }

    m_pHost = nullptr;
    m_bRunning = false;
}

void tarnFolderBrowse::EndCapture()
{
    m_bEndRequested = true;
    m_pHost = nullptr;
    if (m_pPanel) {
        m_pPanel->Tree()->SetSelectionHandler({});
        m_pPanel->Tree()->SetEscapeHandler({});
    }
    if (m_pLoop)
        m_pLoop->quit();
}
