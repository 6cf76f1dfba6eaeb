#include "app/frmUnzip.h"

#include "app/AppResources.h"
#include "app/CallDisplay.h"
#include "app/ClosingLine.h"
#include "app/ElidedTipDelegate.h"
#include "app/FailureBox.h"
#include "app/ListLayout.h"
#include "app/NameEncodings.h"
#include "app/PrivateCopies.h"
#include "app/StatusTexts.h"
#include "app/ZipListView.h"
#include "app/frmProperties.h"
#include "app/ZipListModel.h"
#include "app/frmOverwrite.h"
#include "app/frmPassword.h"
#include "archive/MemberTally.h"
#include "archive/cUnzipJob.h"
#include "archive/mUnzip.h"
#include "common/CorvexError.h"
#include "common/Twips.h"
#include "common/VisibleText.h"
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
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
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
    StartUp();
    if (!m_rSavedGeometry.isEmpty()) {
        // Where the user left it, as long as that is on a screen.
        setGeometry(m_rSavedGeometry);
        FitWindow(this);
        if (m_bSavedMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // The size is the whole window's, frame included, and the window stays on its screen.
        FitWindow(this, QSize(TwipsToPixelsX(8685), TwipsToPixelsY(5940)));
    }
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
    // A translated caption longer than its button widens it, the buttons after it move on
    // by as much; the English captions keep the designed row.
    int iShift = 0;
    for (QPushButton* b : {cmdOpen, cmdExtract, cmdAll, cmdInvert}) {
        const QStyle* pStyle = b->style();
        const int iNeed = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&')))
                          + 2 * (pStyle->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
                                 + pStyle->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b));
        QRect r = b->geometry().translated(iShift, 0);
        if (iNeed > r.width()) {
            iShift += iNeed - r.width();
            r.setWidth(iNeed);
        }
        b->setGeometry(r);
    }

    txtFind = new QLineEdit(pClient);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setPlaceholderText(tr("Find"));
    txtFind->setClearButtonEnabled(true);
    txtFind->setGeometry(TwipsRect(4875, 60, 2760, 315).translated(iShift, 0));
    connect(txtFind, &QLineEdit::textChanged, this, &frmUnzip::FilterChanged);
    // Enter in the box goes on to the rows it left.
    connect(txtFind, &QLineEdit::returnPressed, this, [this] {
        if (m_pListModel->Count() == 0)
            return;
        if (!lvwZip->currentIndex().isValid())
            lvwZip->setCurrentIndex(m_pListModel->index(0, 0));
        lvwZip->setFocus(Qt::OtherFocusReason);
    });

    lvwZip = new ZipListView(pClient);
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
    lvwZip->setItemDelegate(new ElidedTipDelegate(lvwZip));
    lvwZip->setDragEnabled(true);
    lvwZip->setDragDropMode(QAbstractItemView::DragOnly);
    lvwZip->SetDragStart([this] { DragOut_Start(); });
    connect(lvwZip, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid())
            OpenMember_Click(index.row());
    });
    lvwZip->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto fnMemberMenu = [this](const QPoint& at) {
        if (Busy() || !lvwZip->indexAt(at).isValid())
            return;
        mnuMemberTOP->popup(lvwZip->viewport()->mapToGlobal(at));
    };
    connect(lvwZip, &QWidget::customContextMenuRequested, this, fnMemberMenu);
    // Shift+F10 asks for it as the Menu key does, on keyboards without one: at the current row.
    auto* pMenuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), lvwZip);
    pMenuKey->setContext(Qt::WidgetShortcut);
    connect(pMenuKey, &QShortcut::activated, this,
            [this, fnMemberMenu] { fnMemberMenu(lvwZip->visualRect(lvwZip->currentIndex()).center()); });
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
    // Names and engine lines are shown as they are, never read as markup.
    m_pStatusPanel->setTextFormat(Qt::PlainText);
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
    connect(pEsc, &QShortcut::activated, this, &frmUnzip::EscapePressed);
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
    mnuProperties = new QAction(tr("P&roperties..."), this);
    mnuProperties->setEnabled(false);
    mnuFileTOP->insertAction(mnuFile[8], mnuProperties);
    mnuFileTOP->insertSeparator(mnuFile[8]);
    connect(mnuProperties, &QAction::triggered, this, [this] { RunCommand([this] { ShowProperties(); }); });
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
    mnuEditTOP->addSeparator();
    mnuFind = mnuEditTOP->addAction(tr("&Find"));
    mnuFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(mnuFind, &QAction::triggered, this, [this] {
        txtFind->setFocus(Qt::ShortcutFocusReason);
        txtFind->selectAll();
    });
    mnuEditTOP->addSeparator();
    mnuEncodingTOP = mnuEditTOP->addMenu(tr("Name &Encoding"));
    auto* pEncodings = new QActionGroup(this);
    for (const NameEncodingChoice& c : NameEncodingChoices()) {
        QAction* a = mnuEncodingTOP->addAction(c.sCaption);
        a->setCheckable(true);
        a->setData(c.sEngineName);
        a->setChecked(c.sEngineName.isEmpty());
        pEncodings->addAction(a);
        const QString sName = c.sEngineName;
        connect(a, &QAction::triggered, this, [this, sName] { mnuEncoding_Click(sName); });
        mnuEncoding.push_back(a);
        if (c.sEngineName.isEmpty())
            mnuEncodingTOP->addSeparator();
    }

    mnuMemberTOP = new QMenu(this);
    const std::array<QString, 4> sMemberCaptions = {tr("&Open"), tr("&Extract..."), tr("Te&st"), tr("Copy &Name")};
    for (size_t i = 0; i < mnuMember.size(); ++i)
        mnuMember[i] = mnuMemberTOP->addAction(sMemberCaptions[i]);
    mnuMemberTOP->setDefaultAction(mnuMember[0]);
    connect(mnuMember[0], &QAction::triggered, this, [this] {
        if (lvwZip->currentIndex().isValid())
            OpenMember_Click(lvwZip->currentIndex().row());
    });
    connect(mnuMember[1], &QAction::triggered, this, &frmUnzip::cmdExtract_Click);
    connect(mnuMember[2], &QAction::triggered, this, &frmUnzip::mnuTest_Click);
    connect(mnuMember[3], &QAction::triggered, this, [this] { RunCommand([this] { CopyNames(); }); });

    mnuHelp[0] = mnuHelpTOP->addAction(tr("&About..."));
    connect(mnuHelp[0], &QAction::triggered, this, [this] { mnuHelp_Click(0); });
}

void frmUnzip::StartUp()
{
    m_cUnzip = std::make_unique<cUnzip>();
    m_pListModel = new ZipListModel(*m_cUnzip, ilsIcons16, kDefaultKey, this);
    lvwZip->setModel(m_pListModel);

    // Widths are pixels: going through twips and back keeps them at any resolution.
    m_pListModel->SetHeaders({tr("Filename"), tr("Size"), tr("Date"), tr("Packed"), tr("Folder"), tr("Method"),
                              tr("CRC-32"), tr("Ratio"), tr("Encrypted"), tr("Modes"), tr("Link target")});
    std::array<int, ZipListModel::kColumnCount> vPixels{};
    for (size_t i = 0; i < vPixels.size(); ++i)
        vPixels[i] = TwipsToPixelsX(PixelsToTwipsX(i < kColumnPixels.size() ? kColumnPixels[i]
                                                                            : kOptionalColumnPixels[i - kColumnPixels.size()]));
    m_pColumns = new ListColumns(*lvwZip->header(), *m_pListModel, vPixels);
    m_pColumns->SetSourceHeaders({QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Date"),
                                  QStringLiteral("Packed"), QStringLiteral("Folder"), QStringLiteral("Method"),
                                  QStringLiteral("CRC-32"), QStringLiteral("Ratio"), QStringLiteral("Encrypted"),
                                  QStringLiteral("Modes"), QStringLiteral("Link target")});
    m_pColumns->FitColumns();

    m_cUnzip->SetEvents(this);
    m_pJob = std::make_unique<cUnzipJob>(*m_cUnzip);
    connect(m_pJob.get(), &cUnzipJob::Finished, this, &frmUnzip::CallEnded);
    m_pCallDisplay = std::make_unique<CallDisplay>(*m_cUnzip, *prgMain, *m_pStatusPanel);
    // The status bar's lines about members come from how each ended (handed over by the job).
    m_cUnzip->SetOutcomes(m_pCallDisplay.get());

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
    // A description can hold a path or a member name: plain text, with hidden characters marked.
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    VisibleText(sDescription) + tr("\n\nError ") + QString::number(lNumber) + QStringLiteral(" (")
                        + sSource + QLatin1Char(')'),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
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
    {
        const QSignalBlocker block(txtFind);
        txtFind->clear();
    }
    // A chosen encoding belongs to the archive it was chosen for.
    if (sPath != m_cUnzip->ZipFile())
        m_cUnzip->SetNameEncoding(QString());
    m_pListModel->Clear();
    // Every listing starts in the archive's order.
    m_iSortColumn = -1;
    lvwZip->header()->setSortIndicatorShown(false);
    m_cUnzip->SetZipFile(sPath);
    m_pListModel->SetListing(true);
    StartCall(CallKind::Listing, tr("Opening %1...").arg(sPath), [this] { m_cUnzip->Directory(); },
              [this, sPath] {
                  ListingEnded();
                  if (m_cUnzip->FileCount() > 0) {
                      m_cFileOpenMRU.Add(sPath);
                      AddToRecentFiles(sPath);
                      ShowFileMRU();
                  }
              });
}

void frmUnzip::ListingEnded()
{
    m_pColumns->FitColumns();
    // The first listing of a run is sorted as the list was when the program last closed.
    if (m_iRestoreSortColumn >= 0 && m_pListModel->Count() > 0) {
        m_iSortColumn = m_iRestoreSortColumn;
        m_eSortOrder = m_eRestoreSortOrder;
        m_pListModel->sort(m_iSortColumn, m_eSortOrder);
        lvwZip->header()->setSortIndicator(m_iSortColumn, m_eSortOrder);
        lvwZip->header()->setSortIndicatorShown(true);
    }
    if (m_pListModel->Count() > 0)
        m_iRestoreSortColumn = -1;
    ShowNameEncoding();
    // The closing line in the user's language, from the figures the engine's line is made of.
    if (m_cUnzip->ArchiveKnown() && (m_cUnzip->LastResult() == EngineOk || m_cUnzip->LastResult() == EngineWarning)) {
        int64_t lUnpacked = 0;
        int64_t lPacked = 0;
        for (int32_t i = 1; i <= m_cUnzip->FileCount(); ++i) {
            lUnpacked += m_cUnzip->FileSize(i);
            lPacked += m_cUnzip->FilePackedSize(i);
        }
        m_pStatusPanel->setText(StatusTexts::ListingTotals(static_cast<int64_t>(m_cUnzip->ArchiveMemberCount()),
                                                           lUnpacked, lPacked));
    }
    // The comment is easy to miss: the totals line tells of it.
    if (!m_cUnzip->ArchiveComment().isEmpty())
        m_pStatusPanel->setText(m_pStatusPanel->text() + tr(" (has a comment)"));
}

void frmUnzip::EnableCommands()
{
    const bool bEnabled = m_cUnzip->FileCount() > 0;
    // Extract, Test, Select All and Invert act on the rows shown: a filter that shows none
    // leaves them nothing to act on (the archive object would take no selection for all).
    const bool bShown = bEnabled && m_pListModel->Count() > 0;
    cmdExtract->setEnabled(bShown);
    mnuFile[1]->setEnabled(bShown);
    cmdAll->setEnabled(bShown);
    mnuEdit[0]->setEnabled(bShown);
    cmdInvert->setEnabled(bShown);
    mnuEdit[1]->setEnabled(bShown);
    mnuTest->setEnabled(bShown);
    mnuProperties->setEnabled(bEnabled);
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
        for (QAction* a : {mnuFile[1], mnuEdit[0], mnuEdit[1], mnuTest, mnuProperties, mnuExtractHere, mnuExtractNamed})
            a->setEnabled(false);
    }
}

void frmUnzip::StartCall(CallKind eKind, const QString& sFirstText, std::function<void()> fnRequest,
                         std::function<void()> fnAfter)
{
    // Read before the request runs: the worker may set the options for its call and put them back.
    CallDisplay::MemberWork eWork = CallDisplay::MemberWork::None;
    if (eKind == CallKind::Test)
        eWork = CallDisplay::MemberWork::Test;
    else if (eKind == CallKind::Extraction)
        eWork = m_cUnzip->UseFolderNames() ? CallDisplay::MemberWork::Extract : CallDisplay::MemberWork::ExtractFlat;
    // The job refuses a second call while one runs: then nothing here has changed yet. The
    // window's set-up after it still comes first, since the job's events wait for the loop.
    m_pJob->Start(std::move(fnRequest));
    m_tCallClock.start();
    m_eCall = eKind;
    m_fnAfterCall = std::move(fnAfter);
    SetCallCommands(false);
    cmdStop->setEnabled(true);
    cmdStop->show();
    std::function<void()> fnTick;
    if (eKind == CallKind::Listing)
        fnTick = [this] { m_pListModel->Grow(); };
    m_pCallDisplay->Begin(sFirstText, eWork, std::move(fnTick));
    // The window paints at once: leftovers of a dialog that just closed do not stay on the
    // screen while the engine works.
    repaint();
}

void frmUnzip::CallEnded()
{
    m_pCallDisplay->End();
    cmdStop->hide();
    // Only the Test command tests; the option goes back whatever happened.
    if (m_eCall == CallKind::Test)
        m_cUnzip->SetTestZip(false);
    // The listing's further facts may be read now, whether it ended well or not.
    if (m_eCall == CallKind::Listing)
        m_pListModel->SetListing(false);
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
    // A filtered list: what the filter hides is not part of the request.
    const bool bFiltered = m_pListModel->Count() < m_cUnzip->FileCount();
    if (bFiltered)
        for (int32_t i = 1; i <= m_cUnzip->FileCount(); ++i)
            m_cUnzip->SetFileSelected(i, false);
    bool bAnySelected = false;
    for (int nRow = 0; nRow < m_pListModel->Count(); ++nRow) {
        const int32_t lIndex = m_pListModel->Key(nRow).mid(4).toInt();
        const bool bSelected = vRowSelected[static_cast<size_t>(nRow)];
        m_cUnzip->SetFileSelected(lIndex, bSelected);
        bAnySelected = bAnySelected || bSelected;
    }
    if (!bAnySelected && bFiltered)
        for (int nRow = 0; nRow < m_pListModel->Count(); ++nRow)
            m_cUnzip->SetFileSelected(m_pListModel->EntryIndex(nRow), true);
    else if (!bAnySelected)
        for (int32_t i = 1; i <= m_cUnzip->FileCount(); ++i)
            m_cUnzip->SetFileSelected(i, true);
}

// ---- members handed to other programs ----------------------------------------------------

std::vector<int32_t> frmUnzip::SelectedEntries() const
{
    std::vector<int32_t> v;
    std::vector<int> vRows;
    for (const QModelIndex& i : lvwZip->selectionModel()->selectedRows())
        vRows.push_back(i.row());
    std::sort(vRows.begin(), vRows.end());
    for (int nRow : vRows)
        v.push_back(m_pListModel->EntryIndex(nRow));
    return v;
}

QString frmUnzip::PrivateCopiesFolder() const { return m_pCopies ? m_pCopies->Root() : QString(); }

namespace {

// The user's marks, target and options, put back once the copies are written.
class SavedRequest
{
public:
    explicit SavedRequest(cUnzip& c)
        : m_c(c), m_sFolder(c.UnzipFolder()), m_bFolders(c.UseFolderNames()), m_bPrompt(c.PromptToOverwrite()),
          m_bOverwrite(c.OverwriteExisting())
    {
        m_vMarks.reserve(static_cast<size_t>(c.FileCount()));
        for (int32_t i = 1; i <= c.FileCount(); ++i)
            m_vMarks.push_back(c.FileSelected(i));
    }
    void Restore() const
    {
        for (int32_t i = 1; i <= m_c.FileCount() && static_cast<size_t>(i) <= m_vMarks.size(); ++i)
            m_c.SetFileSelected(i, m_vMarks[static_cast<size_t>(i - 1)]);
        m_c.SetUnzipFolder(m_sFolder);
        m_c.SetUseFolderNames(m_bFolders);
        m_c.SetPromptToOverwrite(m_bPrompt);
        m_c.SetOverwriteExisting(m_bOverwrite);
    }

private:
    cUnzip& m_c;
    std::vector<bool> m_vMarks;
    QString m_sFolder;
    bool m_bFolders;
    bool m_bPrompt;
    bool m_bOverwrite;
};

} // namespace

void frmUnzip::ExtractCopies(const std::vector<int32_t>& vEntries, bool bFolders, const QString& sFirstText,
                             std::function<void(const QString&)> fnWritten)
{
    if (!m_pCopies)
        m_pCopies = std::make_unique<PrivateCopies>();
    const QString sFolder = m_pCopies->NewFolder();
    if (sFolder.isEmpty())
        throw CorvexError(75, ErrorSource(QStringLiteral(".Corvex")),
                          tr("No private folder for copies could be made."));
    auto pSaved = std::make_shared<const SavedRequest>(*m_cUnzip);
    for (int32_t i = 1; i <= m_cUnzip->FileCount(); ++i)
        m_cUnzip->SetFileSelected(i, false);
    for (int32_t i : vEntries)
        m_cUnzip->SetFileSelected(i, true);
    m_cUnzip->SetUnzipFolder(sFolder);
    m_cUnzip->SetUseFolderNames(bFolders);
    m_cUnzip->SetPromptToOverwrite(false);
    m_cUnzip->SetOverwriteExisting(false);
    StartCall(
        CallKind::Extraction, sFirstText,
        [this, pSaved] {
            // Put back on the worker as soon as the engine is done, also when it failed: the
            // window reads none of it while the call runs.
            struct Restore {
                const SavedRequest& t;
                ~Restore() { t.Restore(); }
            } restore{*pSaved};
            m_cUnzip->Unzip();
        },
        [this, sFolder, fnWritten = std::move(fnWritten)] {
            ShowFailureBox(this, m_pJob->Tally(), m_cUnzip->LastResult(), false);
            PrivateCopies::MakeReadOnly(sFolder);
            fnWritten(sFolder);
        });
}

void frmUnzip::OpenMember_Click(int nRow)
{
    if (!Busy())
        RunCommand([this, nRow] { OpenMember(nRow); });
}

void frmUnzip::OpenMember(int nRow)
{
    if (nRow < 0 || nRow >= m_pListModel->Count())
        return;
    const int32_t lEntry = m_pListModel->EntryIndex(nRow);
    const QString sName = m_cUnzip->Filename(lEntry);
    // A link points elsewhere: opening it would open what it names, not the member.
    const QString sLink = tr("%1 is a link and is not opened.").arg(VisibleText(sName));
    if (m_cUnzip->FileIsLink(lEntry)) {
        m_pStatusPanel->setText(sLink);
        return;
    }
    ExtractCopies({lEntry}, false, tr("Opening %1...").arg(sName), [this, sName, sLink](const QString& sFolder) {
        const QString sPath = sFolder + QLatin1Char('/') + sName;
        const QFileInfo info(sPath);
        if (info.isSymLink()) {
            m_pStatusPanel->setText(sLink);
            return;
        }
        if (!info.isFile())
            return; // the failure box has said why
        QDesktopServices::openUrl(QUrl::fromLocalFile(sPath));
        m_pStatusPanel->setText(tr("Opened %1").arg(VisibleText(sName)));
    });
}

void frmUnzip::DragOut_Start()
{
    ExtractForDrag([this](QMimeData* pData) {
        // The button let go while the members were written: there is nothing to drop any more.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            lvwZip->RunDrag(pData);
        else
            delete pData;
    });
}

void frmUnzip::ExtractForDrag(std::function<void(QMimeData*)> fnReady)
{
    if (Busy())
        return;
    RunCommand([this, &fnReady] {
        const std::vector<int32_t> vEntries = SelectedEntries();
        if (vEntries.empty())
            return;
        const qsizetype lCount = static_cast<qsizetype>(vEntries.size());
        ExtractCopies(vEntries, m_cUnzip->UseFolderNames(), tr("Preparing the members to drop..."),
                      [this, lCount, fnReady = std::move(fnReady)](const QString& sFolder) {
                          QList<QUrl> vUrls;
                          for (const QString& sPath : PrivateCopies::TopLevel(sFolder))
                              vUrls << QUrl::fromLocalFile(sPath);
                          if (vUrls.isEmpty())
                              return;
                          auto* pData = new QMimeData;
                          pData->setUrls(vUrls);
                          // Not the engine's line about a private folder: what the user is doing.
                          m_pStatusPanel->setText(lCount == 1 ? tr("1 member ready to drop")
                                                              : tr("%1 members ready to drop").arg(lCount));
                          fnReady(pData);
                      });
    });
}

void frmUnzip::CopyNames()
{
    // The names as stored: what is pasted is what the archive holds.
    QStringList vNames;
    for (int32_t i : SelectedEntries())
        vNames << m_cUnzip->Filename(i);
    if (!vNames.isEmpty())
        QGuiApplication::clipboard()->setText(vNames.join(QLatin1Char('\n')));
}

void frmUnzip::ShowProperties()
{
    if (m_cUnzip->FileCount() == 0)
        return;
    frmProperties dlg(ArchiveProperties::Collect(*m_cUnzip), this);
    dlg.exec();
}

void frmUnzip::mnuEncoding_Click(const QString& sEncoding)
{
    RunCommand([this, sEncoding] { ChooseNameEncoding(sEncoding); });
    // A refused or failed choice leaves the marks as the archive object has it.
    ShowNameEncoding();
}

void frmUnzip::ChooseNameEncoding(const QString& sEncoding)
{
    if (sEncoding == m_cUnzip->NameEncoding())
        return;
    m_cUnzip->SetNameEncoding(sEncoding);
    if (!m_cUnzip->ZipFile().isEmpty())
        OpenArchive(m_cUnzip->ZipFile());
}

void frmUnzip::ShowNameEncoding()
{
    const QString sChosen = m_cUnzip->NameEncoding();
    for (QAction* a : mnuEncoding) {
        const QString sName = a->data().toString();
        a->setChecked(sName == sChosen);
        if (sName.isEmpty()) {
            // Auto tells what it found; with another choice the encoding used is that choice,
            // not something Auto found.
            const QString sFound = sChosen.isEmpty() && m_cUnzip->ArchiveKnown() ? m_cUnzip->ArchiveNameEncoding() : QString();
            a->setText(sFound.isEmpty() ? tr("&Auto") : tr("&Auto (%1)").arg(VisibleText(sFound)));
        }
    }
}

void frmUnzip::EscapePressed()
{
    if (Busy()) {
        cmdStop_Click();
        return;
    }
    if (!txtFind->text().isEmpty())
        txtFind->clear();
}

void frmUnzip::FilterChanged(const QString& sText)
{
    // The model starts afresh for a new filter, which would drop the selection: what the user
    // selected stays selected wherever it is shown again. Walked by ranges, as a whole list
    // selected at a million rows would be slow row by row.
    std::vector<bool> vEntrySelected(static_cast<size_t>(m_pListModel->EntryCount()) + 1, false);
    bool bAnySelected = false;
    for (const QItemSelectionRange& range : lvwZip->selectionModel()->selection())
        for (int nRow = range.top(); nRow <= range.bottom(); ++nRow) {
            vEntrySelected[static_cast<size_t>(m_pListModel->EntryIndex(nRow))] = true;
            bAnySelected = true;
        }
    // A listing in progress grows under the filter as well.
    m_pListModel->SetFilter(sText);
    // The commands follow what is shown; a call in progress keeps them off until it ends.
    if (!Busy())
        EnableCommands();
    if (!bAnySelected)
        return;
    QItemSelection selection;
    const int nRows = m_pListModel->Count();
    for (int nRow = 0; nRow < nRows;) {
        if (!vEntrySelected[static_cast<size_t>(m_pListModel->EntryIndex(nRow))]) {
            ++nRow;
            continue;
        }
        const int nFirst = nRow;
        while (nRow < nRows && vEntrySelected[static_cast<size_t>(m_pListModel->EntryIndex(nRow))])
            ++nRow;
        selection.select(m_pListModel->index(nFirst, 0), m_pListModel->index(nRow - 1, 0));
    }
    lvwZip->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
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
                                          : tr("%1 members tested, no errors").arg(QLocale().toString(static_cast<qlonglong>(lTested))));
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
    // The filter box takes the rest of the button row, right of Invert.
    QRect rFind = TwipsRect(4875, 60, 2760, 315);
    rFind.moveLeft(std::max(rFind.left(), cmdInvert->geometry().right() + 1 + TwipsToPixelsX(60)));
    txtFind->setGeometry(rFind.left(), rFind.top(), std::max(TwipsToPixelsX(1155), iLeft + iWidth - rFind.left()),
                         rFind.height());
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
    // Members dragged out of the list are not an archive dropped on the window.
    if (!ModalShown() && pEvent->source() != lvwZip && !FirstLocalFile(pEvent->mimeData()).isEmpty())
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
    attempt([&] {
        ListLayout tLayout;
        tLayout.Load(cR);
        m_pColumns->Apply(tLayout);
        if (tLayout.bHasSort) {
            m_iRestoreSortColumn = tLayout.iSortColumn;
            m_eRestoreSortOrder = tLayout.eSortOrder;
        }
        if (!tLayout.rWindow.isEmpty()) {
            m_rSavedGeometry = tLayout.rWindow;
            m_bSavedMaximized = tLayout.bMaximized;
        }
    });
    cR.SetValueType(REG_DWORD);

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
    // How the user arranged the list and the window is the user's own.
    if (hRoot == HKEY_CURRENT_USER) {
        ListLayout tLayout;
        m_pColumns->Store(tLayout);
        // A saved sort no listing of this run has used yet is kept for the next.
        tLayout.iSortColumn = m_iSortColumn >= 0 ? m_iSortColumn : m_iRestoreSortColumn;
        tLayout.eSortOrder = m_iSortColumn >= 0 ? m_eSortOrder : m_eRestoreSortOrder;
        tLayout.rWindow = normalGeometry();
        tLayout.bMaximized = isMaximized();
        tLayout.Save(cR);
    }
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
        // A "&" of the path is shown, not taken as the entry's access key.
        a->setText(QStringLiteral("&") + QString::number(n) + QStringLiteral(") ")
                   + VisibleText(sItem).replace(QLatin1Char('&'), QStringLiteral("&&")));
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
    dlg.SetTheCaption(tr("Do you want to overwrite the existing copy of ") + VisibleText(sFIle) + tr("?"));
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
