#pragma once
// The main window: opens an archive, lists its entries, drives selection and extraction,
// answers the archive object's events with the two prompts, and keeps the settings and the
// recent lists between runs.
#include "archive/cUnzip.h"
#include "archive/cUnzipEvents.h"
#include "platform/registry/winreg.h"
#include "settings/cMRU.h"
#include "shell/cImageList.h"

#include <QItemSelectionModel>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeView;
class ZipListModel;
class cUnzipJob;

class frmUnzip : public QMainWindow, public cUnzipEvents
{
    Q_OBJECT
public:
    explicit frmUnzip(QWidget* pParent = nullptr);
    ~frmUnzip() override;

    // Lists the archive at sPath; true when it has entries (no caller needs the answer).
    bool OpenArchive(const QString& sPath);
    // Opens sPath as the Open command does once a file was chosen (command line, drop).
    void OpenArchiveFromPath(const QString& sPath);
    void EnableCommands();

    bool LoadSettings(HKEY hRoot);
    void SaveSettings(HKEY hRoot);
    void ShowFileMRU();

    // The commands, as the buttons, menus and shortcuts start them. Each is refused while an
    // engine call runs, and shows any error that reaches it instead of passing it on.
    void cmdOpen_Click();
    void cmdExtract_Click();
    void cmdAll_Click();
    void cmdInvert_Click();
    void mnuFile_Click(int nIndex);
    void mnuEdit_Click(int nIndex);
    void mnuHelp_Click(int nIndex);
    // File menu "Test": tests the selected entries (all when none is selected).
    void mnuTest_Click();
    // File menu "Extract Here" (bNamedFolder false) and "Extract to Folder Named After the
    // Archive": the marked entries go beside the archive as --extract-here puts them, with
    // their folders; existing files as the options say.
    void mnuExtractHere_Click(bool bNamedFolder);
    // Stop button and Esc: the running engine call stops at the next member.
    void cmdStop_Click();
    // A column header: sorts the list by that column; again, the other way round.
    void lvwZip_ColumnClick(int iColumn);

    // The folder and options chosen in the extract-to dialog; empty when it was cancelled.
    QString GetExtractFolder();
    // What Extract does once the dialog gave sFolder: the marked entries go there.
    void ExtractTo(const QString& sFolder);

    // cUnzipEvents: answered nested inside the engine call.
    void Cancel(const QString& sMsg, bool& bCancel) override;
    void OverWritePrompt(const QString& sFIle, int32_t& eResponse) override;
    void PasswordRequest(QString& sPassword, bool& bCancel) override;
    void Progress(int32_t lCount, const QString& sMsg) override;

    cUnzip& ArchiveObject() { return *m_cUnzip; }
    const cMRU& ExtractToMRU() const { return m_cExtractToMRU; }
    const cMRU& FileOpenMRU() const { return m_cFileOpenMRU; }
    const QString& SectionKey() const { return m_sSectionKey; }
    ZipListModel& ListModel() { return *m_pListModel; }
    QString StatusText() const;
    // True while an engine call runs.
    bool Busy() const { return m_bBusy; }
    // The engine's message lines of the last extraction or test that say why a member failed
    // or was skipped.
    const QStringList& FailureReasons() const { return m_vReasons; }

    // Controls.
    QPushButton* cmdOpen;
    QPushButton* cmdExtract;
    QPushButton* cmdAll;
    QPushButton* cmdInvert;
    QTreeView* lvwZip;
    QStatusBar* sbrMain;
    // Shown in the status bar only while an engine call runs.
    QProgressBar* prgMain;
    QPushButton* cmdStop;
    cImageList ilsIcons16;

    // Menus: each menu's entries form one array sharing one click handler.
    QMenu* mnuFileTOP;
    QMenu* mnuEditTOP;
    QMenu* mnuHelpTOP;
    std::array<QAction*, 9> mnuFile{};
    std::array<QAction*, 2> mnuEdit{};
    std::array<QAction*, 1> mnuHelp{};
    // Below Extract; not part of mnuFile, whose indexes stay as they are.
    QAction* mnuTest = nullptr;
    QAction* mnuExtractHere = nullptr;
    QAction* mnuExtractNamed = nullptr;

    // Column widths in pixels, as the list shows them at any screen resolution.
    static constexpr std::array<int, 5> kColumnPixels = {160, 32, 96, 32, 160};
    static constexpr int kListLeft = 60;  // twips
    static constexpr int kListTop = 420;  // twips

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    void CreateControls();
    void CreateMenus();
    void StartUp();
    void Layout();

    void OpenCommand();
    void SelectAll();
    void Invert();
    // Selects (Select) or reverses (Toggle) every item, in one step for a long list.
    void ApplyToEveryItem(QItemSelectionModel::SelectionFlag eHow);
    void Extract();
    void TestArchive();
    void ExtractBeside(bool bNamedFolder);
    // Copies the list's selection to the archive object's marks; every entry when none is
    // selected.
    void MarkSelectedEntries();
    void About();

    // Runs an engine request off the window's thread while the window stays live.
    void RunEngine(const std::function<void()>& fnRequest);
    // Commands that must not start while an engine call runs, disabled or enabled again.
    void SetCallCommands(bool bEnabled);
    void UpdateProgress();
    void FlushStatus();
    // Sorts a line the engine printed during a call: a failure reason, a member the user
    // chose to keep, or routine.
    void NoteEngineLine(const QString& sMsg);
    // After an extraction or a test: the failure box when members failed or were skipped,
    // or the engine reported a problem other than a stop. True when it was shown.
    bool ShowFailures(bool bTest);
    // After a request of several engine calls: the status bar's closing line for all of them.
    void ShowRequestTotals(bool bTest);

    // Runs a command unless an engine call is under way; an error reaching it is shown.
    void RunCommand(const std::function<void()>& fnCommand);
    void ShowError(const QString& sDescription, int32_t lNumber, const QString& sSource);

    // Marks an engine call for its lifetime; commands check the mark.
    class EngineCall;

    QLabel* m_pStatusPanel = nullptr;
    std::unique_ptr<cUnzipJob> m_pJob;
    QTimer m_tStatusTimer;      // the status bar shows the latest text at most this often
    QTimer m_tProgressTimer;    // progress while a call runs
    QString m_sPendingStatus;
    bool m_bStatusPending = false;
    bool m_bCloseWhenDone = false;
    bool m_bListing = false;
    int m_iSortColumn = -1;
    Qt::SortOrder m_eSortOrder = Qt::AscendingOrder;
    QStringList m_vReasons;
    int64_t m_lReasonsLeftOut = 0;
    int64_t m_lChosenSkips = 0;
    ZipListModel* m_pListModel = nullptr;
    std::unique_ptr<cUnzip> m_cUnzip;
    cMRU m_cExtractToMRU;
    cMRU m_cFileOpenMRU;
    QString m_sSectionKey;
    bool m_bBusy = false;
    bool m_bInCommand = false;
};
