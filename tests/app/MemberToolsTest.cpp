// Members handed to other programs: opened with the desktop's application from a read-only
// private copy (an encrypted one asks for its password, a link is not opened, the copies go
// with the program), dragged out as files, and their names copied.
#include "ExtractFixture.h"

#include "app/ZipListModel.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <QTest>
#include <QUrl>

namespace {

// Takes the URLs the window would hand to the desktop's applications.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Holds the URLs in the order they were opened. A test clears the list before each step, so
    // that its size tells how often that one step opened something.
    QList<QUrl> vUrls;
    // QDesktopServices finds the handler by its name through Qt's meta-object system. Q_INVOKABLE
    // makes the method visible there, and the .moc include at the end of the file supplies the
    // generated code.
    Q_INVOKABLE void Open(const QUrl& url) { vUrls << url; }
};

class MemberToolsTest : public ExtractTest
{
protected:
    void SetUp() override
    {
        ExtractTest::SetUp();
        // From here on a file URL given to QDesktopServices goes to m_recorder, so no real
        // application starts. The handler counts for the whole process, not just for this test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "Open");
    }
    void TearDown() override
    {
        // The registration refers to m_recorder, which is destroyed with the fixture, so it has to
        // be taken back first.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ExtractTest::TearDown();
    }

    // Five members: one at the top, two below docs at different depths, one encrypted with the
    // password "pw", and a link to the first. The case tables below rely on these names and
    // contents.
    QString Members()
    {
        testzip::Archive zip;
        zip.Add(testzip::File("top.txt", "top"));
        zip.Add(testzip::File("docs/readme.txt", "hello"));
        zip.Add(testzip::File("docs/deep/b.txt", "bee"));
        zip.Add(testzip::File("secret.txt", "hidden words").Encrypt(testzip::Crypto::ZipCrypto, "pw"));
        zip.Add(testzip::Symlink("link.txt", "top.txt"));
        return WriteArchive(QStringLiteral("members.zip"), zip);
    }

    // Finds the view row of a member by its name without folders: "readme.txt" finds
    // docs/readme.txt. The name must therefore be unique in the archive. The view row and the
    // archive's entry index are separate numbers, and EntryIndex leads from one to the other.
    // Gives -1 when the name is not listed.
    static int Row(frmUnzip& w, const QString& sName)
    {
        for (int r = 0; r < w.ListModel().Count(); ++r)
            if (w.ArchiveObject().Filename(w.ListModel().EntryIndex(r)) == sName)
                return r;
        return -1;
    }

    UrlRecorder m_recorder;
};

// The null pointers are expectations as well: a null password demands that no prompt comes, a null
// content that no URL reaches the recorder.
struct OpenCase {
    const char* sName;
    const char* sPassword;   // answered to the prompt; null: no prompt expected
    const char* sContent;    // null: nothing is opened
};

TEST_F(MemberToolsTest, OpenHandsAReadOnlyPrivateCopyToTheDesktop)
{
    frmUnzip& w = Window();
    Open(w, Members());
    ASSERT_GT(w.ListModel().Count(), 0);
    const QString sRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const OpenCase vCases[] = {
        {"readme.txt", nullptr, "hello"},
        {"secret.txt", "pw", "hidden words"},
        {"link.txt", nullptr, nullptr},
    };
    for (const OpenCase& c : vCases) {
        m_recorder.vUrls.clear();
        std::vector<apptest::PromptScript::Action> vActions;
        if (c.sPassword)
            vActions.push_back(apptest::PromptScript::Password(QString::fromUtf8(c.sPassword)));
        // Created before the click and kept to the end of the pass, because the prompt comes while
        // the call runs. With an empty script the count must stay 0.
        apptest::PromptScript prompts(std::move(vActions));
        const int nRow = Row(w, QString::fromUtf8(c.sName));
        ASSERT_GE(nRow, 0) << c.sName;
        w.OpenMember_Click(nRow);
        ASSERT_TRUE(WaitForCall(w));
        EXPECT_EQ(prompts.Count(), c.sPassword ? 1 : 0) << c.sName;
        if (!c.sContent) {
            EXPECT_TRUE(m_recorder.vUrls.isEmpty()) << c.sName;
            continue;
        }
        // An ASSERT, not an EXPECT: the next line takes element 0, which an empty list does not
        // have.
        ASSERT_EQ(m_recorder.vUrls.size(), 1) << c.sName;
        const QString sCopy = m_recorder.vUrls[0].toLocalFile();
        EXPECT_EQ(QFileInfo(sCopy).fileName(), QString::fromUtf8(c.sName));
        EXPECT_TRUE(sCopy.startsWith(sRuntime + QLatin1Char('/'))) << sCopy.toStdString();
        EXPECT_EQ(ReadFile(sCopy), QByteArray(c.sContent));
        // By its mode bits: a test run as root may write anything.
        EXPECT_EQ(QFile::permissions(sCopy) & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions()) << c.sName;
    }
    // The user's own extraction state is untouched by the copies.
    EXPECT_EQ(w.ExtractToMRU().Count(), 0);
    // The archive object counts its entries from 1, so the loop includes FileCount itself.
    for (int32_t i = 1; i <= w.ArchiveObject().FileCount(); ++i)
        EXPECT_TRUE(w.ArchiveObject().FileSelected(i)) << i;

    // Enter on a member opens it as well.
    m_recorder.vUrls.clear();
    // The key press acts on the current index, and the list receives it as the focused widget of
    // the active window. All three are set before the key is sent.
    w.lvwZip->setCurrentIndex(w.ListModel().index(Row(w, QStringLiteral("top.txt")), 0));
    QApplication::setActiveWindow(&w);
    w.lvwZip->setFocus();
    QTest::keyClick(w.lvwZip, Qt::Key_Return);
    ASSERT_TRUE(WaitForCall(w));
    ASSERT_EQ(m_recorder.vUrls.size(), 1);
    EXPECT_EQ(ReadFile(m_recorder.vUrls[0].toLocalFile()), QByteArray("top"));

    // The copies go with the program.
    const QString sFolder = w.PrivateCopiesFolder();
    // With an empty folder name the last check of this test would prove nothing. The name is kept
    // in a local because w is gone once the window is reset.
    ASSERT_FALSE(sFolder.isEmpty());
    EXPECT_TRUE(QFileInfo(sFolder).isDir());
    w.close();
    m_pWindow.reset();
    EXPECT_FALSE(QFileInfo::exists(sFolder));
}

// What one setting of the folder names must lead to. With them, readme.txt and b.txt travel inside
// the single item "docs", so three members give two URLs; without them each member is an item of
// its own and there are three.
struct DragCase {
    bool bUseFolderNames;
    QStringList vTopLevel;     // the names handed over
    // Paths relative to the folder that holds the handed-over items, in the order FilesIn gives
    // them.
    QStringList vFiles;        // every file below them
};

TEST_F(MemberToolsTest, DragOutHandsOverTheSelectedMembersAsWholeFiles)
{
    const DragCase vCases[] = {
        {true, {QStringLiteral("docs"), QStringLiteral("top.txt")},
         {QStringLiteral("docs/deep/b.txt"), QStringLiteral("docs/readme.txt"), QStringLiteral("top.txt")}},
        {false, {QStringLiteral("b.txt"), QStringLiteral("readme.txt"), QStringLiteral("top.txt")},
         {QStringLiteral("b.txt"), QStringLiteral("readme.txt"), QStringLiteral("top.txt")}},
    };
    frmUnzip& w = Window();
    Open(w, Members());
    ASSERT_GT(w.ListModel().Count(), 0);
    // The view starts a drag only from rows the model lets go.
    EXPECT_TRUE(w.lvwZip->dragEnabled());
    EXPECT_TRUE(w.ListModel().flags(w.ListModel().index(0, ZipListModel::ColumnName)) & Qt::ItemIsDragEnabled);
    for (const DragCase& c : vCases) {
        w.ArchiveObject().SetUseFolderNames(c.bUseFolderNames);
        SelectRows(w, {Row(w, QStringLiteral("top.txt")), Row(w, QStringLiteral("readme.txt")),
                       Row(w, QStringLiteral("b.txt"))});
        std::unique_ptr<QMimeData> pData;
        // The callback takes ownership of the data, here by the unique_ptr. It writes to a local
        // by reference, so the wait for the call's end must stay in the same scope.
        w.ExtractForDrag([&pData](QMimeData* p) { pData.reset(p); });
        ASSERT_TRUE(WaitForCall(w));
        ASSERT_NE(pData, nullptr);
        EXPECT_TRUE(pData->hasFormat(QStringLiteral("text/uri-list")));
        QStringList vNames;
        QString sParent;
        for (const QUrl& url : pData->urls()) {
            ASSERT_TRUE(url.isLocalFile());
            vNames << QFileInfo(url.toLocalFile()).fileName();
            sParent = QFileInfo(url.toLocalFile()).path();
        }
        EXPECT_EQ(vNames, c.vTopLevel) << c.bUseFolderNames;
        EXPECT_EQ(FilesIn(sParent), c.vFiles) << c.bUseFolderNames;
        EXPECT_EQ(ReadFile(sParent + QStringLiteral("/top.txt")), QByteArray("top"));
        // The extraction for the drag must leave the user's option as it was set above.
        EXPECT_EQ(w.ArchiveObject().UseFolderNames(), c.bUseFolderNames);
        // Counts members, not URLs: it says 3 also in the first case, where two URLs are handed
        // over.
        EXPECT_EQ(w.StatusText(), QStringLiteral("3 members ready to drop"));
    }
    // Nothing selected, nothing to drag.
    w.lvwZip->clearSelection();
    bool bReady = false;
    w.ExtractForDrag([&bReady](QMimeData* p) {
        bReady = true;
        delete p;
    });
    // Checked without waiting: with no selection a call must not even start, and the callback must
    // not run.
    EXPECT_FALSE(w.Busy());
    EXPECT_FALSE(bReady);
}

TEST_F(MemberToolsTest, ContextMenuCopiesTheStoredNames)
{
    frmUnzip& w = Window();
    Open(w, Members());
    ASSERT_GT(w.ListModel().Count(), 0);
    QStringList vCaptions;
    for (QAction* a : w.mnuMember)
        vCaptions << a->text();
    EXPECT_EQ(vCaptions, (QStringList{QStringLiteral("&Open"), QStringLiteral("&Extract..."), QStringLiteral("Te&st"),
                                      QStringLiteral("Copy &Name")}));
    SelectRows(w, {Row(w, QStringLiteral("readme.txt")), Row(w, QStringLiteral("top.txt"))});
    // Index 3 is "Copy &Name", as the captions compared above show. The names arrive without their
    // folders, and top.txt comes first although readme.txt is named first in the selection.
    w.mnuMember[3]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("top.txt\nreadme.txt"));
}

// The keyboard opens the members' menu too: Shift+F10 in the list, at the current row, as
// on keyboards without a Menu key; not while nothing is listed.
TEST_F(MemberToolsTest, ShiftF10OpensTheMembersMenuAtTheCurrentRow)
{
    frmUnzip& w = Window();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.lvwZip->setFocus();
    QTest::keyClick(w.lvwZip, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_FALSE(w.mnuMemberTOP->isVisible()) << "no members";
    Open(w, Members());
    // The test uses row 1, so two rows are needed. A menu placed at the first row would fail the
    // position check below.
    ASSERT_GT(w.ListModel().Count(), 1);
    w.lvwZip->setFocus();
    w.lvwZip->setCurrentIndex(w.ListModel().index(1, 0));
    QTest::keyClick(w.lvwZip, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.mnuMemberTOP->isVisible(); }, 2000));
    const QRect row = w.lvwZip->visualRect(w.ListModel().index(1, 0));
    // visualRect is relative to the viewport while the menu's position is in screen coordinates,
    // so the row's corner is mapped before the two are compared.
    EXPECT_TRUE(QRect(w.lvwZip->viewport()->mapToGlobal(row.topLeft()), row.size())
                    .contains(w.mnuMemberTOP->pos()))
        << "at the current row";
    w.mnuMemberTOP->close();
}

} // namespace

#include "MemberToolsTest.moc"
