// The archive list over its item model: keys, sorting by the column headers, and the commands
// that work on the list's items (selection, Select All, Invert, Extract, Test) in any order,
// on a small archive and on one of 100,000 members.
#include "ExtractFixture.h"

#include "app/ZipListModel.h"
#include "app/ZipListView.h"

#include <QCollator>
#include <QHeaderView>
#include <QLocale>

#include <set>

namespace {

class ListModelTest : public ExtractTest
{
protected:
    void SetUp() override
    {
        ExtractTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        ExtractTest::TearDown();
        QLocale::setDefault(QLocale::system());
    }

    // Five members whose names, sizes, dates and folders each sort differently; two sizes and
    // two folders tie.
    QString FiveMembers()
    {
        testzip::Archive zip;
        zip.Add(testzip::File("x/b1.txt", std::string(30, 'b')).With(testzip::Method::Stored).At({2020, 1, 2, 10, 0, 0}));
        zip.Add(testzip::File("A.txt", std::string(10, 'a')).With(testzip::Method::Stored).At({2021, 5, 6, 11, 0, 0}));
        zip.Add(testzip::File("y/z/\xc3\xa4.txt", std::string(200, 'u')).With(testzip::Method::Stored).At({2019, 3, 3, 9, 0, 0}));
        zip.Add(testzip::File("x/c.txt", std::string(5, 'c')).With(testzip::Method::Stored).At({2022, 7, 8, 12, 0, 0}));
        zip.Add(testzip::File("w/B2.txt", std::string(10, 'B')).With(testzip::Method::Stored).At({2018, 1, 1, 8, 0, 0}));
        return WriteArchive(QStringLiteral("five.zip"), zip);
    }

    static std::vector<int32_t> Keys(frmUnzip& w)
    {
        std::vector<int32_t> v;
        for (int r = 0; r < w.ListModel().Count(); ++r)
            v.push_back(w.ListModel().Key(r).mid(4).toInt());
        return v;
    }

    static void ClickHeader(frmUnzip& w, int iColumn)
    {
        QHeaderView* h = w.lvwZip->header();
        const QPoint at(h->sectionViewportPosition(iColumn) + h->sectionSize(iColumn) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

struct SortCase {
    const char* sLabel;
    int iColumn;
    int lClicks;                    // 2: the same header twice
    std::vector<int32_t> vKeys;     // entry indexes from the top row down
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.sLabel; }

class HeaderSort : public ListModelTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(HeaderSort, OrdersTheRowsAndExtractStillTakesTheSelectedEntries)
{
    const SortCase& c = GetParam();
    frmUnzip& w = Window();
    Open(w, FiveMembers());
    EXPECT_EQ(Keys(w), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    for (int i = 0; i < c.lClicks; ++i)
        ClickHeader(w, c.iColumn);
    ASSERT_EQ(Keys(w), c.vKeys);
    EXPECT_TRUE(w.lvwZip->header()->isSortIndicatorShown());
    EXPECT_EQ(w.lvwZip->header()->sortIndicatorOrder(), c.lClicks == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Each row shows its own entry.
    for (int r = 0; r < 5; ++r) {
        const int32_t lEntry = c.vKeys[static_cast<size_t>(r)];
        EXPECT_EQ(w.ListModel().data(w.ListModel().index(r, ZipListModel::ColumnName)).toString(),
                  w.ArchiveObject().Filename(lEntry));
        EXPECT_EQ(w.ListModel().data(w.ListModel().index(r, ZipListModel::ColumnSize)).toString(),
                  QString::number(w.ArchiveObject().FileSize(lEntry)));
    }
    guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-sorted-") + QString::fromUtf8(c.sLabel));

    // The top two rows, then Extract: exactly their entries.
    SelectRows(w, {0, 1});
    const QString sTarget = NewFolder(QStringLiteral("out"));
    ExtractAnswer answer = PickAndExtract(sTarget);
    answer.bUseFolderNames = false;
    Extract(w, answer);
    const QStringList vWanted = {w.ArchiveObject().Filename(c.vKeys[0]), w.ArchiveObject().Filename(c.vKeys[1])};
    const QStringList vFiles = FilesIn(sTarget);
    EXPECT_EQ(std::set<QString>(vFiles.begin(), vFiles.end()), std::set<QString>(vWanted.begin(), vWanted.end()));
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(w.ArchiveObject().FileSelected(i), i == c.vKeys[0] || i == c.vKeys[1]) << i;

    // Invert follows the sorted rows; a new listing is in the archive's order again.
    w.cmdInvert_Click();
    EXPECT_EQ(SelectedRows(w), (std::vector<int>{2, 3, 4}));
    Open(w, w.ArchiveObject().ZipFile());
    EXPECT_EQ(Keys(w), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(w.lvwZip->header()->isSortIndicatorShown());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderSort,
    ::testing::Values(SortCase{"NameUp", ZipListModel::ColumnName, 1, {2, 3, 1, 5, 4}},
                      SortCase{"NameDown", ZipListModel::ColumnName, 2, {4, 5, 1, 3, 2}},
                      SortCase{"SizeUpTiesInArchiveOrder", ZipListModel::ColumnSize, 1, {4, 2, 5, 1, 3}},
                      SortCase{"SizeDownTiesInArchiveOrder", ZipListModel::ColumnSize, 2, {3, 1, 2, 5, 4}},
                      SortCase{"DateUp", ZipListModel::ColumnDate, 1, {5, 3, 1, 2, 4}},
                      SortCase{"PackedDown", ZipListModel::ColumnPacked, 2, {3, 1, 2, 5, 4}},
                      SortCase{"FolderUp", ZipListModel::ColumnFolder, 1, {2, 5, 1, 4, 3}}),
    [](const auto& info) { return std::string(info.param.sLabel); });

TEST_F(ListModelTest, AHundredThousandMembersKeepKeysSelectionAndSortingWithoutItemObjects)
{
    constexpr int kMembers = 100000;
    frmUnzip& w = Window();
    Open(w, ManyMembers(kMembers));
    ZipListModel& m = w.ListModel();
    ASSERT_EQ(m.Count(), kMembers);
    for (int r : {0, 11, 4095, 4096, 99999})
        EXPECT_EQ(m.Key(r), QStringLiteral("File%1").arg(r + 1)) << r;
    EXPECT_EQ(m.data(m.index(99999, ZipListModel::ColumnName)).toString(), QStringLiteral("m100000.txt"));
    EXPECT_EQ(m.data(m.index(99999, 0), ZipListModel::KeyRole).toString(), QStringLiteral("File100000"));

    // Names down by the locale's collation: each row is at most the one above it, every key
    // appears once.
    ClickHeader(w, ZipListModel::ColumnName);
    ClickHeader(w, ZipListModel::ColumnName);
    QCollator collator;
    std::vector<bool> vSeen(kMembers + 1, false);
    QString sAbove = m.data(m.index(0, 0)).toString();
    for (int r = 0; r < kMembers; ++r) {
        const QString sName = m.data(m.index(r, 0)).toString();
        ASSERT_LE(collator.compare(sName, sAbove), 0) << r;
        sAbove = sName;
        const int32_t lKey = m.Key(r).mid(4).toInt();
        ASSERT_FALSE(vSeen[static_cast<size_t>(lKey)]) << lKey;
        vSeen[static_cast<size_t>(lKey)] = true;
        ASSERT_EQ(QStringLiteral("m%1.txt").arg(lKey), sName) << r;
    }

    // Select All, then Invert of three rows: the test covers exactly the other entries.
    w.cmdAll_Click();
    EXPECT_EQ(SelectedRows(w).size(), static_cast<size_t>(kMembers));
    w.lvwZip->clearSelection();
    SelectRows(w, {0, 50000, 99999});
    const std::set<QString> vPicked = {m.data(m.index(0, 0)).toString(), m.data(m.index(50000, 0)).toString(),
                                       m.data(m.index(99999, 0)).toString()};
    w.cmdInvert_Click();
    EXPECT_EQ(SelectedRows(w).size(), static_cast<size_t>(kMembers - 3));
    auto box = AnswerBox();
    w.mnuTest->trigger();
    ASSERT_TRUE(WaitForCall(w));
    ASSERT_TRUE(box->bRan);
    EXPECT_EQ(box->sText, QStringLiteral("%1 members tested, no errors").arg(QLocale().toString(kMembers - 3)));
    for (int32_t i = 1; i <= kMembers; ++i)
        ASSERT_EQ(w.ArchiveObject().FileSelected(i), !vPicked.count(w.ArchiveObject().Filename(i))) << i;

    // The three rows themselves, extracted after the sort.
    SelectRows(w, {0, 50000, 99999});
    const QString sTarget = NewFolder(QStringLiteral("out"));
    Extract(w, PickAndExtract(sTarget));
    const QStringList vFiles = FilesIn(sTarget);
    EXPECT_EQ(std::set<QString>(vFiles.begin(), vFiles.end()), vPicked);
}

// The list's header paints with every row selected (Select All, then each key typed into the
// filter box repaints it) without asking each row anything: a header that did would cost
// milliseconds a section at a million rows.
class CountingTable : public QAbstractTableModel
{
public:
    explicit CountingTable(int nRows) : m_nRows(nRows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_nRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int iRole) const override
    {
        return iRole == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        ++lFlagsAsked;
        return QAbstractTableModel::flags(index);
    }
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    mutable int64_t lFlagsAsked = 0;

private:
    int m_nRows;
};

TEST(ZipListViewTest, HeaderPaintsWithEveryRowSelectedWithoutAskingEachRow)
{
    constexpr int kRows = 100000;
    CountingTable first(kRows), second(kRows);
    ZipListView view;
    view.setUniformRowHeights(true);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(600, 300);
    view.show();
    // A new model brings a new selection: the header keeps out of that one as well.
    for (CountingTable* pModel : {&first, &second}) {
        view.setModel(pModel);
        // Clickable, as the window's are for sorting.
        view.header()->setSectionsClickable(true);
        QApplication::processEvents();
        // What a key typed into the filter box does: the rows anew (laid out, which asks
        // each row once), then the selection carried over and the header painted again.
        pModel->Reset();
        QApplication::processEvents();
        pModel->lFlagsAsked = 0;
        view.selectAll();
        QApplication::processEvents();
        view.header()->repaint();
        ASSERT_EQ(view.selectionModel()->selection().size(), 1);
        EXPECT_EQ(view.selectionModel()->selection()[0].height(), kRows);
        EXPECT_LT(pModel->lFlagsAsked, 1000) << "the header asked every row";
        EXPECT_EQ(view.header()->model(), pModel);
    }
}

} // namespace
