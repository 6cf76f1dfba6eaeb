// The list as a tool and names shown as they are: hostile names in the list, its tooltips and
// the File Exists question; the filter box; the optional columns, widths, sort and window
// place kept between runs; columns wide enough for their figures.
#include "ExtractFixture.h"

#include "app/CallDisplay.h"
#include "app/ElidedTipDelegate.h"
#include "app/ListLayout.h"
#include "app/StatusTexts.h"
#include "app/ZipListModel.h"
#include "app/frmOverwrite.h"
#include "app/frmProperties.h"
#include "archive/cUnzip.h"
#include "archive/cUnzipEvents.h"
#include "settings/cRegistry.h"

#include <QAction>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <functional>
#include <map>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTextDocument>
#include <QTreeView>

namespace {

// The two readers below go through the list model, so the tests compare display text as the window
// would show it, after any sort, filter or marking of control characters.
class ListToolsTest : public ExtractTest
{
protected:
    // The row is a position in the list as it stands now, not an archive entry number: after a
    // sort or a filter the same row gives another member.
    static QString Cell(frmUnzip& w, int nRow, int nColumn)
    {
        return w.ListModel().data(w.ListModel().index(nRow, nColumn)).toString();
    }
    // Names come from the top row down, so comparing the result with a list checks the order as
    // well as the content. With a filter typed in, Count() covers the rows shown and hidden
    // members are missing here.
    static QStringList Names(frmUnzip& w)
    {
        QStringList v;
        for (int r = 0; r < w.ListModel().Count(); ++r)
            v << Cell(w, r, ZipListModel::ColumnName);
        return v;
    }
};

// One name in two forms: the stored one goes into the archive and names the file on disk, the
// shown one is what the list and the question must display.
struct HostileName {
    const char* sLabel;
    const char16_t* sStored;
    const char16_t* sShown;
    const char* sSameType;   // a plain name of the same real type: the same icon
};

// Row r of the listing is case r, so the order counts: the last case has to be of another file
// type than the first for the icon check. U+202E must come out as visible text between angle
// quotes, while markup and entities stay letter for letter. Turning "&lt;" into "<" would fail the
// third case.
const HostileName kHostileNames[] = {
    {"RightToLeftOverride", u"invoice\u202Efdp.exe", u"invoice\u2039U+202E\u203Afdp.exe", "x.exe"},
    {"Markup", u"a<b>c.txt", u"a<b>c.txt", "x.txt"},
    {"Entities", u"&lt;x&gt;.txt", u"&lt;x&gt;.txt", "x.txt"},
    {"Plain", u"plain.pdf", u"plain.pdf", "x.pdf"},
};

// The same four names are followed through the list, the File Exists question and the disk.
// Marking a control character is for display, so the files are looked up by the stored form
// throughout.
TEST_F(ListToolsTest, HostileNamesShowAsTheyAreInTheListAndTheFileExistsQuestion)
{
    testzip::Archive zip;
    // The hostile names fill rows 0 to 3 and their plain twins rows 4 to 7, so the twin of row r
    // is row nNames + r: "invoice...exe" in row 0 is compared with "types/x.exe" in row 4. Two
    // cases share "x.txt", which puts that member in twice. This does no harm, as the twins are
    // used for their icons and are not extracted.
    for (const HostileName& c : kHostileNames)
        zip.Add(testzip::File(QString::fromUtf16(c.sStored).toStdString(), c.sLabel));
    for (const HostileName& c : kHostileNames)
        zip.Add(testzip::File(std::string("types/") + c.sSameType, "same type"));
    const QString sArchive = WriteArchive(QStringLiteral("hostile.zip"), zip);
    frmUnzip& w = Window();
    Open(w, sArchive);
    ASSERT_GT(w.ListModel().Count(), 0);
    const int nNames = static_cast<int>(std::size(kHostileNames));
    for (int r = 0; r < nNames; ++r) {
        const HostileName& c = kHostileNames[r];
        EXPECT_EQ(Cell(w, r, ZipListModel::ColumnName), QString::fromUtf16(c.sShown)) << c.sLabel;
        // The icon is the real type's: ".exe" is a program, whatever the name looks like.
        EXPECT_EQ(w.ListModel().IconKey(r), w.ListModel().IconKey(nNames + r)) << c.sLabel;
    }
    // The icon of a .pdf is not the program's: the comparison above can tell them apart.
    EXPECT_NE(w.ListModel().IconKey(3), w.ListModel().IconKey(0));
    guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-hostile-names"));

    // Every member exists in the target: the question names each one as the list does, in
    // plain text, and answering No keeps the old file.
    const QString sTarget = NewFolder(QStringLiteral("out"));
    // The old files carry the stored names, since the extraction has to meet an existing file for
    // each of the four to ask its question. Each QFile closes at the end of its turn, so "old" is
    // on disk before the extraction starts.
    for (const HostileName& c : kHostileNames) {
        QFile f(sTarget + QLatin1Char('/') + QString::fromUtf16(c.sStored));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Filled by the prompt actions, one format for each question, in the order asked. It is
    // captured by reference and so has to outlive the script.
    std::vector<Qt::TextFormat> vFormats;
    std::vector<apptest::PromptScript::Action> vActions;
    // The actions run long after this loop has ended, during the extraction, so the index is
    // captured by value. A prompt that is not a frmOverwrite records AutoText, which fails the
    // PlainText check below without a null pointer being followed.
    for (size_t i = 0; i < std::size(kHostileNames); ++i)
        vActions.push_back([&vFormats, i](QWidget* pPrompt) {
            auto* pDialog = qobject_cast<frmOverwrite*>(pPrompt);
            vFormats.push_back(pDialog ? pDialog->lblCaption->textFormat() : Qt::AutoText);
            if (i == 0)
                guitest::SaveScreenshot(pPrompt, QStringLiteral("frmOverwrite-hostile-name"));
            // Overwrite() returns an action for the named button, which is run at once on this
            // prompt.
            apptest::PromptScript::Overwrite(QStringLiteral("No"))(pPrompt);
        });
    // The script has to be in place before Extract, because the questions come up while that call
    // is running.
    apptest::PromptScript script(std::move(vActions));
    SelectRows(w, {0, 1, 2, 3});
    ExtractAnswer answer = PickAndExtract(sTarget);
    answer.bOverwritePrompt = true;
    Extract(w, answer);
    // Stops the test if a question is missing or extra, as the loop below indexes the questions
    // and formats by row.
    ASSERT_EQ(script.Questions().size(), nNames);
    for (int r = 0; r < nNames; ++r) {
        EXPECT_TRUE(script.Questions()[r].contains(QString::fromUtf16(kHostileNames[r].sShown)))
            << script.Questions()[r].toStdString();
        EXPECT_EQ(vFormats[static_cast<size_t>(r)], Qt::PlainText);
        EXPECT_EQ(ReadFile(sTarget + QLatin1Char('/') + QString::fromUtf16(kHostileNames[r].sStored)), QByteArray("old"));
    }

    // On disk the names stay the archive's own.
    const QString sFresh = NewFolder(QStringLiteral("fresh"));
    SelectRows(w, {0, 1, 2, 3});
    Extract(w, PickAndExtract(sFresh));
    QStringList vExpected;
    for (const HostileName& c : kHostileNames)
        vExpected << QString::fromUtf16(c.sStored);
    // The files are compared as an ordered list, while the table is in an order of its own.
    vExpected.sort();
    EXPECT_EQ(FilesIn(sFresh), vExpected);
    // The status bar's panel is a label as well: in any other text format a member's name with
    // tags in it could be drawn as markup.
    EXPECT_EQ(w.sbrMain->findChild<QLabel*>(QStringLiteral("Panel1"))->textFormat(), Qt::PlainText);
}

// Row 0 has a short name and a five-digit size that must fit. Row 1 has a name too long for its
// column, with tags in it for the tooltip check.
TEST_F(ListToolsTest, ElidedCellsShowTheirWholeTextAsTooltip)
{
    testzip::Archive zip;
    zip.Add(testzip::File("short.txt", std::string(12345, 's')));
    zip.Add(testzip::File("a-name-far-too-long-for-the-first-column-of-the-list <b>x<b>.txt", "x"));
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("tips.zip"), zip));
    ASSERT_GT(w.ListModel().Count(), 0);
    // Gives the view time to lay its rows out, as the check below depends on the rectangles it
    // reports.
    QTest::qWait(20);
    auto* pDelegate = qobject_cast<ElidedTipDelegate*>(w.lvwZip->itemDelegate());
    ASSERT_NE(pDelegate, nullptr);
    // Asks the delegate with the cell's real rectangle in the view, so the answer depends on the
    // column's present width.
    const auto elided = [&](int r, int c) {
        const QModelIndex i = w.ListModel().index(r, c);
        return pDelegate->IsElided(i, w.lvwZip->visualRect(i), w.lvwZip);
    };
    EXPECT_FALSE(elided(0, ZipListModel::ColumnName));
    EXPECT_TRUE(elided(1, ZipListModel::ColumnName));
    // Five-digit sizes fit at the window's start size.
    EXPECT_FALSE(elided(0, ZipListModel::ColumnSize));
    EXPECT_FALSE(elided(0, ZipListModel::ColumnPacked));
    // The tooltip shows markup in a name as text.
    QTextDocument doc;
    // A round trip: the tip is read as HTML and turned back into plain text. Had "<b>" not been
    // escaped, it would be taken as a tag and be missing from the result.
    doc.setHtml(ElidedTipDelegate::TipText(Cell(w, 1, 0)));
    EXPECT_EQ(doc.toPlainText(), Cell(w, 1, 0));
}

// The typed text is UTF-8, and the names are listed in the archive's order, which a filter must
// keep.
struct FilterCase {
    const char* sTyped;
    QStringList vShown;
};

// The steps share one window and build on each other: typed filters first, then the commands on a
// narrowed list, then a list with no rows, and last the Enter and Esc keys.
TEST_F(ListToolsTest, FilterNarrowsToNamesHoldingTheTextIgnoringCase)
{
    testzip::Archive zip;
    for (const char* s : {"Report.TXT", "docs/report-2.txt", "photo.jpg", "README", "data/\xc3\x84rger.txt",
                          "hidden\xe2\x80\xaename.txt"})
        zip.Add(testzip::File(s, s));
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("filter.zip"), zip));
    ASSERT_GT(w.ListModel().Count(), 0);
    // Key shortcuts and hasFocus() need an active window. Without this wait, Ctrl+F might not
    // reach the filter box and the focus checks could fail by chance.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w.txtFind->hasFocus());
    // "t" leaves out README alone. A small "ä" has to find "Ärger.txt", so ignoring case goes
    // beyond ASCII. "u+202e" finds the name by its marked form, the text the user sees, although
    // the stored name holds the character itself.
    const FilterCase vCases[] = {
        {"rep", {"Report.TXT", "report-2.txt"}},
        {"report-", {"report-2.txt"}},
        {"t", {"Report.TXT", "report-2.txt", "photo.jpg", "\xc3\x84rger.txt", "hidden\xe2\x80\xb9U+202E\xe2\x80\xbaname.txt"}},
        {"\xc3\xa4r", {"\xc3\x84rger.txt"}},
        {"u+202e", {"hidden\xe2\x80\xb9U+202E\xe2\x80\xbaname.txt"}},
        {"zzz", {}},
    };
    for (const FilterCase& c : vCases) {
        // Each case starts from the full list, so a result cannot come from narrowing the one
        // before.
        w.txtFind->clear();
        // One key at a time, as typed; the test's key events know only ASCII.
        for (const QChar ch : QString::fromUtf8(c.sTyped)) {
            if (ch.unicode() < 0x80)
                QTest::keyClick(w.txtFind, ch.toLatin1());
            else
                w.txtFind->insert(QString(ch));
        }
        QStringList vExpected;
        for (const QString& s : c.vShown)
            vExpected << s;
        EXPECT_EQ(Names(w), vExpected) << c.sTyped;
    }
    // Select All and Extract act on what is shown.
    w.txtFind->setText(QStringLiteral("REPORT"));
    // With "REPORT" in the box two of the six rows are shown. Select All takes those two, and the
    // target folder must hold no others.
    w.cmdAll_Click();
    const QString sTarget = NewFolder(QStringLiteral("out"));
    Extract(w, PickAndExtract(sTarget));
    EXPECT_EQ(FilesIn(sTarget), (QStringList{QStringLiteral("Report.TXT"), QStringLiteral("report-2.txt")}));
    // Nothing selected: everything shown, still nothing hidden.
    w.lvwZip->clearSelection();
    const QString sAll = NewFolder(QStringLiteral("all"));
    w.txtFind->setText(QStringLiteral("jpg"));
    // With no row selected the extraction takes the rows shown, here photo.jpg alone, and not the
    // five members the filter hides.
    Extract(w, PickAndExtract(sAll));
    EXPECT_EQ(FilesIn(sAll), QStringList{QStringLiteral("photo.jpg")});
    // A filter that shows nothing leaves the commands that act on the rows shown nothing to
    // act on (none selected would otherwise mean the whole archive); they come back with rows.
    const auto rowCommandsEnabled = [&w] {
        // Three buttons and four menu entries are looked at, so 7 means that they are all enabled
        // and 0 that none is. The collected texts serve for the count alone.
        QStringList v;
        for (QWidget* p : {static_cast<QWidget*>(w.cmdExtract), static_cast<QWidget*>(w.cmdAll),
                           static_cast<QWidget*>(w.cmdInvert)})
            if (p->isEnabled())
                v << p->objectName();
        for (QAction* a : {w.mnuFile[1], w.mnuEdit[0], w.mnuEdit[1], w.mnuTest})
            if (a->isEnabled())
                v << a->text();
        return v.size();
    };
    w.txtFind->setText(QStringLiteral("zzz"));
    ASSERT_EQ(w.ListModel().Count(), 0);
    EXPECT_EQ(rowCommandsEnabled(), 0);
    EXPECT_TRUE(w.mnuProperties->isEnabled()) << "about the archive, not the rows";
    // The keys are tried as well as the enabled states: with no rows shown, neither may start a
    // call or bring up a dialog.
    QTest::keyClick(&w, Qt::Key_F5);
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing asked for a folder";
    w.txtFind->setText(QStringLiteral("jpg"));
    // All seven are back as soon as the filter matches a row, without the archive being opened
    // again.
    EXPECT_EQ(rowCommandsEnabled(), 7);
    // Enter goes on to the rows shown.
    w.txtFind->setFocus();
    // Enter moves the focus and also makes the first shown row current, so the arrow keys have a
    // place to start from.
    QTest::keyClick(w.txtFind, Qt::Key_Return);
    EXPECT_TRUE(w.lvwZip->hasFocus());
    EXPECT_EQ(w.lvwZip->currentIndex().row(), 0);
    // Esc clears the filter.
    w.txtFind->setFocus();
    QTest::keyClick(w.txtFind, Qt::Key_Escape);
    EXPECT_TRUE(w.txtFind->text().isEmpty());
    // The emptied box brings back all six members, not just an empty text.
    EXPECT_EQ(w.ListModel().Count(), 6);
}

// A selection belongs to the members and not to row numbers: the same member has to stay selected
// while filters move it from row to row.
TEST_F(ListToolsTest, FilterKeepsTheSelectionOfWhatItShowsAgain)
{
    testzip::Archive zip;
    for (const char* s : {"a1.txt", "b1.jpg", "a2.txt", "b2.jpg", "a3.txt"})
        zip.Add(testzip::File(s, s));
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("keep.zip"), zip));
    ASSERT_EQ(w.ListModel().Count(), 5);
    // Lists the selected rows by name, as row numbers change with each filter. isRowSelected() is
    // true only for a row selected across its columns, hence the Rows flag in the select() calls
    // below.
    const auto selectedNames = [&w] {
        QStringList v;
        for (int r = 0; r < w.ListModel().Count(); ++r)
            if (w.lvwZip->selectionModel()->isRowSelected(r, QModelIndex()))
                v << Cell(w, r, ZipListModel::ColumnName);
        return v;
    };
    // Picked in a narrowed list, still selected where shown when the filter changes or goes.
    w.txtFind->setText(QStringLiteral("a"));
    // Under the filter "a" the rows are a1, a2 and a3, so rows 0 and 2 are a1.txt and a3.txt. In
    // the full list those two are rows 0 and 4. Select without Clear adds to what is selected.
    w.lvwZip->selectionModel()->select(w.ListModel().index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.lvwZip->selectionModel()->select(w.ListModel().index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(selectedNames(), (QStringList{QStringLiteral("a1.txt"), QStringLiteral("a3.txt")}));
    w.txtFind->clear();
    EXPECT_EQ(selectedNames(), (QStringList{QStringLiteral("a1.txt"), QStringLiteral("a3.txt")}));
    w.txtFind->setText(QStringLiteral("3"));
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("a3.txt")});
    // What a filter hides is still left out of an extraction.
    w.txtFind->setText(QStringLiteral("jpg"));
    EXPECT_TRUE(selectedNames().isEmpty());
    // Row 1 of the two .jpg rows is b2.jpg. a3.txt was selected under the filter just before, so
    // finding b2.jpg alone in the target shows that a hidden selection is not extracted.
    w.lvwZip->selectionModel()->select(w.ListModel().index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString sTarget = NewFolder(QStringLiteral("out"));
    Extract(w, PickAndExtract(sTarget));
    EXPECT_EQ(FilesIn(sTarget), QStringList{QStringLiteral("b2.jpg")});
}

// The first window is changed in the ways a user would change it, then Restart() gives a second
// one that has to come up with the same columns, widths, sort and size.
TEST_F(ListToolsTest, ColumnsWidthsSortAndPlaceAreKeptForTheNextStart)
{
    testzip::Archive zip;
    zip.Add(testzip::File("b.txt", std::string(300, 'b')));
    zip.Add(testzip::File("a.txt", std::string(100, 'a')));
    zip.Add(testzip::File("c.txt", std::string(200, 'c')));
    const QString sArchive = WriteArchive(QStringLiteral("three.zip"), zip);
    frmUnzip& w = Window();
    QHeaderView* h = w.lvwZip->header();
    // The optional columns start hidden and are offered by the header's menu.
    for (int c = ZipListModel::kDefaultColumns; c < ZipListModel::kColumnCount; ++c)
        EXPECT_TRUE(h->isSectionHidden(c)) << c;
    // The menu entry is found by its text and triggered, which takes the same path as a click in
    // the header's menu.
    QAction* pCrc = nullptr;
    for (QAction* a : w.m_pColumns->HeaderMenu()->actions())
        if (a->text() == QStringLiteral("CRC-32"))
            pCrc = a;
    ASSERT_NE(pCrc, nullptr);
    pCrc->trigger();
    EXPECT_FALSE(h->isSectionHidden(ZipListModel::ColumnCRC));
    // Showing a column gives it a width, but that must not count as a width the user chose.
    EXPECT_FALSE(w.m_pColumns->UserSized(ZipListModel::ColumnCRC));
    Open(w, sArchive);
    ASSERT_GT(w.ListModel().Count(), 0);
    // A CRC is shown as eight hexadecimal digits, leading zeros included.
    EXPECT_EQ(Cell(w, 0, ZipListModel::ColumnCRC).size(), 8);
    h->resizeSection(ZipListModel::ColumnFolder, 222);   // as a drag of its edge does
    // The first click sorts upwards and the second turns the order round. The sizes 300, 100 and
    // 200 then give b, c, a, which differs from the archive's order b, a, c, so the check after
    // the restart can tell the two apart.
    w.lvwZip_ColumnClick(ZipListModel::ColumnSize);
    w.lvwZip_ColumnClick(ZipListModel::ColumnSize);      // down
    w.setGeometry(QRect(w.geometry().topLeft() + QPoint(7, 5), QSize(700, 480)));
    QTest::qWait(50);
    // Taken as a copy before the restart, so the comparison below does not have to ask the first
    // window again.
    const QRect rBefore = w.normalGeometry();

    frmUnzip& w2 = Restart();
    QHeaderView* h2 = w2.lvwZip->header();
    EXPECT_FALSE(h2->isSectionHidden(ZipListModel::ColumnCRC));
    EXPECT_TRUE(h2->isSectionHidden(ZipListModel::ColumnMethod));
    EXPECT_EQ(h2->sectionSize(ZipListModel::ColumnFolder), 222);
    // The Name column was not resized and so has its start width, while Folder above has the 222
    // it was dragged to.
    EXPECT_EQ(h2->sectionSize(ZipListModel::ColumnName), frmUnzip::kColumnPixels[0]);
    // The size is compared and the position is not.
    EXPECT_EQ(w2.normalGeometry().size(), rBefore.size());
    Open(w2, sArchive);
    ASSERT_GT(w2.ListModel().Count(), 0);
    // The kept sort applies to the first listing after the start: 300, 200, 100 from the top.
    EXPECT_EQ(Names(w2), (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(h2->sortIndicatorSection(), ZipListModel::ColumnSize);
    EXPECT_EQ(h2->sortIndicatorOrder(), Qt::DescendingOrder);
    // The next archive is in its own order again, as every listing starts.
    Open(w2, sArchive);
    ASSERT_GT(w2.ListModel().Count(), 0);
    EXPECT_EQ(Names(w2), (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
}

// A null pointer means that the column is not checked for that member. An empty string is a check
// too: the cell has to be empty.
struct ColumnsCase {
    const char* sName;
    const char* sMethod;
    const char* sEncrypted;
    const char* sModes;
    const char* sLinkTarget;
};

// The cases stand in the order the members are added, and the row number joins the two. Encrypted
// members are listed with a "+" after the name.
TEST_F(ListToolsTest, OptionalColumnsShowTheListingsFurtherFacts)
{
    testzip::Archive zip;
    zip.Add(testzip::File("stored.txt", "plain").With(testzip::Method::Stored).Mode(0644));
    // In 04755 the leading 4 is the set-user-ID bit, which shows as "s" in place of the owner's
    // "x": "-rwsr-xr-x". The 500 equal bytes also serve the ratio check further down.
    zip.Add(testzip::File("run.sh", std::string(500, 'e')).Mode(04755));
    zip.Add(testzip::File("old.txt", "zc").Encrypt(testzip::Crypto::ZipCrypto, "pw"));
    zip.Add(testzip::File("aes.txt", "aes").Encrypt(testzip::Crypto::Aes256, "pw"));
    // The link's target ends in U+202E, since a target is shown text as well and needs the same
    // marking as a name.
    zip.Add(testzip::Symlink("link", "run.sh\xe2\x80\xae"));
    const ColumnsCase vCases[] = {
        {"stored.txt", "Stored", "", "-rw-r--r--", ""},
        {"run.sh", "Deflated", "", "-rwsr-xr-x", ""},
        {"old.txt+", nullptr, "ZipCrypto", nullptr, ""},
        {"aes.txt+", nullptr, "AES-256", nullptr, ""},
        {"link", nullptr, "", "lrwxrwxrwx", "run.sh\xe2\x80\xb9U+202E\xe2\x80\xba"},
    };
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("facts.zip"), zip));
    ASSERT_GT(w.ListModel().Count(), 0);
    ASSERT_EQ(w.ListModel().Count(), static_cast<int>(std::size(vCases)));
    for (int r = 0; r < w.ListModel().Count(); ++r) {
        const ColumnsCase& c = vCases[r];
        EXPECT_EQ(Cell(w, r, ZipListModel::ColumnName), QString::fromUtf8(c.sName));
        if (c.sMethod) {
            EXPECT_EQ(Cell(w, r, ZipListModel::ColumnMethod), QString::fromUtf8(c.sMethod)) << c.sName;
        }
        EXPECT_EQ(Cell(w, r, ZipListModel::ColumnEncrypted), QString::fromUtf8(c.sEncrypted)) << c.sName;
        if (c.sModes) {
            EXPECT_EQ(Cell(w, r, ZipListModel::ColumnModes), QString::fromUtf8(c.sModes)) << c.sName;
        }
        EXPECT_EQ(Cell(w, r, ZipListModel::ColumnLinkTarget), QString::fromUtf8(c.sLinkTarget)) << c.sName;
    }
    // The ratio and CRC of a member of 500 equal bytes.
    EXPECT_EQ(Cell(w, 1, ZipListModel::ColumnCRC),
              QStringLiteral("%1").arg(static_cast<uint32_t>(w.ArchiveObject().FileCRC(2)), 8, 16, QLatin1Char('0')).toUpper());
    // The last character is cut off to leave the number. Text that is not a number would convert
    // to 0 and fail the check.
    EXPECT_GT(Cell(w, 1, ZipListModel::ColumnRatio).chopped(1).toInt(), 90);
    // Sorting by mode puts the link (type bits 0120000) after the regular files.
    w.lvwZip_ColumnClick(ZipListModel::ColumnModes);
    // Upwards by mode, the regular files' type bits 0100000 come before the link's 0120000,
    // whatever the permission bits below them are.
    EXPECT_EQ(Cell(w, w.ListModel().Count() - 1, ZipListModel::ColumnName), QStringLiteral("link"));
}

// Each member and each part of the archive is there for one line of the dialog. The values are
// collected while the dialog is open and checked after it has closed.
TEST_F(ListToolsTest, PropertiesShowTheArchivesFactsAndItsCommentAsText)
{
    testzip::Archive zip;
    // 100 bytes in front of the first member, which the dialog has to report as "Data ahead:".
    zip.prefix = std::string(100, 'S');
    // Holds a line break, a control character and a tag. In the dialog CR LF reads as one line
    // break, U+202E is marked, and the tag stays text.
    zip.comment = "First line\r\nsecond \xe2\x80\xae line <b>x</b>";
    zip.Add(testzip::File("a.txt", std::string(2000, 'a')));
    zip.Add(testzip::File("b.txt", "bb").With(testzip::Method::Stored));
    zip.Add(testzip::File("c.txt", "cc").Encrypt(testzip::Crypto::Aes256, "pw"));
    zip.Add(testzip::Folder("dir/"));
    zip.Add(testzip::Symlink("dir/link", "../a.txt"));
    const QString sArchive = WriteArchive(QStringLiteral("props.zip"), zip);
    // The expected figures are written with digit grouping, so the locale is fixed for the test
    // and set back after the checks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    frmUnzip& w = Window();
    EXPECT_FALSE(w.mnuProperties->isEnabled());
    Open(w, sArchive);
    ASSERT_GT(w.ListModel().Count(), 0);
    EXPECT_TRUE(w.StatusText().endsWith(QStringLiteral(" (has a comment)"))) << w.StatusText().toStdString();
    EXPECT_TRUE(w.mnuProperties->isEnabled());

    std::map<QString, QString> vSeen;
    QString sComment;
    // Starts as the wrong format, so the check cannot pass if the dialog never opened.
    Qt::TextFormat eFormat = Qt::RichText;
    // Set up before the menu entry is triggered, as the dialog is answered while it is open. The
    // values are copied out because the dialog is not used once it is closed.
    auto answer = AnswerDialog<frmProperties>([&](frmProperties* d) {
        for (const char* s : {"Path:", "Size on disk:", "Members:", "Packed:", "Methods:", "Encryption:", "ZIP64:",
                              "Data ahead:"})
            vSeen[QString::fromLatin1(s)] = d->Value(QString::fromLatin1(s));
        sComment = d->txtComment->toPlainText();
        eFormat = d->findChildren<QLabel*>().first()->textFormat();
        guitest::SaveScreenshot(d, QStringLiteral("frmProperties"));
        // Closes the dialog so that the test can go on to its checks.
        d->reject();
    });
    w.mnuProperties->trigger();
    EXPECT_EQ(vSeen[QStringLiteral("Path:")], sArchive);
    EXPECT_TRUE(vSeen[QStringLiteral("Size on disk:")].contains(
        QStringLiteral("%1 bytes").arg(QLocale().toString(QFileInfo(sArchive).size()))));
    EXPECT_EQ(vSeen[QStringLiteral("Members:")], QStringLiteral("3 files, 1 folders, 1 links"));
    // The link is stored, the AES member deflated inside its encryption.
    EXPECT_EQ(vSeen[QStringLiteral("Methods:")], QStringLiteral("Deflated (2), Stored (2)"));
    EXPECT_EQ(vSeen[QStringLiteral("Encryption:")], QStringLiteral("AES-256 (1)"));
    EXPECT_EQ(vSeen[QStringLiteral("ZIP64:")], QStringLiteral("No"));
    EXPECT_EQ(vSeen[QStringLiteral("Data ahead:")], QStringLiteral("100 bytes"));
    EXPECT_EQ(sComment, QString::fromUtf8("First line\nsecond \xe2\x80\xb9U+202E\xe2\x80\xba line <b>x</b>"));
    EXPECT_EQ(eFormat, Qt::PlainText);
    QLocale::setDefault(QLocale::system());

    // No comment, no hint.
    testzip::Archive plain;
    plain.Add(testzip::File("a.txt", "a"));
    Open(w, WriteArchive(QStringLiteral("plain.zip"), plain));
    ASSERT_GT(w.ListModel().Count(), 0);
    // The same window first showed an archive with a comment, so this also proves that the hint
    // does not stay behind.
    EXPECT_FALSE(w.StatusText().contains(QStringLiteral("comment")));
}

struct EncodingCase {
    const char* sEncoding;   // the menu entry's engine name
    const char* sShown;      // the name read with it (UTF-8)
};

// One stored name is read in three encodings, one after the other in the same window, and each
// choice has to bring a new listing.
TEST_F(ListToolsTest, NameEncodingMenuListsAgainAndExtractsWithTheChoice)
{
    // "Привет.txt" in CP866, stored without the UTF-8 flag.
    testzip::Archive zip;
    // Without the UTF-8 flag the bytes do not say how they are to be read, which is what makes the
    // choice of encoding matter.
    zip.Add(testzip::File("\x8f\xe0\xa8\xa2\xa5\xe2.txt", "hi").Utf8(false));
    const QString sArchive = WriteArchive(QStringLiteral("cp866.zip"), zip);
    frmUnzip& w = Window();
    Open(w, sArchive);
    ASSERT_GT(w.ListModel().Count(), 0);
    ASSERT_FALSE(w.mnuEncoding.empty());
    // The first entry is Auto. The bracket after its name is there when Auto itself settled on an
    // encoding, and goes away once the user chooses one.
    EXPECT_TRUE(w.mnuEncoding.front()->isChecked());
    EXPECT_TRUE(w.mnuEncoding.front()->text().startsWith(QStringLiteral("&Auto (")));
    // The same six bytes give three different names, so a listing left over from the case before
    // cannot pass.
    const EncodingCase vCases[] = {
        {"CP866", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt"},
        {"CP437", "\xc3\x85\xce\xb1\xc2\xbf\xc3\xb3\xc3\x91\xce\x93.txt"},
        {"CP1251", "\xd0\x8f\xd0\xb0\xd0\x81\xd1\x9e\xd2\x90\xd0\xb2.txt"},
    };
    for (const EncodingCase& c : vCases) {
        QAction* pEntry = nullptr;
        // Entries are matched by the encoding name kept as their data, not by the menu text.
        for (QAction* a : w.mnuEncoding)
            if (a->data().toString() == QLatin1String(c.sEncoding))
                pEntry = a;
        ASSERT_NE(pEntry, nullptr) << c.sEncoding;
        pEntry->trigger();
        // Choosing an encoding lists the archive again as a call of its own. The model may be read
        // once that has finished.
        ASSERT_TRUE(WaitForCall(w));
        EXPECT_TRUE(pEntry->isChecked()) << c.sEncoding;
        EXPECT_EQ(w.ArchiveObject().NameEncoding(), QString::fromLatin1(c.sEncoding));
        ASSERT_EQ(w.ListModel().Count(), 1);
        EXPECT_EQ(Cell(w, 0, ZipListModel::ColumnName), QString::fromUtf8(c.sShown)) << c.sEncoding;
        // Auto found nothing this time: the names were read in the choice.
        EXPECT_EQ(w.mnuEncoding.front()->text(), QStringLiteral("&Auto")) << c.sEncoding;
    }
    // The extraction writes the names as the list shows them (the last choice, CP1251).
    const QString sTarget = NewFolder(QStringLiteral("out"));
    Extract(w, PickAndExtract(sTarget));
    EXPECT_EQ(FilesIn(sTarget), QStringList{QString::fromUtf8(vCases[2].sShown)});
    // Another archive starts with Auto again.
    testzip::Archive other;
    other.Add(testzip::File("a.txt", "a"));
    Open(w, WriteArchive(QStringLiteral("other.zip"), other));
    ASSERT_GT(w.ListModel().Count(), 0);
    // An empty encoding name stands for Auto: the choice made for the last archive must not carry
    // over to this one.
    EXPECT_TRUE(w.ArchiveObject().NameEncoding().isEmpty());
    EXPECT_TRUE(w.mnuEncoding.front()->isChecked());
    EXPECT_TRUE(w.mnuEncoding.front()->text().startsWith(QStringLiteral("&Auto ("))) << w.mnuEncoding.front()->text().toStdString();
}

// Keeps the engine's last line of a call.
class LastLine : public cUnzipEvents
{
public:
    // Each Progress() call overwrites it, so after a call it holds the closing line.
    QString sLast;
    void Cancel(const QString&, bool&) override {}
    void OverWritePrompt(const QString&, int32_t&) override {}
    // Refuses at once, so a request for a password ends instead of waiting for an answer.
    void PasswordRequest(QString&, bool& bCancel) override { bCancel = true; }
    void Progress(int32_t, const QString& sMsg) override { sLast = sMsg; }
};

// Each archive is listed twice, first by an archive object without a window and then by the
// window. In English both have to end in the same words.
TEST_F(ListToolsTest, ListingsClosingLineReadsInEnglishAsTheEnginesOwn)
{
    struct Case {
        const char* sLabel;
        // Fills a fresh archive for each case, so no member carries over to the next.
        std::function<void(testzip::Archive&)> fnFill;
    } const vCases[] = {
        {"OneMember", [](testzip::Archive& z) { z.Add(testzip::File("a.txt", "a")); }},
        {"FolderAndPacked",
         [](testzip::Archive& z) {
             z.Add(testzip::Folder("dir/"));
             z.Add(testzip::File("dir/a.txt", std::string(5000, 'a')));
             z.Add(testzip::File("b.bin", "0123456789").With(testzip::Method::Stored));
         }},
        {"Empty", [](testzip::Archive& z) { z.Add(testzip::File("empty.txt", "")); }},
    };
    frmUnzip& w = Window();
    for (const Case& c : vCases) {
        testzip::Archive zip;
        c.fnFill(zip);
        const QString sArchive = WriteArchive(QString::fromLatin1(c.sLabel) + QStringLiteral(".zip"), zip);
        // The engine's own line, through the archive object alone.
        LastLine events;
        cUnzip archive;
        archive.SetEvents(&events);
        archive.SetZipFile(sArchive);
        archive.Directory();
        // Without this, two empty texts would count as equal and the comparison below would prove
        // nothing.
        ASSERT_FALSE(events.sLast.isEmpty()) << c.sLabel;
        Open(w, sArchive);
        EXPECT_EQ(w.StatusText(), events.sLast) << c.sLabel;
    }
}

// The values are merged column by column, not setting by setting. The user's ColumnWidths names
// Folder alone, so Folder is 190 instead of the machine's 210, while Date still takes the
// machine's 140.
TEST_F(ListToolsTest, TheUsersLayoutValuesWinAndWhatTheUserLacksComesFromTheMachine)
{
    // Writes text values under the same key of either root, so the two sets differ only in the
    // root they are under.
    const auto write = [](HKEY hRoot, std::initializer_list<std::pair<const char*, const char*>> vValues) {
        cRegistry cR;
        cR.SetClassKey(hRoot);
        cR.SetSectionKey(QStringLiteral("SOFTWARE\\Tarnwell\\Corvex"));
        cR.SetValueType(REG_SZ);
        for (const auto& [sName, sValue] : vValues) {
            cR.SetValueKey(QString::fromLatin1(sName));
            cR.SetValue(RegistryValue(QString::fromLatin1(sValue)));
        }
    };
    // Both sets are written before Window() is called, since the header is expected to show them
    // from the start.
    write(HKEY_LOCAL_MACHINE, {{"Columns", "Ratio"}, {"Sort", "Size,Descending"}, {"ColumnWidths", "Folder=210,Date=140"}});
    write(HKEY_CURRENT_USER, {{"ColumnWidths", "Folder=190"}});
    testzip::Archive zip;
    zip.Add(testzip::File("small.txt", "s").With(testzip::Method::Stored));
    zip.Add(testzip::File("large.txt", std::string(100, 'l')).With(testzip::Method::Stored));
    frmUnzip& w = Window();
    QHeaderView* h = w.lvwZip->header();
    EXPECT_FALSE(h->isSectionHidden(ZipListModel::ColumnRatio));
    EXPECT_EQ(h->sectionSize(ZipListModel::ColumnFolder), 190);
    EXPECT_EQ(h->sectionSize(ZipListModel::ColumnDate), 140);
    Open(w, WriteArchive(QStringLiteral("two.zip"), zip));
    // The machine's "Size,Descending" puts the 100 bytes above the 1 byte, the reverse of the
    // order in the archive.
    EXPECT_EQ(Names(w), (QStringList{QStringLiteral("large.txt"), QStringLiteral("small.txt")}));
}

// Uses a CallDisplay on a label and bar of its own, so a line can be handed in directly without
// running a test of an archive.
TEST_F(ListToolsTest, InEnglishTheStatusBarShowsTheEnginesLinesAsTheyCome)
{
    // The rest holds only where the engine's lines are shown as they come, so this is checked
    // first.
    EXPECT_TRUE(StatusTexts::EngineLinesShown());
    frmUnzip& w = Window();
    QLabel lblStatus;
    QProgressBar prgBar;
    CallDisplay display(w.ArchiveObject(), prgBar, lblStatus);
    display.Begin(QStringLiteral("Testing..."), CallDisplay::MemberWork::Test);
    display.ShowLine(QStringLiteral("    testing: a\u202E.txt  OK"));
    // The spaces at the start and before "OK" are kept. Only the control character is replaced, by
    // its marked form.
    EXPECT_EQ(lblStatus.text(), QStringLiteral("    testing: a\u2039U+202E\u203A.txt  OK"));
    display.End();
}

TEST_F(ListToolsTest, SavedLayoutValuesThatCannotBeReadLeaveTheStart)
{
    // Values from an older version or edited by hand: each part that cannot be read is left
    // as the program starts it, the readable parts are used.
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(QStringLiteral("SOFTWARE\\Tarnwell\\Corvex"));
    cR.SetValueType(REG_SZ);
    // Of the widths only "date=150" is usable, and its small "d" shows that column names are
    // matched ignoring case. The others are not a number, negative, an unknown column and far too
    // large. "Ratio" is taken from the columns although "Bogus" follows it.
    const std::pair<const char*, const char*> vValues[] = {
        {"ColumnWidths", "Size=abc,Folder=-5,Nope=100,date=150,Name=99999"},
        {"Columns", "Ratio,Bogus,Size"},
        {"Sort", "Bogus,Descending"},
        {"Window", "1,2,x,4"}};
    for (const auto& [sName, sValue] : vValues) {
        cR.SetValueKey(QString::fromLatin1(sName));
        cR.SetValue(RegistryValue(QString::fromLatin1(sValue)));
    }
    // The values are read without a window first, to see what loading makes of them. The window at
    // the end shows that they reach the header.
    ListLayout t;
    t.Load(cR);
    for (int c = 0; c < ZipListModel::kColumnCount; ++c) {
        // A width of 0 means that none was kept, and the column has its start width.
        EXPECT_EQ(t.vWidths[static_cast<size_t>(c)], c == ZipListModel::ColumnDate ? 150 : 0) << c;
        // The default columns are shown even though the value does not name them all. The list can
        // add optional ones, here Ratio.
        EXPECT_EQ(t.vShown[static_cast<size_t>(c)], c < ZipListModel::kDefaultColumns || c == ZipListModel::ColumnRatio) << c;
    }
    // A sort whose column is unknown is dropped whole, "Descending" with it, and -1 stands for no
    // sort. In the same way one unreadable number leaves the window's rectangle empty instead of
    // half filled.
    EXPECT_EQ(t.iSortColumn, -1);
    EXPECT_TRUE(t.rWindow.isEmpty());
    frmUnzip& w = Window();
    EXPECT_EQ(w.lvwZip->header()->sectionSize(ZipListModel::ColumnDate), 150);
    EXPECT_FALSE(w.lvwZip->header()->isSectionHidden(ZipListModel::ColumnRatio));
}

} // namespace
