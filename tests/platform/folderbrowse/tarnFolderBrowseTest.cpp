// The folder-browser component on its own, hosted in a plain test window.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folderbrowse/FolderTree.h"
#include "platform/folderbrowse/tarnFolderBrowse.h"

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& sText, std::ostream* pOut)
{
    *pOut << '"' << sText.toStdString() << '"';
}

namespace {

using tarnflbr::FolderTree;

// A host that behaves as a real one: Unload closes its window and ends the capture.
class TestHost : public ICaptureBF
{
public:
    TestHost()
    {
        oWindow.resize(320, 420);
        pCapture = new QWidget(&oWindow);
        pCapture->setGeometry(10, 10, 220, 300);
    }

    WId CapturehWnd() override
    {
        vCalls.push_back("CapturehWnd");
        oWindow.show();
        return bNoWindow ? 0 : pCapture->winId();
    }
    void SelectionChanged(const QString& sPath) override { vSelections << sPath; }
    void SetCaptureBrowseForFolder(tarnFolderBrowse* oBrowse) override
    {
        vCalls.push_back("SetCaptureBrowseForFolder");
        pBrowse = oBrowse;
    }
    void Unload() override
    {
        ++nUnloads;
        oWindow.close();
        if (pBrowse)
            pBrowse->EndCapture();
    }

    QTreeWidget* Tree() const { return pCapture->findChild<QTreeWidget*>(); }

    QWidget oWindow;
    QWidget* pCapture;
    bool bNoWindow = false;
    tarnFolderBrowse* pBrowse = nullptr;
    std::vector<std::string> vCalls;
    QStringList vSelections;
    int nUnloads = 0;
};

QTreeWidgetItem* FindItem(QTreeWidget* pTree, const QString& sPath)
{
    for (QTreeWidgetItemIterator it(pTree); *it; ++it)
        if (FolderTree::ItemPath(*it) == sPath)
            return *it;
    return nullptr;
}

QStringList ChildNames(const QTreeWidgetItem* pItem)
{
    QStringList v;
    for (int i = 0; i < pItem->childCount(); ++i)
        v << pItem->child(i)->text(0);
    return v;
}

class FolderBrowseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        m_sRoot = QDir::cleanPath(m_oDir.path());
        for (const char* p : {"alpha/sub1", "alpha/Sub2", "alpha/.hidden/inner", "beta", "gamma10", "gamma9"})
            ASSERT_TRUE(QDir(m_sRoot).mkpath(QString::fromLatin1(p)));
        QFile oFile(m_sRoot + QStringLiteral("/alpha/file.txt"));
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    }

    QString Path(const char* pRelative) const { return m_sRoot + QLatin1Char('/') + QString::fromLatin1(pRelative); }

    // Runs a capture; fnDuring runs inside it. The host is closed afterwards if fnDuring left
    // it open, and a safety timer ends a capture that would otherwise never end.
    void Run(const QString& sInitial, std::function<void()> fnDuring, bool bOptionFlag = false)
    {
        m_oBrowse.FolderBrowser().SetInitialFolder(sInitial);
        m_oBrowse.FolderBrowser().SetOptionFlag(bOptionFlag);
        QTimer::singleShot(0, [&] {
            fnDuring();
            if (m_oBrowse.Capturing())
                m_oHost.Unload();
        });
        QTimer oSafety;
        oSafety.setSingleShot(true);
        QObject::connect(&oSafety, &QTimer::timeout, [&] {
            ADD_FAILURE() << "capture did not end";
            m_oBrowse.EndCapture();
        });
        oSafety.start(10000);
        m_oBrowse.CaptureBrowse(m_oHost);
        EXPECT_TRUE(oSafety.isActive()) << "CaptureBrowse returned only through the safety timer";
    }

    QTemporaryDir m_oDir;
    QString m_sRoot;
    TestHost m_oHost;
    tarnFolderBrowse m_oBrowse;
};

TEST_F(FolderBrowseTest, HostIsToldTheBrowseBeforeItIsAskedForItsWindowAndTheTreeFillsThatWindow)
{
    bool bRanInside = false;
    Run(Path("alpha"), [&] {
        bRanInside = true;
        EXPECT_TRUE(m_oBrowse.Capturing());
        QTreeWidget* pTree = m_oHost.Tree();
        ASSERT_NE(pTree, nullptr);
        EXPECT_TRUE(pTree->isVisible());
        EXPECT_EQ(pTree->window(), &m_oHost.oWindow);
        const QRect oArea(pTree->mapTo(m_oHost.pCapture, QPoint(0, 0)), pTree->size());
        EXPECT_EQ(oArea, m_oHost.pCapture->rect());
        m_oHost.pCapture->resize(180, 250); // the tree follows its window
        QCoreApplication::processEvents();
        EXPECT_EQ(pTree->size(), QSize(180, 250));
    });
    EXPECT_TRUE(bRanInside);
    EXPECT_EQ(m_oHost.vCalls, (std::vector<std::string>{"SetCaptureBrowseForFolder", "CapturehWnd"}));
    EXPECT_EQ(m_oHost.pBrowse, &m_oBrowse);
    EXPECT_FALSE(m_oBrowse.Capturing());
}

TEST_F(FolderBrowseTest, StartsInTheInitialFolderAndReportsIt)
{
    Run(Path("alpha/sub1"), [&] {
        QTreeWidget* pTree = m_oHost.Tree();
        ASSERT_NE(pTree, nullptr);
        ASSERT_NE(pTree->currentItem(), nullptr);
        EXPECT_EQ(FolderTree::ItemPath(pTree->currentItem()), Path("alpha/sub1"));
        EXPECT_EQ(m_oBrowse.FolderBrowser().SelectedPath(), Path("alpha/sub1"));
        EXPECT_FALSE(pTree->currentItem()->isExpanded());
    });
    EXPECT_EQ(m_oHost.vSelections, QStringList{Path("alpha/sub1")});
}

TEST_F(FolderBrowseTest, OptionFlagAlsoOpensTheSelectedFolder)
{
    Run(Path("alpha"), [&] {
        QTreeWidgetItem* pItem = m_oHost.Tree()->currentItem();
        ASSERT_NE(pItem, nullptr);
        EXPECT_TRUE(pItem->isExpanded());
        EXPECT_EQ(ChildNames(pItem), (QStringList{"sub1", "Sub2"}));
    }, true);
}

TEST_F(FolderBrowseTest, AWideColumnDoesNotCutOffTheTreesLeftEdge)
{
    // A long name makes the column much wider than the tree; the opened folder is centred
    // up and down only.
    ASSERT_TRUE(QDir(m_sRoot).mkpath(QStringLiteral("alpha/") + QString(120, u'w')));
    Run(Path("alpha"), [&] {
        QTreeWidget* pTree = m_oHost.Tree();
        ASSERT_NE(pTree, nullptr);
        ASSERT_GT(pTree->header()->sectionSize(0), pTree->viewport()->width());
        const int iLeft = pTree->visualItemRect(pTree->currentItem()).left();
        EXPECT_GE(iLeft, 0);
        EXPECT_LE(iLeft + pTree->sizeHintForIndex(pTree->currentIndex()).width(), pTree->viewport()->width())
            << "the folder's own name shows";
        EXPECT_EQ(pTree->horizontalScrollBar()->value(), 0);
    }, true);
}

TEST_F(FolderBrowseTest, TopsAreTheHomeFolderAndTheRoot)
{
    Run(QString(), [&] {
        QTreeWidget* pTree = m_oHost.Tree();
        QStringList vTops;
        for (int i = 0; i < pTree->topLevelItemCount(); ++i)
            vTops << FolderTree::ItemPath(pTree->topLevelItem(i));
        EXPECT_EQ(vTops, (QStringList{QDir::cleanPath(QDir::homePath()), QStringLiteral("/")}));
        EXPECT_EQ(pTree->currentItem(), nullptr);
    });
    EXPECT_TRUE(m_oHost.vSelections.isEmpty());
}

TEST_F(FolderBrowseTest, AFolderInTheHomeFolderIsReachedFromTheHomeTop)
{
    const QByteArray sOldHome = qgetenv("HOME");
    qputenv("HOME", m_sRoot.toLocal8Bit());
    Run(Path("beta"), [&] {
        QTreeWidgetItem* pItem = m_oHost.Tree()->currentItem();
        ASSERT_NE(pItem, nullptr);
        ASSERT_NE(pItem->parent(), nullptr);
        EXPECT_EQ(pItem->parent()->parent(), nullptr);
        EXPECT_EQ(FolderTree::ItemPath(pItem->parent()), m_sRoot);
    });
    qputenv("HOME", sOldHome);
}

TEST_F(FolderBrowseTest, LevelsAreListedWhenOpenedWithFoldersOnlyAndNoHiddenOnes)
{
    Run(m_sRoot, [&] {
        QTreeWidget* pTree = m_oHost.Tree();
        QTreeWidgetItem* pRoot = pTree->currentItem();
        ASSERT_NE(pRoot, nullptr);
        EXPECT_FALSE(FolderTree::IsFilled(pRoot));
        EXPECT_EQ(pRoot->childCount(), 0);
        EXPECT_EQ(pRoot->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

        pRoot->setExpanded(true);
        EXPECT_TRUE(FolderTree::IsFilled(pRoot));
        EXPECT_EQ(ChildNames(pRoot), (QStringList{"alpha", "beta", "gamma10", "gamma9"}));

        QTreeWidgetItem* pAlpha = FindItem(pTree, Path("alpha"));
        ASSERT_NE(pAlpha, nullptr);
        EXPECT_FALSE(FolderTree::IsFilled(pAlpha)); // only the opened level was listed
        EXPECT_FALSE(pAlpha->icon(0).isNull());
        pAlpha->setExpanded(true);
        EXPECT_EQ(ChildNames(pAlpha), (QStringList{"sub1", "Sub2"}));

        QTreeWidgetItem* pBeta = FindItem(pTree, Path("beta"));
        ASSERT_NE(pBeta, nullptr);
        pBeta->setExpanded(true);
        EXPECT_EQ(pBeta->childCount(), 0);
        EXPECT_EQ(pBeta->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    });
}

struct SelectCase {
    const char* pName;
    const char* pPath;   // relative to the test folder; "" for the empty path
    bool bAppendSlash;
    const char* pSelected; // nullptr: the selection stays on the starting folder
};

class SelectedPathTest : public FolderBrowseTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectedPathTest, SelectsWhatItNames)
{
    const SelectCase& c = GetParam();
    QString sPath = *c.pPath ? Path(c.pPath) : QString();
    if (c.bAppendSlash)
        sPath += QLatin1Char('/');
    const QString sStart = Path("beta");
    const QString sExpected = c.pSelected ? Path(c.pSelected) : sStart;
    Run(sStart, [&] {
        m_oBrowse.FolderBrowser().SetSelectedPath(sPath);
        QTreeWidgetItem* pItem = m_oHost.Tree()->currentItem();
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(FolderTree::ItemPath(pItem), sExpected);
        EXPECT_EQ(m_oBrowse.FolderBrowser().SelectedPath(), sExpected);
    });
    QStringList vReported{sStart};
    if (c.pSelected)
        vReported << sExpected;
    EXPECT_EQ(m_oHost.vSelections, vReported);
}

INSTANTIATE_TEST_SUITE_P(Paths, SelectedPathTest, ::testing::Values(
    SelectCase{"Existing", "alpha/Sub2", false, "alpha/Sub2"},
    SelectCase{"TrailingSlash", "alpha/sub1", true, "alpha/sub1"},
    SelectCase{"DotDot", "alpha/sub1/../Sub2", false, "alpha/Sub2"},
    SelectCase{"HiddenNamed", "alpha/.hidden/inner", false, "alpha/.hidden/inner"},
    SelectCase{"Missing", "alpha/nothere", false, nullptr},
    SelectCase{"AFile", "alpha/file.txt", false, nullptr},
    SelectCase{"Empty", "", false, nullptr}),
    [](const auto& info) { return std::string(info.param.pName); });

TEST_F(FolderBrowseTest, RelativePathIsTakenFromTheCurrentFolder)
{
    const QString sOld = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Path("alpha")));
    Run(Path("beta"), [&] {
        m_oBrowse.FolderBrowser().SetSelectedPath(QStringLiteral("sub1"));
        EXPECT_EQ(m_oBrowse.FolderBrowser().SelectedPath(), Path("alpha/sub1"));
    });
    QDir::setCurrent(sOld);
}

TEST_F(FolderBrowseTest, AnnouncedFolderIsShownAndSelected)
{
    Run(Path("alpha"), [&] {
        QTreeWidget* pTree = m_oHost.Tree();
        QTreeWidgetItem* pAlpha = pTree->currentItem();
        ASSERT_NE(pAlpha, nullptr);
        pAlpha->setExpanded(true); // listed before the folder exists
        ASSERT_EQ(ChildNames(pAlpha), (QStringList{"sub1", "Sub2"}));

        ASSERT_TRUE(QDir(Path("alpha")).mkdir(QStringLiteral("new one")));
        m_oBrowse.FolderCreated(Path("alpha/new one"));
        EXPECT_EQ(ChildNames(pAlpha), (QStringList{"new one", "sub1", "Sub2"}));
        EXPECT_EQ(FolderTree::ItemPath(pTree->currentItem()), Path("alpha/new one"));
    });
    EXPECT_EQ(m_oHost.vSelections, (QStringList{Path("alpha"), Path("alpha/new one")}));
}

TEST_F(FolderBrowseTest, OutsideACaptureFolderCreatedAndSelectedPathDoNothing)
{
    m_oBrowse.FolderCreated(Path("alpha"));
    m_oBrowse.FolderBrowser().SetSelectedPath(Path("alpha"));
    EXPECT_TRUE(m_oBrowse.FolderBrowser().SelectedPath().isEmpty());
    m_oBrowse.EndCapture(); // harmless without a capture
    EXPECT_TRUE(m_oHost.vCalls.empty());
}

TEST_F(FolderBrowseTest, EscInTheTreeAsksTheHostToUnload)
{
    Run(Path("alpha"), [&] {
        QTreeWidget* pTree = m_oHost.Tree();
        ASSERT_NE(pTree, nullptr);
        QTest::keyClick(pTree, Qt::Key_Escape);
        EXPECT_EQ(m_oHost.nUnloads, 1);
        EXPECT_FALSE(m_oBrowse.Capturing());
        // After the capture the tree no longer talks to the host.
        QTest::keyClick(pTree, Qt::Key_Escape);
        m_oHost.vSelections.clear();
        pTree->setCurrentItem(pTree->topLevelItem(0));
        EXPECT_TRUE(m_oHost.vSelections.isEmpty());
    });
    EXPECT_EQ(m_oHost.nUnloads, 1);
    EXPECT_FALSE(m_oHost.oWindow.isVisible());
}

TEST_F(FolderBrowseTest, OptionTextIsShownAboveTheTree)
{
    m_oBrowse.FolderBrowser().SetOptionText(QStringLiteral("Pick a folder"));
    Run(Path("alpha"), [&] {
        auto* pLabel = m_oHost.pCapture->findChild<QLabel*>();
        ASSERT_NE(pLabel, nullptr);
        EXPECT_TRUE(pLabel->isVisible());
        EXPECT_EQ(pLabel->text(), QStringLiteral("Pick a folder"));
        EXPECT_LT(pLabel->geometry().bottom(), m_oHost.Tree()->geometry().top());
        m_oBrowse.FolderBrowser().SetOptionText(QString());
        EXPECT_FALSE(pLabel->isVisible());
    });
}

TEST_F(FolderBrowseTest, WithoutACaptureWindowTheHostIsUnloadedAndTheCallReturns)
{
    m_oHost.bNoWindow = true;
    m_oBrowse.FolderBrowser().SetInitialFolder(Path("alpha"));
    m_oBrowse.CaptureBrowse(m_oHost);
    EXPECT_EQ(m_oHost.nUnloads, 1);
    EXPECT_FALSE(m_oBrowse.Capturing());
    EXPECT_TRUE(m_oHost.vSelections.isEmpty());
}

TEST_F(FolderBrowseTest, ADestroyedCaptureWindowEndsTheCapture)
{
    Run(Path("alpha"), [&] {
        delete m_oHost.pCapture;
        m_oHost.pCapture = new QWidget(&m_oHost.oWindow);
        m_oHost.pBrowse = nullptr; // this host never ends the capture itself
    });
    EXPECT_FALSE(m_oBrowse.Capturing());
}

TEST_F(FolderBrowseTest, ASecondCaptureStartsAFreshTree)
{
    Run(Path("alpha"), [] {});
    QPointer<QTreeWidget> pFirst = m_oHost.Tree();
    ASSERT_FALSE(pFirst.isNull());
    m_oHost.vSelections.clear();
    Run(Path("beta"), [&] {
        EXPECT_TRUE(pFirst.isNull());
        EXPECT_EQ(m_oHost.pCapture->findChildren<QTreeWidget*>().size(), 1);
    });
    EXPECT_EQ(m_oHost.vSelections, QStringList{Path("beta")});
}

} // namespace
