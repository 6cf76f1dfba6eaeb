#pragma once
// "Extract To Folder...": the user picks the folder to extract into and the two extraction
// options. The folder tree inside it belongs to the folder-browser component, which places it
// into picCapture; the dialog is the component's ICaptureBF host.
//
// How the main window drives it (one dialog and one browse object per Extract command):
//     setEnabled(false);                          // the dialog re-enables it as it closes
//     frmExtractTo oDialog(this);                 // this: the main window, the dialog's owner
//     oDialog.LoadMRU(m_cExtractToMRU);
//     oDialog.SetOverwritePrompt(m_cUnzip.PromptToOverwrite());
//     oDialog.SetUseFolderNames(m_cUnzip.UseFolderNames());
//     {
//         tarnFolderBrowse oBrowse;
//         tarnBrowseSettings& oSettings = oBrowse.FolderBrowser();
//         oSettings.SethWndOwner(winId());
//         oSettings.SetInitialFolder(sFolder);
//         oSettings.SetOptionFlag(true);
//         oSettings.SetOptionText(QString());
//         oBrowse.CaptureBrowse(oDialog);          // shows the dialog; returns after it closed
//     }
//     if (!oDialog.Cancelled()) { ... oDialog.SelectedFolder(), OverwritePrompt(), UseFolderNames() }
//
// The dialog shows itself (modeless, owned by the main window) when the component asks for
// CapturehWnd. Extract To, Cancel, Esc and the close box all close it; each way ends the
// capture and leaves the owner enabled and focused. The results stay readable after closing.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/folderbrowse/ICaptureBF.h"

class cMRU;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

class frmExtractTo : public QDialog, public ICaptureBF
{
    Q_OBJECT

public:
    // pOwner: the main window; it is re-enabled and given the focus when the dialog closes.
    explicit frmExtractTo(QWidget* pOwner);
    ~frmExtractTo() override;

    // Copies the recent target folders (item 1 first); call before the browse starts.
    void LoadMRU(const cMRU& cTheMRU);

    bool OverwritePrompt() const { return m_bOverwritePrompt; }
    void SetOverwritePrompt(bool bOverwritePrompt) { m_bOverwritePrompt = bOverwritePrompt; }
    bool UseFolderNames() const { return m_bUseFolderNames; }
    void SetUseFolderNames(bool bUseFolderNames) { m_bUseFolderNames = bUseFolderNames; }

    // True unless the user pressed Extract To.
    bool Cancelled() const { return m_bCancelled; }
    // The folder the tree reported last; empty until it reported one.
    const QString& SelectedFolder() const { return m_sSelectedFolder; }

    // ICaptureBF, called by the folder-browser component.
    WId CapturehWnd() override;
    void SelectionChanged(const QString& sPath) override;
    void SetCaptureBrowseForFolder(tarnFolderBrowse* oBrowse) override;
    void Unload() override;

    // Esc: the same as Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void CreateControls();
    void Form_Load();
    void Form_QueryUnload();
    void CloseDialog();
    void RestoreOwner();
    // The box's text as an absolute folder (a relative one below the selected folder).
    QString TypedFolder() const;
    QString AbsoluteFolder(const QString& sPath) const;

    void chkUseFolderNames_Click();
    void chkOverwritePrompt_Click();
    void cboExtractTo_Click(int nIndex);
    void cmdPick_Click();
    void cmdExtract_Click();
    void cmdCancel_Click();
    void cmdNewFolder_Click();

    QWidget* m_pOwner;
    tarnFolderBrowse* m_cFolderBrowse = nullptr;
    bool m_bCancelled = true;
    QStringList m_sMRU;            // the recent-folder copy; its size is the count
    QString m_sSelectedFolder;
    bool m_bOverwritePrompt = false;
    bool m_bUseFolderNames = false;
    bool m_bLoaded = false;

    QLabel* lblExtractTo = nullptr;
    QComboBox* cboExtractTo = nullptr;
    QPushButton* cmdPick = nullptr;
    QCheckBox* chkUseFolderNames = nullptr;
    QCheckBox* chkOverwritePrompt = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* imgTARN = nullptr;
    QLabel* lblFolder = nullptr;
    QFrame* picCapture = nullptr;
    QPushButton* cmdExtract = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdNewFolder = nullptr;
};
