#pragma once
// The folder-browser component: a tree of the file system's folders (folders only, filled
// level by level as they are opened, hidden folders left out; the home folder and the root
// '/' are its two tops) that runs inside a window of its host.
//
// How a caller drives a hosted browse:
//     tarnFolderBrowse oBrowse;
//     tarnBrowseSettings& oSettings = oBrowse.FolderBrowser();
//     oSettings.SethWndOwner(pMainWindow->winId());
//     oSettings.SetInitialFolder(sStartFolder);
//     oSettings.SetOptionFlag(true);
//     oSettings.SetOptionText(QString());
//     oBrowse.CaptureBrowse(oHost);   // returns once the host has called EndCapture()
//
// CaptureBrowse(oHost) calls oHost.SetCaptureBrowseForFolder(this), then oHost.CapturehWnd(),
// fills that window with the tree, selects InitialFolder and then runs the window messages in
// a nested event loop until EndCapture() is called (by the host, typically as it closes). The
// loop also ends when the capture window is destroyed. While it runs, the host may call
// FolderCreated and FolderBrowser().SetSelectedPath. Esc in the tree calls oHost.Unload().
// A second CaptureBrowse while one runs returns at once.
//
// The browse object must outlive the capture; destroying it removes the tree.
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/folderbrowse/ICaptureBF.h"
#include "platform/folderbrowse/tarnBrowseSettings.h"

class QEventLoop;

namespace tarnflbr { class FolderPanel; }

class tarnFolderBrowse
{
public:
    tarnFolderBrowse();
    ~tarnFolderBrowse();
    tarnFolderBrowse(const tarnFolderBrowse&) = delete;
    tarnFolderBrowse& operator=(const tarnFolderBrowse&) = delete;

    // The user created sPath (relative paths are taken from the current folder): during a
    // capture the tree shows and selects it, even where it would not list it; otherwise nothing.
    void FolderCreated(const QString& sPath);

    tarnBrowseSettings& FolderBrowser() { return m_oSettings; }

    void CaptureBrowse(ICaptureBF& oHost);

    // Ends the running capture: CaptureBrowse returns once the current event has been handled.
    // The tree no longer calls the host afterwards. Harmless when no capture runs.
    void EndCapture();

    // True from the start of CaptureBrowse until EndCapture.
    bool Capturing() const { return m_pHost != nullptr; }

private:
    friend class tarnBrowseSettings;
    void SelectPath(const QString& sPath);
    QString CurrentPath() const;
    void ShowOptionText();

    tarnBrowseSettings m_oSettings;
    ICaptureBF* m_pHost = nullptr;
    QPointer<tarnflbr::FolderPanel> m_pPanel;
    QEventLoop* m_pLoop = nullptr;
    bool m_bRunning = false;
    bool m_bEndRequested = false;
};
