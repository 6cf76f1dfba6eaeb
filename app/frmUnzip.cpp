#include "app/frmUnzip.h"

#include "app/AppResources.h"
#include "app/ZipListModel.h"
#include "app/frmOverwrite.h"
#include "app/frmPassword.h"
#include "common/CorvexError.h"
#include "common/Twips.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/StartFolder.h"
#include "dialogs/WindowFit.h"
#include "dialogs/frmExtractTo.h"
#include "engine/cUnzipJob.h"
#include "engine/mUnzip.h"
#include "platform/folderbrowse/tarnFolderBrowse.h"
#include "settings/cRegistry.h"
#include "settings/cRegistryBatch.h"
#include "shell/GCommonDialog.h"
#include "shell/mDesktopNotice.h"
#include "shell/mFileIcons.h"
#include "shell/mRecentFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

#include <exception>

namespace {

const QString kDefaultKey = QStringLiteral("DEFAULT");

// While the engine works: the status bar's text changes at most, and the progress is
// shown, this often.
constexpr int kStatusMs = 50;
constexpr int kProgressMs = 50;

// The failure box lists at most this many reasons.
constexpr qsizetype kMaxReasons = 10000;

} // namespace

class frmUnzip::EngineCall
{
public:
    explicit EngineCall(frmUnzip& owner) : m_owner(owner)
    {
        m_owner.m_bBusy = true;
        m_owner.m_vReasons.clear();
        m_owner.m_lReasonsLeftOut = 0;
        m_owner.m_lChosenSkips = 0;
        m_owner.SetCallCommands(false);
        m_owner.prgMain->setRange(0, 0);
        m_owner.prgMain->setValue(0);
        m_owner.prgMain->setFormat(QString());
        m_owner.prgMain->show();
        m_owner.cmdStop->setEnabled(true);
        m_owner.cmdStop->show();
        m_owner.m_tProgressTimer.start(kProgressMs);
    }
    ~EngineCall()
    {
        m_owner.m_tProgressTimer.stop();
        m_owner.FlushStatus();
        m_owner.prgMain->hide();
        m_owner.cmdStop->hide();
        m_owner.m_bBusy = false;
        m_owner.SetCallCommands(true);
        m_owner.EnableCommands();
    }
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;

private:
    frmUnzip& m_owner;
};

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
    mnuTest = new QAction(tr("&Test"), this);
    mnuTest->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuTest->setEnabled(false);
    mnuFileTOP->insertAction(mnuFile[2], mnuTest);
    connect(mnuTest, &QAction::triggered, this, &frmUnzip::mnuTest_Click);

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
    m_tStatusTimer.setSingleShot(true);
    connect(&m_tStatusTimer, &QTimer::timeout, this, &frmUnzip::FlushStatus);
    connect(&m_tProgressTimer, &QTimer::timeout, this, &frmUnzip::UpdateProgress);

    m_sSectionKey = QStringLiteral("SOFTWARE\\Tarnwell\\Corvex");
    // The machine's settings are defaults: every value and list the user has is read over them,
    // so a user key that lacks a part (an interrupted save, an older version) loses nothing.
    LoadSettings(HKEY_LOCAL_MACHINE);
    LoadSettings(HKEY_CURRENT_USER);
}

// ---- commands --------------------------------------------------------------------------

void frmUnzip::RunCommand(const std::function<void()>& fnCommand)
{
    if (m_bBusy || m_bInCommand)
        return;
    m_bInCommand = true;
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
    m_bInCommand = false;
    // The window was closed while the engine worked: the call has stopped, now it closes.
    if (m_bCloseWhenDone)
        QTimer::singleShot(0, this, &QWidget::close);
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
        if (!m_bBusy && !m_bInCommand)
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
    if (m_bBusy || m_pListModel->Count() == 0)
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

void frmUnzip::cmdStop_Click()
{
    if (m_bBusy) {
        cmdStop->setEnabled(false);
        m_pJob->Stop();
    }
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

bool frmUnzip::OpenArchive(const QString& sPath)
{
    m_pListModel->Clear();
    // Every listing starts in the archive's order.
    m_iSortColumn = -1;
    lvwZip->header()->setSortIndicatorShown(false);
    m_cUnzip->SetZipFile(sPath);
    m_bListing = true;
    try {
        RunEngine([this] { m_cUnzip->Directory(); });
    } catch (...) {
        m_bListing = false;
        m_pListModel->Grow();
        throw;
    }
    m_bListing = false;
    m_pListModel->Grow();

    const int32_t lCount = m_cUnzip->FileCount();
    if (lCount > 0) {
        m_cFileOpenMRU.Add(sPath);
        AddToRecentFiles(sPath);
        ShowFileMRU();
    }
    EnableCommands();
    return lCount > 0;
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
}

void frmUnzip::SetCallCommands(bool bEnabled)
{
    cmdOpen->setEnabled(bEnabled);
    mnuFile[0]->setEnabled(bEnabled);
    for (size_t i = 3; i <= 6; ++i)
        mnuFile[i]->setEnabled(bEnabled);
    mnuFile[8]->setEnabled(bEnabled);
    mnuHelp[0]->setEnabled(bEnabled);
    if (!bEnabled) {
        for (QWidget* w : {static_cast<QWidget*>(cmdExtract), static_cast<QWidget*>(cmdAll),
                           static_cast<QWidget*>(cmdInvert)})
            w->setEnabled(false);
        for (QAction* a : {mnuFile[1], mnuEdit[0], mnuEdit[1], mnuTest})
            a->setEnabled(false);
    }
}

void frmUnzip::RunEngine(const std::function<void()>& fnRequest)
{
    EngineCall call(*this);
    // The window paints once before the engine starts: leftovers of a dialog that just
    // closed do not stay on the screen while the engine works.
    repaint();
    QElapsedTimer tCall;
    tCall.start();
    // The desktop hears how a long call ended when the user looks elsewhere.
    const auto tellDesktop = qScopeGuard([&] {
        HideTaskbarProgress();
        NoticeCallEnded(tCall.elapsed(), m_pStatusPanel->text(), isActiveWindow());
    });
    m_pJob->Run(fnRequest);
}

void frmUnzip::UpdateProgress()
{
    // A listing shows its rows as they come.
    if (m_bListing)
        m_pListModel->Grow();
    const cUnzip::CallProgress& p = m_cUnzip->Progress();
    const int64_t lToDo = p.lMembersToDo.load(std::memory_order_relaxed);
    if (lToDo <= 0)
        return; // a listing: the bar shows that work goes on
    const int64_t lDone = std::min(lToDo, p.lMembersStarted.load(std::memory_order_relaxed));
    // The bar counts in members; a range of int is enough for any archive the list holds.
    prgMain->setRange(0, static_cast<int>(std::min<int64_t>(lToDo, INT32_MAX)));
    prgMain->setValue(static_cast<int>(std::min<int64_t>(lDone, INT32_MAX)));
    ShowTaskbarProgress(static_cast<double>(lDone) / static_cast<double>(lToDo));
    const int64_t lBytesToDo = p.lBytesToDo.load(std::memory_order_relaxed);
    QString sFormat = tr("%1/%2 members").arg(lDone).arg(lToDo);
    if (lBytesToDo > 0) {
        const QLocale locale;
        const int64_t lBytes = std::min(lBytesToDo, p.lBytesStarted.load(std::memory_order_relaxed));
        sFormat += QStringLiteral(", ") + locale.formattedDataSize(lBytes, 1) + QLatin1Char('/')
                   + locale.formattedDataSize(lBytesToDo, 1);
    }
    prgMain->setFormat(sFormat);
}

void frmUnzip::FlushStatus()
{
    m_tStatusTimer.stop();
    if (!m_bStatusPending)
        return;
    m_bStatusPending = false;
    m_pStatusPanel->setText(m_sPendingStatus);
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
    RunEngine([this] { m_cUnzip->Unzip(); });
    ShowRequestTotals(false);
    ShowFailures(false);
}

void frmUnzip::ShowRequestTotals(bool bTest)
{
    // Each engine call closes with its own figures; a selection that took several calls
    // closes with the whole request's, in the engine's words.
    if (m_cUnzip->LastCallCount() < 2)
        return;
    const EngineResults& c = m_cUnzip->LastCounts();
    QString sLine;
    if (bTest) {
        sLine = (c.MembersDone == 1 ? tr("1 file tested, ") : tr("%1 files tested, ").arg(c.MembersDone))
                + (c.MembersFailed ? tr("%1 with errors").arg(c.MembersFailed) : tr("no errors"));
    } else {
        QString sFolder = m_cUnzip->UnzipFolder();
        mUnzip::ToBackslashes(sFolder);
        sLine = (c.MembersDone == 1 ? tr("1 file extracted to %1") : tr("%1 files extracted to %2").arg(c.MembersDone))
                    .arg(sFolder);
    }
    if (c.MembersSkipped)
        sLine += tr(", %1 skipped").arg(c.MembersSkipped);
    if (c.MembersFailed && !bTest)
        sLine += tr(", %1 failed").arg(c.MembersFailed);
    m_pStatusPanel->setText(sLine);
}

void frmUnzip::TestArchive()
{
    MarkSelectedEntries();
    // Only this request tests; the option goes back whatever happens.
    m_cUnzip->SetTestZip(true);
    const std::unique_ptr<cUnzip, void (*)(cUnzip*)> testOff(m_cUnzip.get(), [](cUnzip* p) {
        p->SetTestZip(false);
    });
    RunEngine([this] { m_cUnzip->Unzip(); });
    ShowRequestTotals(true);
    if (ShowFailures(true) || m_cUnzip->LastResult() == EngineStopped)
        return;
    const auto lTested = static_cast<int>(m_cUnzip->LastCounts().MembersDone);
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                             lTested == 1 ? tr("1 member tested, no errors")
                                          : tr("%1 members tested, no errors").arg(lTested));
}

bool frmUnzip::ShowFailures(bool bTest)
{
    const EngineResults& tCounts = m_cUnzip->LastCounts();
    const int32_t lResult = m_cUnzip->LastResult();
    const int64_t lMembers = std::max<int64_t>(
        0, int64_t(tCounts.MembersFailed) + int64_t(tCounts.MembersSkipped) - m_lChosenSkips);
    if (lMembers == 0 && (lResult == EngineOk || lResult == EngineStopped))
        return false;
    QString sText;
    if (lMembers == 1)
        sText = bTest ? tr("1 member failed the test or was skipped.") : tr("1 member failed or was skipped.");
    else if (lMembers > 1)
        sText = (bTest ? tr("%1 members failed the test or were skipped.") : tr("%1 members failed or were skipped."))
                    .arg(lMembers);
    else
        sText = tr("The unzip engine reported a problem (result %1).").arg(lResult);
    QString sDetails = m_vReasons.join(QLatin1Char('\n'));
    if (m_lReasonsLeftOut > 0)
        sDetails += QLatin1Char('\n') + tr("... and %1 more").arg(m_lReasonsLeftOut);
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), sText, QMessageBox::Ok, this);
    if (!sDetails.isEmpty()) {
        box.setInformativeText(tr("The details say why."));
        box.setDetailedText(sDetails);
    }
    box.exec();
    return true;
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
    if (m_bBusy) {
        m_bCloseWhenDone = true;
        m_pJob->Stop();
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

} // namespace

void frmUnzip::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (!m_bBusy && !m_bInCommand && !FirstLocalFile(pEvent->mimeData()).isEmpty())
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

void frmUnzip::dropEvent(QDropEvent* pEvent)
{
    const QString sPath = FirstLocalFile(pEvent->mimeData());
    if (m_bBusy || m_bInCommand || sPath.isEmpty()) {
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
    Q_UNUSED(sMsg);
    // Only Stop changes the answer; without it the engine goes on as asked.
    if (m_bBusy && m_pJob->StopRequested())
        bCancel = true;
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
    dlg.exec();
    if (dlg.Cancelled())
        bCancel = true;
    else
        sPassword = dlg.Password();
}

void frmUnzip::Progress(int32_t lCount, const QString& sMsg)
{
    Q_UNUSED(lCount);
    if (!m_bBusy) {
        m_pStatusPanel->setText(sMsg);
        return;
    }
    NoteEngineLine(sMsg);
    // Many lines a second: the latest shows when the timer runs out, and the last one when
    // the call ends.
    m_sPendingStatus = sMsg;
    m_bStatusPending = true;
    if (!m_tStatusTimer.isActive())
        m_tStatusTimer.start(kStatusMs);
}

void frmUnzip::NoteEngineLine(const QString& sMsg)
{
    // The engine's routine lines and its closing line say nothing about a failure. Most lines
    // are routine: they are known by their start, without a pattern.
    static const std::array<QLatin1StringView, 5> vRoutine = {
        QLatin1StringView(" extracting: "), QLatin1StringView("    linking: "), QLatin1StringView("   creating: "),
        QLatin1StringView("wrong password for "), QLatin1StringView("stopped before ")};
    for (const QLatin1StringView& sStart : vRoutine)
        if (sMsg.startsWith(sStart))
            return;
    if (sMsg.startsWith(QLatin1StringView("    testing: ")) && sMsg.endsWith(QLatin1StringView("  OK")))
        return;
    static const QRegularExpression closing(
        QStringLiteral("^\\d+ (files? (extracted|tested)|members?, )"));
    static const QRegularExpression chosen(QStringLiteral(
        "^(kept the existing file (?!.* \\(overwriting is off\\)$)|skipped .*: the existing file is not older$)"));
    if (closing.match(sMsg).hasMatch())
        return;
    if (chosen.match(sMsg).hasMatch()) {
        ++m_lChosenSkips;
        return;
    }
    if (m_vReasons.size() < kMaxReasons)
        m_vReasons.append(sMsg);
    else
        ++m_lReasonsLeftOut;
}

QString frmUnzip::StatusText() const
{
    return m_pStatusPanel->text();
}
