#pragma once
// The settings object of a folder browse, reached through tarnFolderBrowse::FolderBrowser()
// and owned by that browse object.
//
//   OptionFlag     false (default): a folder selected through InitialFolder, SelectedPath or
//                  FolderCreated is selected and scrolled into view; true: it is also expanded,
//                  so that its subfolders show at once.
//   OptionText     a line of text shown above the tree; empty (default): no line, the tree
//                  fills the whole capture window.
//   hWndOwner      the window the browse belongs to (QWidget::winId()); kept for the caller.
//                  A hosted browse leaves the owner's enabled state and focus to the host.
//   InitialFolder  the folder selected when CaptureBrowse starts; read when it starts.
//   SelectedPath   write: during a capture, the tree selects that folder (and reports it
//                  through ICaptureBF::SelectionChanged); read: the folder selected now
//                  (empty when none is).
// Paths may be relative (to the current folder) and may end in '/'. A path that does not name
// an existing folder selects nothing and leaves the current selection as it is. A folder that
// the tree does not list (a hidden one) is shown when a path names it.
#include <QString>
#include <QtGui/qwindowdefs.h>

class tarnFolderBrowse;

class tarnBrowseSettings
{
public:
    tarnBrowseSettings(const tarnBrowseSettings&) = delete;
    tarnBrowseSettings& operator=(const tarnBrowseSettings&) = delete;

    bool OptionFlag() const { return m_bOptionFlag; }
    void SetOptionFlag(bool bOptionFlag);

    const QString& OptionText() const { return m_sOptionText; }
    void SetOptionText(const QString& sOptionText);

    WId hWndOwner() const { return m_hWndOwner; }
    void SethWndOwner(WId hWndOwner) { m_hWndOwner = hWndOwner; }

    const QString& InitialFolder() const { return m_sInitialFolder; }
    void SetInitialFolder(const QString& sInitialFolder) { m_sInitialFolder = sInitialFolder; }

    QString SelectedPath() const;
    void SetSelectedPath(const QString& sPath);

private:
    friend class tarnFolderBrowse;
    explicit tarnBrowseSettings(tarnFolderBrowse& oBrowse) : m_oBrowse(oBrowse) {}

    tarnFolderBrowse& m_oBrowse;
    bool m_bOptionFlag = false;
    QString m_sOptionText;
    WId m_hWndOwner = 0;
    QString m_sInitialFolder;
};
