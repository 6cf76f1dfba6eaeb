#pragma once
// The main window: opens an archive, lists its entries, drives selection and extraction,
// answers the archive object's events with the two prompts, and keeps the settings and the
// recent lists between runs.
#include "app/ZipListView.h"
#include "archive/cUnzip.h"
#include "archive/cUnzipEvents.h"
#include "platform/registry/winreg.h"
#include "settings/cMRU.h"
#include "shell/cImageList.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class ListColumns;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QMimeData;
class CallDisplay;
class MemberTally;
class PrivateCopies;
class ZipListModel;
class cUnzipJob;

class frmUnzip : public QMainWindow, public cUnzipEvents
{
    Q_OBJECT
public:
    explicit frmUnzip(QWidget* pParent = nullptr);
    ~frmUnzip() override;

    // Starts listing the archive at sPath; the list fills while the engine reads, and the
    // archive enters the recent list when the listing ended with entries.
    void OpenArchive(const QString& sPath);
    // Opens sPath as the Open command does once a file was chosen (command line, drop).
    void OpenArchiveFromPath(const QString& sPath);
    void EnableCommands();

    bool LoadSettings(HKEY hRoot);
    void SaveSettings(HKEY hRoot);
    void ShowFileMRU();

    // The commands, as the buttons, menus and shortcuts start them; they are disabled while an
    // engine call runs. Each shows any error that reaches it instead of passing it on. A
    // command that calls the engine returns once the call has started; CallEnded finishes it.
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
    // Stop button and Esc: the running engine call stops, also inside a large member.
    void cmdStop_Click();
    // A column header: sorts the list by that column; again, the other way round.
    void lvwZip_ColumnClick(int iColumn);

    // Enter or a double-click on a member, and the context menu's Open: the member is
    // extracted into a private folder, made read-only and opened with the desktop's
    // application for its type. A link is not opened.
    void OpenMember_Click(int nRow);
    // A drag of the selected members out of the list: they are extracted (with their folders
    // when Use Folder Names is on) into a private folder first; once they are written,
    // fnReady gets (and owns) their URLs, whole files only, for the drag to hand over. Not
    // called when nothing is selected or nothing was written.
    void ExtractForDrag(std::function<void(QMimeData*)> fnReady);
    // The private folder of the copies; empty until the first copy.
    QString PrivateCopiesFolder() const;

    // The folder and options chosen in the extract-to dialog; empty when it was cancelled.
    QString GetExtractFolder();
    // What Extract does once the dialog gave sFolder: the marked entries go there.
    void ExtractTo(const QString& sFolder);

    // cUnzipEvents, raised on the window's thread while the engine's worker waits for the
    // prompts' answers. Cancel is never raised here: the job answers it from its stop flag.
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
    bool Busy() const;
    // How the members of the last extraction or test ended.
    const MemberTally& LastTally() const;

    // Controls.
    QPushButton* cmdOpen;
    QPushButton* cmdExtract;
    QPushButton* cmdAll;
    QPushButton* cmdInvert;
    ZipListView* lvwZip;
    QStatusBar* sbrMain;
    // The filter box: the list shows only the names holding its text.
    QLineEdit* txtFind;
    // The column header's side: widths, optional columns, fitting.
    ListColumns* m_pColumns = nullptr;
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
    // The members' context menu: Open, Extract..., Test, Copy Name.
    QMenu* mnuMemberTOP = nullptr;
    std::array<QAction*, 4> mnuMember{};
    // File menu "Properties": the listed archive's facts and comment.
    QAction* mnuProperties = nullptr;
    // Edit menu "Name Encoding": how names without the UTF-8 flag are read; one entry per
    // choice, the engine's name of each in its data ("" for Auto).
    QMenu* mnuEncodingTOP = nullptr;
    std::vector<QAction*> mnuEncoding;
    // Lists the archive again with the names read in sEncoding ("" detects); the extraction
    // then uses the same.
    void mnuEncoding_Click(const QString& sEncoding);
    // Edit menu "Find": into the filter box.
    QAction* mnuFind = nullptr;
    QAction* mnuExtractHere = nullptr;
    QAction* mnuExtractNamed = nullptr;

    // Column widths in pixels, as the list shows them at any screen resolution.
    static constexpr std::array<int, 5> kColumnPixels = {160, 32, 96, 32, 160};
    // The optional columns', when first shown.
    static constexpr std::array<int, 6> kOptionalColumnPixels = {72, 72, 48, 64, 80, 120};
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
    // Esc: stops a running call, else clears the filter.
    void EscapePressed();
    void FilterChanged(const QString& sText);
    void OpenMember(int nRow);
    // The list's drag: the members are written first, the drag starts once they are.
    void DragOut_Start();
    // Extracts the entries (indexes from 1) into a new private folder, with their folders or
    // without; the marks, the target and the options are as before once the call has ended,
    // and fnWritten gets the folder when it ended well.
    void ExtractCopies(const std::vector<int32_t>& vEntries, bool bFolders, const QString& sFirstText,
                       std::function<void(const QString&)> fnWritten);
    // After a listing: columns fitted, the saved sort, the encoding found, the closing line.
    void ListingEnded();
    // The selected rows' entries, in list order.
    std::vector<int32_t> SelectedEntries() const;
    void CopyNames();
    void ShowProperties();
    void ChooseNameEncoding(const QString& sEncoding);
    // The menu's marks and the Auto entry's caption after a listing.
    void ShowNameEncoding();

    enum class CallKind { Listing, Extraction, Test };
    // Starts an engine request off the window's thread, sFirstText in the status bar, while
    // the window stays live; fnAfter runs on the window's thread once it has ended well.
    void StartCall(CallKind eKind, const QString& sFirstText, std::function<void()> fnRequest,
                   std::function<void()> fnAfter);
    // The job has finished: the window is as before the call, then what follows the call runs.
    void CallEnded();
    // What can start a call, disabled while one runs or enabled again.
    void SetCallCommands(bool bEnabled);
    // After an extraction or a test: the closing line; then the failure box or, for a clean
    // test, the information box.
    void ShowClosingLine(bool bTest);
    void ShowResultBox(bool bTest);

    // Runs a command; an error reaching it is shown.
    void RunCommand(const std::function<void()>& fnCommand);
    void ShowError(const QString& sDescription, int32_t lNumber, const QString& sSource);

    QLabel* m_pStatusPanel = nullptr;
    std::unique_ptr<cUnzipJob> m_pJob;
    std::unique_ptr<PrivateCopies> m_pCopies;
    // The sort saved at the last close, for the first listing of this run.
    int m_iRestoreSortColumn = -1;
    Qt::SortOrder m_eRestoreSortOrder = Qt::AscendingOrder;
    // The window's place and size at the last close; empty at the first start.
    QRect m_rSavedGeometry;
    bool m_bSavedMaximized = false;
    std::unique_ptr<CallDisplay> m_pCallDisplay;
    CallKind m_eCall = CallKind::Listing;
    std::function<void()> m_fnAfterCall;
    // Runs when the call ends however it ended (Extract Here puts the folder option back).
    std::function<void()> m_fnCallCleanup;
    QElapsedTimer m_tCallClock;
    int m_iSortColumn = -1;
    Qt::SortOrder m_eSortOrder = Qt::AscendingOrder;
    ZipListModel* m_pListModel = nullptr;
    std::unique_ptr<cUnzip> m_cUnzip;
    cMRU m_cExtractToMRU;
    cMRU m_cFileOpenMRU;
    QString m_sSectionKey;
};
