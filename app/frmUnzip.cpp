#include "app/frmUnzip.h"

#include "app/AppResources.h"
#include "app/CallDisplay.h"
#include "app/ClosingLine.h"
#include "app/FailureBox.h"
#include "app/ZipListModel.h"
#include "app/frmOverwrite.h"
#include "app/frmPassword.h"
#include "archive/MemberTally.h"
#include "archive/cUnzipJob.h"
#include "archive/mUnzip.h"
#include "common/CorvexError.h"
#include "common/Twips.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/StartFolder.h"
#include "dialogs/WindowFit.h"
#include "dialogs/frmExtractTo.h"
#include "cli/ExtractHere.h"
#include "platform/folderbrowse/tarnFolderBrowse.h"
#include "settings/cRegistry.h"
#include "settings/cRegistryBatch.h"
#include "shell/GCommonDialog.h"
#include "shell/mDesktopNotice.h"
#include "shell/mFileIcons.h"
#include "shell/mRecentFiles.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

#include <exception>
#include <utility>

namespace {

const QString kDefaultKey = QStringLiteral("DEFAULT");

} // namespace

frmUnzip::frmUnzip(QWidget* pParent) : QMainWindow(pParent)
{
    InitAppResources();
    setWindowTitle(tr("Unzip Tester"));
    setWindowIcon(AppIcon());
    setFont(dialogfonts::Tahoma());
    CreateControls();
    CreateMenus();
    setAcceptDrops(true);
    move(TwipsToPixelsX(930), TwipsToPixelsY(1095));
    resize(TwipsToPixelsX(8685), TwipsToPixelsY(5940));
    // The size is the whole window's, frame included, and the window stays on its screen.
    FitWindow(this, QSize(TwipsToPixelsX(8685), TwipsToPixelsY(5940)));
    StartUp();
}

frmUnzip::~frmUnzip()
{
    // A call still running stops first: it works on the archive object.
    m_pJob.reset();
    // The list draws from ilsIcons16, which goes with the members before the child widgets.
    lvwZip->setModel(nullptr);
    delete m_pListModel;
}

void frmUnzip::CreateControls()
{
    auto* pClient = new QWidget(this);
    setCentralWidget(pClient);
    pClient->installEventFilter(this);

    const auto button = [pClient](const QString& sCaption, int iLeft, bool bEnabled) {
        auto* b = new QPushButton(sCaption, pClient);
        b->setGeometry(TwipsRect(iLeft, 60, 1155, 315));
        b->setEnabled(bEnabled);
        b->setAutoDefault(false);
        return b;
    };
    cmdOpen = button(tr("&Open..."), 60, true);
    cmdExtract = button(tr("&Extract..."), 1260, false);
    cmdAll = button(tr("&Select All"), 2460, false);
    cmdInvert = button(tr("&Invert"), 3660, false);
    connect(cmdOpen, &QPushButton::clicked, this, &frmUnzip::cmdOpen_Click);
    connect(cmdExtract, &QPushButton::clicked, this, &frmUnzip::cmdExtract_Click);
    connect(cmdAll, &QPushButton::clicked, this, &frmUnzip::cmdAll_Click);
    connect(cmdInvert, &QPushButton::clicked, this, &frmUnzip::cmdInvert_Click);

    lvwZip = new QTreeView(pClient);
    lvwZip->setGeometry(TwipsRect(kListLeft, kListTop, 7575, 5235));
    lvwZip->setRootIsDecorated(false);
    lvwZip->setItemsExpandable(false);
    lvwZip->setUniformRowHeights(true);
    lvwZip->setAllColumnsShowFocus(true);
    lvwZip->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwZip->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwZip->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwZip->setSortingEnabled(false);
    lvwZip->setIconSize(QSize(ilsIcons16.ImageWidth(), ilsIcons16.ImageHeight()));
    lvwZip->header()->setStretchLastSection(false);
    lvwZip->header()->setSectionsMovable(false);
    lvwZip->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvwZip->header()->setSectionsClickable(true);
    connect(lvwZip->header(), &QHeaderView::sectionClicked, this, &frmUnzip::lvwZip_ColumnClick);

    sbrMain = new QStatusBar(this);
    sbrMain->setSizeGripEnabled(true);
    sbrMain->setFixedHeight(TwipsToPixelsY(255));
    m_pStatusPanel = new QLabel(sbrMain);
    m_pStatusPanel->setObjectName(QStringLiteral("Panel1"));
    // A long line is cut, it never widens the window.
    m_pStatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pStatusPanel->setMinimumWidth(0);
    // Member names and the engine's lines are shown as they are, never as markup.
    m_pStatusPanel->setTextFormat(Qt::PlainText);
    sbrMain->addWidget(m_pStatusPanel, 1);
    prgMain = new QProgressBar(sbrMain);
    prgMain->setObjectName(QStringLiteral("prgMain"));
    prgMain->setFixedWidth(TwipsToPixelsX(3300));
    prgMain->setMaximumHeight(TwipsToPixelsY(255) - 2);
    prgMain->setTextVisible(true);
    prgMain->hide();
    sbrMain->addPermanentWidget(prgMain);
    cmdStop = new QPushButton(tr("Stop"), sbrMain);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setAutoDefault(false);
    cmdStop->setFocusPolicy(Qt::NoFocus);
    cmdStop->hide();
    sbrMain->addPermanentWidget(cmdStop);
    connect(cmdStop, &QPushButton::clicked, this, &frmUnzip::cmdStop_Click);
    auto* pEsc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(pEsc, &QShortcut::activated, this, &frmUnzip::cmdStop_Click);
    setStatusBar(sbrMain);

    ilsIcons16.ListImages().Add(kDefaultKey, StdPicture::FromImage(QImage(QStringLiteral(":/corvex/default16.png"))));
}

void frmUnzip::CreateMenus()
{
    mnuFileTOP = menuBar()->addMenu(tr("&File"));
    mnuEditTOP = menuBar()->addMenu(tr("&Edit"));
    mnuHelpTOP = menuBar()->addMenu(tr("&Help"));

    const std::array<QString, 9> sFileCaptions = {
        tr("&Open..."), tr("Ex&tract..."), QStringLiteral("-"),
        QString(), QString(), QString(), QString(), QStringLiteral("-"), tr("&Close")};
    for (size_t i = 0; i < mnuFile.size(); ++i) {
        // "-" stands for a plain separator, without a text of its own.
        QAction* a = sFileCaptions[i] == QLatin1String("-") ? mnuFileTOP->addSeparator()
                                                             : mnuFileTOP->addAction(sFileCaptions[i]);
        connect(a, &QAction::triggered, this, [this, i] { mnuFile_Click(static_cast<int>(i)); });
        mnuFile[i] = a;
    }
    mnuFile[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFile[1]->setShortcut(QKeySequence(Qt::Key_F5));
    mnuFile[1]->setEnabled(false);
    for (size_t i = 2; i <= 6; ++i)
        mnuFile[i]->setVisible(false);
    mnuTest = new QAction(tr("Te&st"), this);
    mnuTest->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuTest->setEnabled(false);
    mnuFileTOP->insertAction(mnuFile[2], mnuTest);
    connect(mnuTest, &QAction::triggered, this, &frmUnzip::mnuTest_Click);
    mnuExtractHere = new QAction(tr("Extract &Here"), this);
    mnuExtractNamed = new QAction(tr("Extract to Folder &Named After the Archive"), this);
    for (QAction* a : {mnuExtractHere, mnuExtractNamed}) {
        a->setEnabled(false);
        mnuFileTOP->insertAction(mnuFile[2], a);
        connect(a, &QAction::triggered, this, [this, a] { mnuExtractHere_Click(a == mnuExtractNamed); });
    }

    const std::array<QString, 2> sEditCaptions = {tr("&Select All"), tr("&Invert Selection")};
    for (size_t i = 0; i < mnuEdit.size(); ++i) {
        QAction* a = mnuEditTOP->addAction(sEditCaptions[i]);
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, i] { mnuEdit_Click(static_cast<int>(i)); });
        mnuEdit[i] = a;
    }
    mnuEdit[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

    mnuHelp[0] = mnuHelpTOP->addAction(tr("&About..."));
    connect(mnuHelp[0], &QAction::triggered, this, [this] { mnuHelp_Click(0); });
}

void frmUnzip::StartUp()
{
    m_cUnzip = std::make_unique<cUnzip>();
    m_pListModel = new ZipListModel(*m_cUnzip, ilsIcons16, kDefaultKey, this);
    lvwZip->setModel(m_pListModel);

    // Widths are pixels: going through twips and back keeps them at any resolution.
    m_pListModel->SetHeaders({tr("Filename"), tr("Size"), tr("Date"), tr("Packed"), tr("Folder")});
    for (size_t i = 0; i < kColumnPixels.size(); ++i)
        lvwZip->header()->resizeSection(static_cast<int>(i),
                                        TwipsToPixelsX(PixelsToTwipsX(kColumnPixels[i])));

    m_cUnzip->SetEvents(this);
    m_pJob = std::make_unique<cUnzipJob>(*m_cUnzip);
    connect(m_pJob.get(), &cUnzipJob::Finished, this, &frmUnzip::CallEnded);
    m_pCallDisplay = std::make_unique<CallDisplay>(*m_cUnzip, *prgMain, *m_pStatusPanel);

    m_sSectionKey = QStringLiteral("SOFTWARE\\Tarnwell\\Corvex");
    // The machine's settings are defaults: every value and list the user has is read over them,
    // so a user key that lacks a part (an interrupted save, an older version) loses nothing.
    LoadSettings(HKEY_LOCAL_MACHINE);
    LoadSettings(HKEY_CURRENT_USER);
}

// ---- commands --------------------------------------------------------------------------

void frmUnzip::RunCommand(const std::function<void()>& fnCommand)
{
    QString sDescription;
    int32_t lNumber = 0;
    QString sSource;
    bool bFailed = false;
    try {
        fnCommand();
    } catch (const CorvexError& e) {
        bFailed = true;
        sDescription = e.Description();
        lNumber = e.Number();
        sSource = e.Source();
    } catch (const std::exception& e) {
        bFailed = true;
        sDescription = QString::fromLocal8Bit(e.what());
        sSource = ErrorSource(QStringLiteral(".Corvex"));
    }
    if (!bFailed)
        return;
    // A listing cut short leaves no entries behind the list: the entry commands must follow,
    // or Extract would unpack an archive that was never shown.
    EnableCommands();
    ShowError(sDescription, lNumber, sSource);
}

void frmUnzip::ShowError(const QString& sDescription, int32_t lNumber, const QString& sSource)
{
    QMessageBox::critical(this, QGuiApplication::applicationDisplayName(),
                          sDescription + tr("\n\nError ") + QString::number(lNumber)
                              + QStringLiteral(" (") + sSource + QLatin1Char(')'));
}

void frmUnzip::cmdOpen_Click() { RunCommand([this] { OpenCommand(); }); }
void frmUnzip::cmdExtract_Click() { RunCommand([this] { Extract(); }); }
void frmUnzip::cmdAll_Click() { RunCommand([this] { SelectAll(); }); }
void frmUnzip::cmdInvert_Click() { RunCommand([this] { Invert(); }); }

void frmUnzip::mnuFile_Click(int nIndex)
{
    switch (nIndex) {
    case 0:
        RunCommand([this] { OpenCommand(); });
        break;
    case 1:
        RunCommand([this] { Extract(); });
        break;
    case 8:
        close();
        break;
    default:
        if (nIndex >= 3 && nIndex <= 6) {
            const QString sPath = mnuFile[static_cast<size_t>(nIndex)]->data().toString();
            if (!sPath.isEmpty())
                RunCommand([this, sPath] { OpenArchive(sPath); });
        }
        break;
    }
}

void frmUnzip::lvwZip_ColumnClick(int iColumn)
{
    if (m_pListModel->Count() == 0)
        return;
    // A new column sorts up, the same column again reverses.
    m_eSortOrder = iColumn == m_iSortColumn && m_eSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                   : Qt::AscendingOrder;
    m_iSortColumn = iColumn;
    m_pListModel->sort(iColumn, m_eSortOrder);
    lvwZip->header()->setSortIndicator(iColumn, m_eSortOrder);
    lvwZip->header()->setSortIndicatorShown(true);
}

void frmUnzip::mnuTest_Click() { RunCommand([this] { TestArchive(); }); }
void frmUnzip::mnuExtractHere_Click(bool bNamedFolder) { RunCommand([this, bNamedFolder] { ExtractBeside(bNamedFolder); }); }

void frmUnzip::cmdStop_Click()
{
    cmdStop->setEnabled(false);
    m_pJob->Stop();
}

void frmUnzip::mnuEdit_Click(int nIndex)
{
    if (nIndex == 0)
        RunCommand([this] { SelectAll(); });
    else if (nIndex == 1)
        RunCommand([this] { Invert(); });
}

void frmUnzip::mnuHelp_Click(int nIndex)
{
    if (nIndex == 0)
        RunCommand([this] { About(); });
}

void frmUnzip::OpenCommand()
{
    QString sFilename;
    QString sFileTitle;
    bool bReadOnly = false;
    // Java archives, Android packages, e-books, comic books and browser extensions are ZIP
    // archives under other names.
    QString sFilter = tr("Zip Files (*.ZIP)|*.ZIP|ZIP-based Files (*.JAR;*.APK;*.EPUB;*.CBZ;*.XPI)|"
                         "*.JAR;*.APK;*.EPUB;*.CBZ;*.XPI|All Files (*.*)|*.*");
    int32_t lFilterIndex = 1;
    int32_t lFlags = 0;
    GCommonDialog cDialog;
    if (cDialog.DlgGetOpenFileName(sFilename, sFileTitle, true, false, bReadOnly, false, sFilter, lFilterIndex,
                                   QString(), tr("Choose Zip FIle to Open"), QStringLiteral("ZIP"),
                                   static_cast<int32_t>(winId()), lFlags, false, nullptr))
        OpenArchive(sFilename);
}

void frmUnzip::OpenArchiveFromPath(const QString& sPath)
{
    RunCommand([this, sPath] { OpenArchive(sPath); });
}

void frmUnzip::OpenArchive(const QString& sPath)
{
    m_pListModel->Clear();
    // Every listing starts in the archive's order.
    m_iSortColumn = -1;
    lvwZip->header()->setSortIndicatorShown(false);
    m_cUnzip->SetZipFile(sPath);
    StartCall(CallKind::Listing, tr("Opening %1...").arg(sPath), [this] { m_cUnzip->Directory(); },
              [this, sPath] {
                  if (m_cUnzip->FileCount() > 0) {
                      m_cFileOpenMRU.Add(sPath);
                      AddToRecentFiles(sPath);
                      ShowFileMRU();
                  }
              });
}

void frmUnzip::EnableCommands()
{
    const bool bEnabled = m_cUnzip->FileCount() > 0;
    cmdExtract->setEnabled(bEnabled);
    mnuFile[1]->setEnabled(bEnabled);
    cmdAll->setEnabled(bEnabled);
    mnuEdit[0]->setEnabled(bEnabled);
    cmdInvert->setEnabled(bEnabled);
    mnuEdit[1]->setEnabled(bEnabled);
    mnuTest->setEnabled(bEnabled);
    mnuExtractHere->setEnabled(bEnabled);
    mnuExtractNamed->setEnabled(bEnabled);
}

void frmUnzip::SetCallCommands(bool bEnabled)
{
    cmdOpen->setEnabled(bEnabled);
    mnuFile[0]->setEnabled(bEnabled);
    for (size_t i = 3; i <= 6; ++i)
        mnuFile[i]->setEnabled(bEnabled);
    mnuFile[8]->setEnabled(bEnabled);
    mnuHelp[0]->setEnabled(bEnabled);
    // Sorting would reorder rows the listing still adds; a drop would open another archive.
    lvwZip->header()->setSectionsClickable(bEnabled);
    setAcceptDrops(bEnabled);
    if (!bEnabled) {
        for (QWidget* w : {static_cast<QWidget*>(cmdExtract), static_cast<QWidget*>(cmdAll),
                           static_cast<QWidget*>(cmdInvert)})
            w->setEnabled(false);
        for (QAction* a : {mnuFile[1], mnuEdit[0], mnuEdit[1], mnuTest, mnuExtractHere, mnuExtractNamed})
            a->setEnabled(false);
    }
}

void frmUnzip::StartCall(CallKind eKind, const QString& sFirstText, std::function<void()> fnRequest,
                         std::function<void()> fnAfter)
{
    m_eCall = eKind;
    m_fnAfterCall = std::move(fnAfter);
    SetCallCommands(false);
    cmdStop->setEnabled(true);
    cmdStop->show();
    std::function<void()> fnTick;
    if (eKind == CallKind::Listing)
        fnTick = [this] { m_pListModel->Grow(); };
    m_pCallDisplay->Begin(sFirstText, std::move(fnTick));
    // The window paints once before the engine starts: leftovers of a dialog that just
    // closed do not stay on the screen while the engine works.
    repaint();
    m_tCallClock.start();
    m_pJob->Start(std::move(fnRequest));
}

void frmUnzip::CallEnded()
{
    m_pCallDisplay->End();
    cmdStop->hide();
    // Only the Test command tests; the option goes back whatever happened.
    if (m_eCall == CallKind::Test)
        m_cUnzip->SetTestZip(false);
    if (m_fnCallCleanup)
        std::exchange(m_fnCallCleanup, nullptr)();
    SetCallCommands(true);
    // A listing cut short leaves no entries behind the list: the entry commands follow it.
    EnableCommands();
    const std::function<void()> fnAfter = std::move(m_fnAfterCall);
    m_fnAfterCall = nullptr;
    const std::exception_ptr pError = m_pJob->Error();
    if (!pError && m_eCall != CallKind::Listing)
        ShowClosingLine(m_eCall == CallKind::Test);
    // The desktop hears how a long call ended when the user looks elsewhere, before any box
    // waits for an answer.
    HideTaskbarProgress();
    NoticeCallEnded(m_tCallClock.elapsed(), m_pStatusPanel->text(), isActiveWindow());
    RunCommand([&] {
        if (pError)
            std::rethrow_exception(pError);
        if (fnAfter)
            fnAfter();
    });
}

void frmUnzip::SelectAll()
{
    ApplyToEveryItem(QItemSelectionModel::Select);
}

void frmUnzip::Invert()
{
    ApplyToEveryItem(QItemSelectionModel::Toggle);
}

void frmUnzip::ApplyToEveryItem(QItemSelectionModel::SelectionFlag eHow)
{
    if (m_pListModel->Count() == 0)
        return;
    const QItemSelection all(m_pListModel->index(0, 0),
                             m_pListModel->index(m_pListModel->Count() - 1, ZipListModel::kColumnCount - 1));
    lvwZip->selectionModel()->select(all, eHow | QItemSelectionModel::Rows);
}

void frmUnzip::MarkSelectedEntries()
{
    // The selection goes to the archive object by item key ("File12" names entry 12).
    // Asking the selection row by row costs its number of ranges each time: a scattered
    // selection of a long list is walked range by range instead.
    std::vector<bool> vRowSelected(static_cast<size_t>(m_pListModel->Count()), false);
    for (const QItemSelectionRange& range : lvwZip->selectionModel()->selection())
        for (int nRow = range.top(); nRow <= range.bottom(); ++nRow)
            vRowSelected[static_cast<size_t>(nRow)] = true;
    bool bAnySelected = false;
    for (int nRow = 0; nRow < m_pListModel->Count(); ++nRow) {
        const int32_t lIndex = m_pListModel->Key(nRow).mid(4).toInt();
        const bool bSelected = vRowSelected[static_cast<size_t>(nRow)];
        m_cUnzip->SetFileSelected(lIndex, bSelected);
        bAnySelected = bAnySelected || bSelected;
    }
    if (!bAnySelected)
        for (int32_t i = 1; i <= m_cUnzip->FileCount(); ++i)
            m_cUnzip->SetFileSelected(i, true);
}

void frmUnzip::Extract()
{
    MarkSelectedEntries();
    const QString sFolder = GetExtractFolder();
    if (sFolder.isEmpty())
        return;
    ExtractTo(sFolder);
}

void frmUnzip::ExtractTo(const QString& sFolder)
{
    m_cExtractToMRU.Add(sFolder);
    m_cUnzip->SetUnzipFolder(sFolder);
    QString sShown = sFolder;
    mUnzip::ToBackslashes(sShown);
    StartCall(CallKind::Extraction, tr("Extracting to %1...").arg(sShown), [this] { m_cUnzip->Unzip(); },
              [this] { ShowResultBox(false); });
}

void frmUnzip::ExtractBeside(bool bNamedFolder)
{
    MarkSelectedEntries();
    const QString sArchive = m_cUnzip->ZipFile();
    QString sError;
    bool bMadeFolder = bNamedFolder;
    QString sFolder;
    if (bNamedFolder) {
        sFolder = MakeNewFolder(QFileInfo(sArchive).absolutePath(), FolderNameFor(sArchive), sError);
    } else {
        QStringList vPaths;
        for (int32_t i = 1; i <= m_cUnzip->FileCount(); ++i)
            if (m_cUnzip->FileSelected(i))
                vPaths << m_cUnzip->FileDirectory(i) + QLatin1Char('\\') + m_cUnzip->Filename(i);
        sFolder = ExtractHereFolder(sArchive, vPaths, false, bMadeFolder, sError);
    }
    if (sFolder.isEmpty())
        throw CorvexError(75, ErrorSource(QStringLiteral(".Corvex")), sError);
    // Folders are kept here whatever the option says. The option, and a folder made for the
    // archive that stayed empty (declined, stopped, failed), are put back when the call ends.
    const bool bUseFolderNames = m_cUnzip->UseFolderNames();
    m_cUnzip->SetUseFolderNames(true);
    m_fnCallCleanup = [this, bUseFolderNames, bMadeFolder, sFolder] {
        m_cUnzip->SetUseFolderNames(bUseFolderNames);
        if (bMadeFolder)
            QDir().rmdir(sFolder);
    };
    try {
        ExtractTo(sFolder);
    } catch (...) {
        std::exchange(m_fnCallCleanup, nullptr)();
        throw;
    }
}

void frmUnzip::TestArchive()
{
    MarkSelectedEntries();
    // The option is set by the request itself: a call that does not start leaves it off.
    StartCall(
        CallKind::Test, tr("Testing..."),
        [this] {
            m_cUnzip->SetTestZip(true);
            m_cUnzip->Unzip();
        },
        [this] { ShowResultBox(true); });
}

void frmUnzip::ShowClosingLine(bool bTest)
{
    const MemberTally& tTally = m_pJob->Tally();
    const int32_t lResult = m_cUnzip->LastResult();
    const bool bStopped = lResult == EngineStopped;
    // Without a member's end the engine's own last line says what happened (an archive
    // that cannot be read, a name that matched nothing).
    if (!tTally.AnyReport() && lResult != EngineOk && !bStopped)
        return;
    CallSummary tCall;
    tCall.bTest = bTest;
    tCall.bStopped = bStopped;
    tCall.lMembersToDo = m_cUnzip->Progress().lMembersToDo.load();
    tCall.sFolder = m_cUnzip->UnzipFolder();
    mUnzip::ToBackslashes(tCall.sFolder);
    m_pStatusPanel->setText(ClosingLine(tTally, tCall));
}

void frmUnzip::ShowResultBox(bool bTest)
{
    const MemberTally& tTally = m_pJob->Tally();
    const int32_t lResult = m_cUnzip->LastResult();
    if (ShowFailureBox(this, tTally, lResult, bTest) || lResult == EngineStopped || !bTest)
        return;
    const int64_t lTested = tTally.Count(MemberTally::Done);
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                             lTested == 1 ? tr("1 member tested, no errors")
                                          : tr("%1 members tested, no errors").arg(lTested));
}

QString frmUnzip::GetExtractFolder()
{
    // The dialog enables the window again as it closes; the guard also covers an error.
    setEnabled(false);
    const std::unique_ptr<frmUnzip, void (*)(frmUnzip*)> enableAgain(this, [](frmUnzip* p) {
        p->setEnabled(true);
    });
    frmExtractTo oDialog(this);
    oDialog.LoadMRU(m_cExtractToMRU);
    oDialog.SetOverwritePrompt(m_cUnzip->PromptToOverwrite());
    oDialog.SetUseFolderNames(m_cUnzip->UseFolderNames());
    {
        tarnFolderBrowse oBrowse;
        tarnBrowseSettings& oSettings = oBrowse.FolderBrowser();
        oSettings.SethWndOwner(winId());
        oSettings.SetInitialFolder(m_cExtractToMRU.Count() > 0
                                       ? m_cExtractToMRU.Item(1)
                                       : ExtractStartFolder(QCoreApplication::applicationDirPath()));
        oSettings.SetOptionFlag(true);
        oSettings.SetOptionText(QString());
        oBrowse.CaptureBrowse(oDialog);
    }
    if (oDialog.Cancelled())
        return QString();
    m_cExtractToMRU.Add(oDialog.SelectedFolder());
    m_cUnzip->SetPromptToOverwrite(oDialog.OverwritePrompt());
    m_cUnzip->SetUseFolderNames(oDialog.UseFolderNames());
    return oDialog.SelectedFolder();
}

void frmUnzip::About()
{
    int32_t lMajor = 0;
    int32_t lMinor = 0;
    int32_t lRevision = 0;
    OleDate dDate = 0;
    QString sExtraInfo;
    m_cUnzip->GetVersion(lMajor, lMinor, lRevision, dDate, sExtraInfo);
    const QString sEngine = QString::number(lMajor) + QLatin1Char('.') + QString::number(lMinor)
                            + QLatin1Char('.') + QString::number(lRevision);
    QString sText = tr("Unzip Tester\nCorvex version %1\n\nUnzip engine version %2")
                        .arg(QStringLiteral(CORVEX_VERSION), sEngine);
    if (!sExtraInfo.trimmed().isEmpty())
        sText += QLatin1Char(' ') + sExtraInfo.trimmed();
    sText += tr("\n\nProject home: see README.md in the Corvex source tree");
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(), sText);
}

// ---- layout and closing ------------------------------------------------------------------

bool frmUnzip::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // The client area gets its size from the window's own layout, after the window's resize
    // and again at the first showing: the list follows it.
    if (pObject == centralWidget() && pEvent->type() == QEvent::Resize)
        Layout();
    return QMainWindow::eventFilter(pObject, pEvent);
}

void frmUnzip::Layout()
{
    // The client area below the menu bar; the status bar is docked at its bottom.
    const QWidget* pClient = centralWidget();
    if (!pClient || isMinimized())
        return;
    const int iClientWidth = pClient->width();
    const int iClientHeight = pClient->height() + (sbrMain->isHidden() ? 0 : sbrMain->height());
    const int iLeft = TwipsToPixelsX(kListLeft);
    const int iTop = TwipsToPixelsY(kListTop);
    const int iWidth = iClientWidth - 2 * iLeft;
    const int iHeight = iClientHeight - iTop - sbrMain->height() - TwipsToPixelsY(PixelsToTwipsY(4));
    // Too small a window leaves the list as it was.
    if (iWidth < 0 || iHeight < 0)
        return;
    lvwZip->setGeometry(iLeft, iTop, iWidth, iHeight);
}

void frmUnzip::closeEvent(QCloseEvent* pEvent)
{
    // The engine call stops first; the window closes, and saves, when it has ended.
    if (Busy()) {
        m_pJob->Stop();
        connect(m_pJob.get(), &cUnzipJob::Finished, this, &QWidget::close,
                static_cast<Qt::ConnectionType>(Qt::SingleShotConnection | Qt::UniqueConnection));
        pEvent->ignore();
        return;
    }
    for (HKEY hRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        try {
            SaveSettings(hRoot);
        } catch (...) {
            // A root that may not be written does not keep the other one or the close back.
        }
    }
    pEvent->accept();
}

// ---- drop --------------------------------------------------------------------------------

namespace {

// The first local file among the dropped URLs; empty when there is none.
QString FirstLocalFile(const QMimeData* pData)
{
    if (pData && pData->hasUrls())
        for (const QUrl& url : pData->urls())
            if (url.isLocalFile())
                return url.toLocalFile();
    return QString();
}

// A window of the program waits for an answer (a command's dialog): an archive opened behind
// it would change what that command works on.
bool ModalShown()
{
    return QApplication::activeModalWidget() != nullptr;
}

} // namespace

void frmUnzip::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (!ModalShown() && !FirstLocalFile(pEvent->mimeData()).isEmpty())
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

void frmUnzip::dropEvent(QDropEvent* pEvent)
{
    const QString sPath = FirstLocalFile(pEvent->mimeData());
    if (ModalShown() || sPath.isEmpty()) {
        pEvent->ignore();
        return;
    }
    pEvent->acceptProposedAction();
    // The drag source waits for the drop to end: open once it has.
    QTimer::singleShot(0, this, [this, sPath] { OpenArchiveFromPath(sPath); });
}

// ---- settings ----------------------------------------------------------------------------

bool frmUnzip::LoadSettings(HKEY hRoot)
{
    // Each step that fails is skipped. Only what this root holds is applied, so a value or
    // list it lacks keeps what an earlier load gave; true when all three keys were there.
    const auto attempt = [](const std::function<void()>& fnStep) {
        try {
            fnStep();
        } catch (...) {
        }
    };
    cRegistry cR;
    cR.SetClassKey(hRoot);
    cR.SetSectionKey(m_sSectionKey);
    if (!cR.KeyExists())
        return false;
    cR.SetValueType(REG_DWORD);
    const auto loadOption = [&](const QString& sName, void (cUnzip::*pfnSet)(bool)) {
        attempt([&] {
            cR.SetValueKey(sName);
            const RegistryValue vValue = cR.Value();
            if (!vValue.IsEmpty())
                (m_cUnzip.get()->*pfnSet)(vValue.ToInt32() != 0);
        });
    };
    loadOption(QStringLiteral("UseFolderNames"), &cUnzip::SetUseFolderNames);
    loadOption(QStringLiteral("OverwritePrompt"), &cUnzip::SetPromptToOverwrite);

    const auto loadList = [&](const QString& sSubKey, cMRU& cList) {
        cR.SetSectionKey(m_sSectionKey + sSubKey);
        if (!cR.KeyExists())
            return false;
        attempt([&] { cList.DeSerialise(cR); });
        return true;
    };
    const bool bExtractTo = loadList(QStringLiteral("\\ExtractToMRU"), m_cExtractToMRU);
    const bool bFileOpen = loadList(QStringLiteral("\\FileOpenMRU"), m_cFileOpenMRU);
    if (bFileOpen)
        attempt([&] { ShowFileMRU(); });
    return bExtractTo && bFileOpen;
}

void frmUnzip::SaveSettings(HKEY hRoot)
{
    // One save, one commit: a few milliseconds instead of a disk sync per value.
    cRegistryBatch oBatch(hRoot);
    cRegistry cR;
    cR.SetClassKey(hRoot);
    // The recent lists are one person's history: they never go where every user reads them.
    // Lists an administrator put under the machine's key stay as they were.
    if (hRoot != HKEY_LOCAL_MACHINE) {
        cR.SetSectionKey(m_sSectionKey + QStringLiteral("\\ExtractToMRU"));
        m_cExtractToMRU.Serialise(cR);
        cR.SetSectionKey(m_sSectionKey + QStringLiteral("\\FileOpenMRU"));
        m_cFileOpenMRU.Serialise(cR);
    }
    cR.SetValueType(REG_DWORD);
    cR.SetSectionKey(m_sSectionKey);
    cR.SetValueKey(QStringLiteral("UseFolderNames"));
    cR.SetValue(RegistryValue(static_cast<int16_t>(m_cUnzip->UseFolderNames() ? 1 : 0)));
    cR.SetValueKey(QStringLiteral("OverwritePrompt"));
    cR.SetValue(RegistryValue(static_cast<int16_t>(m_cUnzip->PromptToOverwrite() ? 1 : 0)));
    oBatch.Commit();
}

void frmUnzip::ShowFileMRU()
{
    const int32_t lCount = m_cFileOpenMRU.Count();
    const int32_t lLimit = std::min<int32_t>(lCount, 4);
    // The list shrinks only at start-up, when the user's list replaces a longer one of the
    // machine's: entries it no longer fills are hidden again.
    for (int32_t n = lLimit + 1; n <= 4; ++n)
        mnuFile[static_cast<size_t>(n + 2)]->setVisible(false);
    mnuFile[2]->setVisible(lCount > 0);
    if (lCount == 0)
        return;
    for (int32_t n = 1; n <= lLimit; ++n) {
        QAction* a = mnuFile[static_cast<size_t>(n + 2)];
        const QString sItem = m_cFileOpenMRU.Item(n);
        a->setVisible(true);
        a->setText(QStringLiteral("&") + QString::number(n) + QStringLiteral(") ") + sItem);
        a->setData(sItem);
        if (n == 1) {
            // Checkable only while checked: an unchecked entry shows no empty box.
            const bool bChecked = m_cUnzip->FileCount() > 0;
            a->setCheckable(bChecked);
            a->setChecked(bChecked);
        }
    }
}

// ---- events of the archive object --------------------------------------------------------

void frmUnzip::Cancel(const QString& sMsg, bool& bCancel)
{
    // Stop is the job's own flag, which the engine watches itself.
    Q_UNUSED(sMsg);
    Q_UNUSED(bCancel);
}

void frmUnzip::OverWritePrompt(const QString& sFIle, int32_t& eResponse)
{
    frmOverwrite dlg(this);
    dlg.SetTheCaption(tr("Do you want to overwrite the existing copy of ") + sFIle + tr("?"));
    dlg.exec();
    const bool bAll = dlg.ApplyToAll();
    switch (dlg.Response()) {
    case frmOverwrite::IDYES:
        eResponse = bAll ? OverwriteAll : OverwriteYes;
        break;
    case frmOverwrite::IDNO:
        eResponse = bAll ? OverwriteNone : OverwriteNo;
        break;
    default:
        eResponse = OverwriteNone;
        break;
    }
}

void frmUnzip::PasswordRequest(QString& sPassword, bool& bCancel)
{
    frmPassword dlg(this);
    dlg.SetPrompt(m_cUnzip->PasswordPrompt());
    dlg.exec();
    if (dlg.Cancelled())
        bCancel = true;
    else
        sPassword = dlg.Password();
}

void frmUnzip::Progress(int32_t lCount, const QString& sMsg)
{
    Q_UNUSED(lCount);
    m_pCallDisplay->ShowLine(sMsg);
}

QString frmUnzip::StatusText() const
{
    return m_pStatusPanel->text();
}

bool frmUnzip::Busy() const
{
    return m_pJob->Running();
}

const MemberTally& frmUnzip::LastTally() const
{
    return m_pJob->Tally();
}
