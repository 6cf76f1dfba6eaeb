// The main window: its controls and menus at start, the listing, the three states of the
// entry commands, the recent-archive menu, layout, the events and the missing engine.
#include "AppTestFixture.h"

#include "app/ListDates.h"
#include "app/ZipListModel.h"
#include "archive/mUnzip.h"
#include "shell/mRecentFiles.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>

namespace {

class MainWindowTest : public AppTest
{
protected:
    // Twelve entries: a folder member (no entry), an encrypted one, an empty one, one without
    // an extension, two of the same type in different cases, one in a nested folder.
    QString TwelveEntryArchive()
    {
        testzip::Archive zip;
        zip.Add(testzip::File("a.txt", "secret text").Encrypt(testzip::Crypto::ZipCrypto, "pw"));
        zip.Add(testzip::File("empty.txt", ""));
        zip.Add(testzip::File("readme", "no extension"));
        zip.Add(testzip::File("stored.bin", "12345").With(testzip::Method::Stored));
        zip.Add(testzip::Folder("docs/"));
        zip.Add(testzip::File("docs/img/a.png", "not really a png"));
        zip.Add(testzip::File("docs/NOTES.TXT", "notes").At({2021, 3, 4, 15, 4, 6}));
        for (int i = 7; i <= 12; ++i)
            zip.Add(testzip::File("f" + std::to_string(i) + ".dat", std::string(100 * i, 'x')));
        return WriteArchive(QStringLiteral("twelve.zip"), zip);
    }

    QString OneFileArchive(const QString& sName)
    {
        testzip::Archive zip;
        zip.Add(testzip::File("one.txt", "1"));
        return WriteArchive(sName, zip);
    }

    static int Row(frmUnzip& w, const QString& sText)
    {
        for (int r = 0; r < w.ListModel().Count(); ++r)
            if (w.ListModel().Item(r).sText == sText)
                return r;
        return -1;
    }

    static QString Cell(frmUnzip& w, int nRow, int nColumn)
    {
        return w.ListModel().data(w.ListModel().index(nRow, nColumn)).toString();
    }

    static void ExpectEntryCommands(frmUnzip& w, bool bEnabled)
    {
        EXPECT_EQ(w.cmdExtract->isEnabled(), bEnabled);
        EXPECT_EQ(w.mnuFile[1]->isEnabled(), bEnabled);
        EXPECT_EQ(w.cmdAll->isEnabled(), bEnabled);
        EXPECT_EQ(w.mnuEdit[0]->isEnabled(), bEnabled);
        EXPECT_EQ(w.cmdInvert->isEnabled(), bEnabled);
        EXPECT_EQ(w.mnuEdit[1]->isEnabled(), bEnabled);
        // Never disabled.
        EXPECT_TRUE(w.cmdOpen->isEnabled());
        EXPECT_TRUE(w.mnuFile[0]->isEnabled());
        EXPECT_TRUE(w.mnuFile[8]->isEnabled());
        EXPECT_TRUE(w.mnuHelp[0]->isEnabled());
    }
};

TEST_F(MainWindowTest, FirstRunStartsEmptyWithDefaults)
{
    frmUnzip& w = Window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Unzip Tester"));
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.font().family(), QStringLiteral("Tahoma"));
    EXPECT_DOUBLE_EQ(w.font().pointSizeF(), 8.25);
    EXPECT_EQ(w.SectionKey(), QStringLiteral("SOFTWARE\\Tarnwell\\Corvex"));
    EXPECT_FALSE(w.LoadSettings(HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(w.LoadSettings(HKEY_CURRENT_USER));
    EXPECT_FALSE(w.ArchiveObject().UseFolderNames());
    EXPECT_FALSE(w.ArchiveObject().PromptToOverwrite());
    EXPECT_EQ(w.ExtractToMRU().Count(), 0);
    EXPECT_EQ(w.FileOpenMRU().Count(), 0);
    EXPECT_EQ(w.ExtractToMRU().MaxCount(), 16);
    for (size_t i = 2; i <= 6; ++i)
        EXPECT_FALSE(w.mnuFile[i]->isVisible()) << i;
    EXPECT_TRUE(w.mnuFile[7]->isVisible());
    EXPECT_EQ(w.ListModel().Count(), 0);
    EXPECT_TRUE(w.StatusText().isEmpty());
    ExpectEntryCommands(w, false);
    EXPECT_NE(w.ilsIcons16.ListImages().Find(QStringLiteral("DEFAULT")), nullptr);
}

TEST_F(MainWindowTest, ControlsMenusAndColumnsAsDesigned)
{
    frmUnzip& w = Window();
    struct {
        QPushButton* pButton;
        const char* sCaption;
    } const vButtons[] = {{w.cmdOpen, "&Open..."}, {w.cmdExtract, "&Extract..."},
                          {w.cmdAll, "&Select All"}, {w.cmdInvert, "&Invert"}};
    for (const auto& b : vButtons)
        EXPECT_EQ(b.pButton->text(), QString::fromUtf8(b.sCaption));

    struct {
        QAction* pAction;
        const char* sCaption;
        QKeySequence shortcut;
    } const vEntries[] = {{w.mnuFile[0], "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O)},
                          {w.mnuFile[1], "Ex&tract...", QKeySequence(Qt::Key_F5)},
                          {w.mnuFile[8], "&Close", QKeySequence()},
                          {w.mnuEdit[0], "&Select All", QKeySequence(Qt::CTRL | Qt::Key_A)},
                          {w.mnuEdit[1], "&Invert Selection", QKeySequence()},
                          {w.mnuHelp[0], "&About...", QKeySequence()}};
    for (const auto& e : vEntries) {
        EXPECT_EQ(e.pAction->text(), QString::fromUtf8(e.sCaption));
        EXPECT_EQ(e.pAction->shortcut(), e.shortcut) << e.sCaption;
    }
    EXPECT_TRUE(w.mnuFile[2]->isSeparator());
    EXPECT_TRUE(w.mnuFile[7]->isSeparator());
    // Plain separators: a text would show as a stray "-" in some styles.
    EXPECT_TRUE(w.mnuFile[2]->text().isEmpty());
    EXPECT_TRUE(w.mnuFile[7]->text().isEmpty());
    EXPECT_EQ(w.mnuFileTOP->title(), QStringLiteral("&File"));
    EXPECT_EQ(w.mnuEditTOP->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(w.mnuHelpTOP->title(), QStringLiteral("&Help"));

    const char* const vHeaders[] = {"Filename", "Size", "Date", "Packed", "Folder"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(w.ListModel().headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(vHeaders[c]));
        EXPECT_EQ(w.lvwZip->header()->sectionSize(c), frmUnzip::kColumnPixels[static_cast<size_t>(c)]) << c;
    }
    EXPECT_EQ(w.lvwZip->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(w.lvwZip->iconSize(), QSize(16, 16));
    EXPECT_EQ(w.sbrMain->height(), TwipsToPixelsY(255));
}

TEST_F(MainWindowTest, ListsEveryEntryWithKeyTextIconAndDetails)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    frmUnzip& w = Window();
    Open(w, TwelveEntryArchive());
    EXPECT_EQ(w.ArchiveObject().FileCount(), 12);
    ASSERT_EQ(w.ArchiveObject().FileCount(), 12);
    ASSERT_EQ(w.ListModel().Count(), 12);
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(w.ListModel().Item(r).sKey, QStringLiteral("File%1").arg(r + 1));
    EXPECT_EQ(w.ListModel().Item(11).sKey, QStringLiteral("File12"));

    const int nSecret = Row(w, QStringLiteral("a.txt+"));
    ASSERT_GE(nSecret, 0);
    EXPECT_EQ(w.ListModel().Item(nSecret).sIconKey, QStringLiteral(".TXT"));
    const int nNotes = Row(w, QStringLiteral("NOTES.TXT"));
    ASSERT_GE(nNotes, 0);
    EXPECT_EQ(w.ListModel().Item(nNotes).sIconKey, QStringLiteral(".TXT"));
    EXPECT_EQ(Cell(w, nNotes, 2), QStringLiteral("3/4/21 15:04"));
    EXPECT_EQ(Cell(w, nNotes, 4), QStringLiteral("docs"));
    EXPECT_EQ(w.ListModel().Item(Row(w, QStringLiteral("readme"))).sIconKey, QStringLiteral("DEFAULT"));
    EXPECT_EQ(Cell(w, Row(w, QStringLiteral("a.png")), 4), QStringLiteral("docs\\img"));
    EXPECT_EQ(Cell(w, Row(w, QStringLiteral("empty.txt")), 1), QStringLiteral("0"));
    const int nStored = Row(w, QStringLiteral("stored.bin"));
    EXPECT_EQ(Cell(w, nStored, 1), QStringLiteral("5"));
    EXPECT_EQ(Cell(w, nStored, 3), QStringLiteral("5"));
    EXPECT_EQ(Cell(w, nStored, 4), QString());
    EXPECT_EQ(Cell(w, Row(w, QStringLiteral("f12.dat")), 1), QStringLiteral("1200"));

    // Every item draws an icon; the one file type shares its image.
    for (int r = 0; r < 12; ++r)
        EXPECT_FALSE(w.ListModel().data(w.ListModel().index(r, 0), Qt::DecorationRole).value<QIcon>().isNull()) << r;
    EXPECT_EQ(w.ilsIcons16.ListImages().Item(QStringLiteral(".TXT")).Index(),
              w.ilsIcons16.ListImages().Find(QStringLiteral(".txt"))->Index());
    w.resize(900, 420);
    guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-listed"));
    QLocale::setDefault(QLocale::system());
}

TEST(ListDateFormatTest, ShortDateAndTwentyFourHourTime)
{
    OleDate dDate = 0;
    ASSERT_TRUE(OleDateFromYmd(2021, 3, 4, dDate));
    dDate = OleDateAddTime(dDate, OleTimeFraction(15, 4, 6));
    struct {
        QLocale locale;
        const char* sExpected;
    } const vCases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "3/4/21 15:04"},
                        {QLocale(QLocale::German, QLocale::Germany), "04.03.21 15:04"},
                        {QLocale(QLocale::Finnish, QLocale::Finland), "4.3.2021 15.04"}};
    for (const auto& c : vCases)
        EXPECT_EQ(ListDateFormat(c.locale).Text(dDate), QString::fromUtf8(c.sExpected)) << c.locale.name().toStdString();
}

// Answers the open dialog with sPath, or cancels it when sPath is empty; records what it showed.
struct OpenDialogSeen {
    QString sTitle;
    QStringList vFilters;
    bool bExistingFile = false;
};

std::shared_ptr<guitest::ModalAnswer> AnswerOpenDialog(const QString& sPath, OpenDialogSeen& seen)
{
    return guitest::AnswerNextModal([sPath, &seen](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        if (!d) {
            m->close();
            return;
        }
        seen.sTitle = d->windowTitle();
        seen.vFilters = d->nameFilters();
        seen.bExistingFile = d->fileMode() == QFileDialog::ExistingFile;
        if (sPath.isEmpty()) {
            d->reject();
            return;
        }
        if (auto* pEdit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            pEdit->setText(sPath);
            QTest::keyClick(pEdit, Qt::Key_Return);
        } else {
            d->reject();
        }
    });
}

TEST_F(MainWindowTest, OpenCommandListsTheChosenArchiveAndCancelChangesNothing)
{
    frmUnzip& w = Window();
    const QString sArchive = TwelveEntryArchive();
    OpenDialogSeen seen;
    auto answer = AnswerOpenDialog(sArchive, seen);
    w.cmdOpen_Click();
    ASSERT_TRUE(answer->bRan);
    ASSERT_TRUE(WaitForCall(w));
    EXPECT_EQ(seen.sTitle, QStringLiteral("Choose Zip FIle to Open"));
    ASSERT_EQ(seen.vFilters.size(), 3);
    EXPECT_TRUE(seen.vFilters[0].startsWith(QStringLiteral("Zip Files (*.ZIP)"))) << seen.vFilters[0].toStdString();
    // The ZIP archives under other names, each offered by its own extension.
    for (const char* sPattern : {"*.JAR", "*.APK", "*.EPUB", "*.CBZ", "*.XPI"})
        EXPECT_TRUE(seen.vFilters[1].contains(QLatin1String(sPattern))) << seen.vFilters[1].toStdString();
    EXPECT_TRUE(seen.vFilters[2].startsWith(QStringLiteral("All Files (*.*)"))) << seen.vFilters[2].toStdString();
    EXPECT_TRUE(seen.bExistingFile);
    EXPECT_EQ(w.ArchiveObject().ZipFile(), sArchive);
    ASSERT_EQ(w.ListModel().Count(), 12);
    EXPECT_EQ(w.FileOpenMRU().Item(1), sArchive);

    // Cancelling, through the button and through Ctrl+O's menu entry, keeps the listing and
    // its selection.
    w.lvwZip->selectionModel()->select(w.ListModel().index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (int iWay = 0; iWay < 2; ++iWay) {
        OpenDialogSeen cancelled;
        auto cancel = AnswerOpenDialog(QString(), cancelled);
        if (iWay == 0)
            w.cmdOpen_Click();
        else
            w.mnuFile_Click(0);
        ASSERT_TRUE(cancel->bRan);
        EXPECT_EQ(w.ListModel().Count(), 12);
        EXPECT_EQ(w.ArchiveObject().FileCount(), 12);
        EXPECT_TRUE(w.lvwZip->selectionModel()->isRowSelected(3, QModelIndex()));
        ExpectEntryCommands(w, true);
    }
}

TEST_F(MainWindowTest, ThreeStatesOfTheEntryCommands)
{
    frmUnzip& w = Window();
    ExpectEntryCommands(w, false);
    Open(w, TwelveEntryArchive());
    EXPECT_EQ(w.ListModel().Count(), 12);
    ExpectEntryCommands(w, true);

    Open(w, WriteArchive(QStringLiteral("empty.zip"), testzip::Archive{}));
    EXPECT_EQ(w.ListModel().Count(), 0);
    ExpectEntryCommands(w, false);

    Open(w, OneFileArchive(QStringLiteral("one.zip")));
    ExpectEntryCommands(w, true);
    Open(w, WorkPath(QStringLiteral("no such archive.zip")));
    EXPECT_EQ(w.ListModel().Count(), 0);
    ExpectEntryCommands(w, false);
    EXPECT_FALSE(w.StatusText().isEmpty()); // the engine said why
}

TEST_F(MainWindowTest, ArchivesWithMembersEnterTheDesktopsRecentFilesOfTheTestsOwnHome)
{
    // The list lives under the test's own data folder, never the real user's.
    const QString sList = RecentFilesPath();
    ASSERT_TRUE(sList.startsWith(qEnvironmentVariable("CORVEX_TEST_WORK") + QLatin1Char('/'))) << sList.toStdString();
    QFile::remove(sList);
    const auto listed = [&sList](const QString& sPath) {
        QFile f(sList);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(QUrl::fromLocalFile(sPath).toEncoded());
    };

    frmUnzip& w = Window();
    const QString sArchive = OneFileArchive(QStringLiteral("recent one.zip"));
    const QString sEmpty = WriteArchive(QStringLiteral("recent empty.zip"), testzip::Archive{});
    const QString sMissing = WorkPath(QStringLiteral("recent missing.zip"));
    Open(w, sArchive);
    Open(w, sEmpty);
    Open(w, sMissing);
    EXPECT_TRUE(listed(sArchive));
    EXPECT_FALSE(listed(sEmpty));
    EXPECT_FALSE(listed(sMissing));
}

TEST_F(MainWindowTest, RecentArchiveMenu)
{
    frmUnzip& w = Window();
    QStringList vPaths;
    for (int i = 1; i <= 5; ++i) {
        vPaths << OneFileArchive(QStringLiteral("a%1.zip").arg(i));
        Open(w, vPaths.last());
    }
    const auto expectMenu = [&](const QStringList& vNewestFirst) {
        EXPECT_TRUE(w.mnuFile[2]->isVisible());
        for (int n = 1; n <= 4; ++n) {
            QAction* a = w.mnuFile[static_cast<size_t>(n + 2)];
            EXPECT_TRUE(a->isVisible()) << n;
            EXPECT_EQ(a->text(), QStringLiteral("&%1) ").arg(n) + vNewestFirst[n - 1]) << n;
            EXPECT_EQ(a->data().toString(), vNewestFirst[n - 1]) << n;
        }
    };
    expectMenu({vPaths[4], vPaths[3], vPaths[2], vPaths[1]});
    ASSERT_EQ(w.FileOpenMRU().Count(), 5);
    EXPECT_EQ(w.FileOpenMRU().Item(5), vPaths[0]); // kept in the list, not shown
    EXPECT_TRUE(w.mnuFile[3]->isChecked());
    EXPECT_TRUE(w.mnuFile[3]->isCheckable());

    w.mnuFile_Click(5); // 3) reopens the third newest
    ASSERT_TRUE(WaitForCall(w));
    EXPECT_EQ(w.ArchiveObject().ZipFile(), vPaths[2]);
    expectMenu({vPaths[2], vPaths[4], vPaths[3], vPaths[1]});

    // An archive without entries changes neither the list nor the menu nor the check mark.
    Open(w, WriteArchive(QStringLiteral("empty.zip"), testzip::Archive{}));
    expectMenu({vPaths[2], vPaths[4], vPaths[3], vPaths[1]});
    EXPECT_EQ(w.FileOpenMRU().Count(), 5);
    EXPECT_TRUE(w.mnuFile[3]->isChecked());

    // After a restart the entries are back, without a check mark: nothing is listed yet.
    frmUnzip& w2 = Restart();
    EXPECT_TRUE(w2.mnuFile[3]->isVisible());
    EXPECT_EQ(w2.mnuFile[3]->data().toString(), vPaths[2]);
    EXPECT_FALSE(w2.mnuFile[3]->isChecked());
    EXPECT_FALSE(w2.mnuFile[3]->isCheckable()) << "an unchecked entry shows an empty check box";
}

TEST_F(MainWindowTest, LayoutFollowsTheWindowAndSurvivesMinimising)
{
    frmUnzip& w = Window();
    const int iLeft = TwipsToPixelsX(60);
    const int iTop = TwipsToPixelsY(420);
    // The client area below the menu bar ends where the status bar begins.
    const auto expectFilled = [&](const char* sWhen) {
        const QRect rList = w.lvwZip->geometry();
        EXPECT_EQ(rList.left(), iLeft) << sWhen;
        EXPECT_EQ(rList.top(), iTop) << sWhen;
        EXPECT_EQ(rList.right() + 1 + iLeft, w.width()) << sWhen;
        EXPECT_EQ(w.lvwZip->mapTo(&w, QPoint(0, rList.height())).y() + 4, w.sbrMain->geometry().top()) << sWhen;
    };
    QApplication::processEvents();
    expectFilled("first showing");
    w.resize(700, 500);
    QApplication::processEvents();
    expectFilled("resized");
    const QRect rList = w.lvwZip->geometry();

    // Too small for the list: it keeps its size, nothing fails.
    w.resize(20, 20);
    QApplication::processEvents();
    w.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(w.lvwZip->geometry(), rList);

    w.showMinimized();
    QApplication::processEvents();
    w.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(w.lvwZip->geometry(), rList);
}

TEST_F(MainWindowTest, ProgressAndCancelEvents)
{
    frmUnzip& w = Window();
    w.Progress(1, QStringLiteral("inflating: a.txt"));
    EXPECT_EQ(w.StatusText(), QStringLiteral("inflating: a.txt"));
    w.Progress(1, QString());
    EXPECT_TRUE(w.StatusText().isEmpty());
    for (const bool bIn : {false, true}) {
        bool bCancel = bIn;
        w.Cancel(QStringLiteral("a.txt"), bCancel);
        EXPECT_EQ(bCancel, bIn);
    }
}

TEST_F(MainWindowTest, MissingEngineIsReportedAndTheProgramStaysUsable)
{
    frmUnzip& w = Window();
    const QString sArchive = OneFileArchive(QStringLiteral("one.zip"));
    Open(w, sArchive);
    ASSERT_EQ(w.ListModel().Count(), 1);

    mUnzip::SetEngineLibraryPath(WorkPath(QStringLiteral("missing/libcrvxzip10.so")));
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    auto answer = AnswerMessageBox(eIcon, QStringLiteral("frmUnzip-error"));
    w.mnuFile_Click(3); // reopen through the recent entry
    ASSERT_TRUE(WaitForCall(w));
    mUnzip::SetEngineLibraryPath(QString());
    ASSERT_TRUE(answer->bRan);
    EXPECT_EQ(answer->sWindowTitle, QStringLiteral("Corvex")); // set on the window itself, for every window manager
    EXPECT_EQ(eIcon, QMessageBox::Critical);
    EXPECT_TRUE(answer->sText.contains(QStringLiteral("Error 53"))) << answer->sText.toStdString();
    EXPECT_TRUE(answer->sText.contains(QStringLiteral(".Corvex"))) << answer->sText.toStdString();
    EXPECT_EQ(w.ListModel().Count(), 0);
    ExpectEntryCommands(w, false);
    EXPECT_FALSE(w.Busy());

    // Usable again at once.
    w.mnuFile_Click(3);
    ASSERT_TRUE(WaitForCall(w));
    EXPECT_EQ(w.ListModel().Count(), 1);
    ExpectEntryCommands(w, true);
}

TEST_F(MainWindowTest, AboutShowsProgramAndEngineVersions)
{
    frmUnzip& w = Window();
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    auto answer = AnswerMessageBox(eIcon, QStringLiteral("frmUnzip-about"));
    w.mnuHelp_Click(0);
    ASSERT_TRUE(answer->bRan);
    EXPECT_EQ(answer->sWindowTitle, QStringLiteral("Corvex")); // set on the window itself, for every window manager
    EXPECT_EQ(eIcon, QMessageBox::Information);
    EXPECT_TRUE(answer->sText.contains(QStringLiteral("Unzip Tester")));
    EXPECT_TRUE(answer->sText.contains(QStringLiteral("Unzip engine version")));
}

} // namespace
