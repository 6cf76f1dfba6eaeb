// Selection and extraction end to end: the list's selection, the extract-to dialog, the real
// engine writing files, the overwrite and password prompts, and what is remembered.
#include "ExtractFixture.h"

#include "app/ZipListModel.h"
#include "archive/mUnzip.h"

#include <QDirIterator>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

namespace {

TEST_F(ExtractTest, SelectedEntriesTwoAndFiveAreExactlyWhatIsExtracted)
{
    frmUnzip& w = Window();
    Open(w, SevenFiles());
    const QString sTarget = NewFolder(QStringLiteral("out"));
    SelectRows(w, {1, 4});
    ExtractAnswer answer = PickAndExtract(sTarget);
    answer.sScreenshot = QStringLiteral("frmUnzip-extract-to");
    const auto seen = Extract(w, answer);
    EXPECT_TRUE(seen.bOwnerDisabled);
    EXPECT_EQ(seen.sSelectedAfterPick, sTarget);
    EXPECT_EQ(FilesIn(sTarget), (QStringList{QStringLiteral("f2.txt"), QStringLiteral("f5.txt")}));
    EXPECT_EQ(ReadFile(sTarget + QStringLiteral("/f5.txt")), QByteArray("f5.txt"));
    for (int32_t i = 1; i <= 7; ++i)
        EXPECT_EQ(w.ArchiveObject().FileSelected(i), i == 2 || i == 5) << i;
    EXPECT_EQ(w.ExtractToMRU().Count(), 1);
    EXPECT_EQ(w.ExtractToMRU().Item(1), sTarget);
}

TEST_F(ExtractTest, NothingSelectedExtractsEverything)
{
    frmUnzip& w = Window();
    Open(w, SevenFiles());
    const QString sTarget = NewFolder(QStringLiteral("out"));
    w.lvwZip->clearSelection();
    // F5 is Extract's shortcut.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto pSeen = AnswerExtractDialog(PickAndExtract(sTarget));
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_TRUE(pSeen->bShown);
    ASSERT_TRUE(WaitForCall(w));
    EXPECT_EQ(FilesIn(sTarget).size(), 7);
}

TEST_F(ExtractTest, SelectAllThenInvert)
{
    frmUnzip& w = Window();
    Open(w, SevenFiles());
    w.cmdAll_Click();
    EXPECT_EQ(SelectedRows(w).size(), 7u);
    w.cmdInvert_Click();
    EXPECT_TRUE(SelectedRows(w).empty());
    w.mnuEdit_Click(1); // Invert with nothing selected selects everything
    EXPECT_EQ(SelectedRows(w).size(), 7u);
    SelectRows(w, {0, 6});
    w.mnuEdit_Click(1);
    EXPECT_EQ(SelectedRows(w), (std::vector<int>{1, 2, 3, 4, 5}));
    w.lvwZip->clearSelection();
    w.mnuEdit_Click(0);
    EXPECT_EQ(SelectedRows(w).size(), 7u);

    // Ctrl+A is Select All's shortcut.
    w.lvwZip->clearSelection();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(w).size(), 7u);
}

TEST_F(ExtractTest, CancelOrCloseBoxExtractsNothingAndChangesNothing)
{
    frmUnzip& w = Window();
    Open(w, SevenFiles());
    const QString sFirst = NewFolder(QStringLiteral("first"));
    Extract(w, PickAndExtract(sFirst));
    const QString sTarget = NewFolder(QStringLiteral("out"));
    for (const DialogClose eClose : {DialogClose::Cancel, DialogClose::CloseBox}) {
        SelectRows(w, {2, 3});
        ExtractAnswer answer = CloseWith(eClose, sTarget);
        answer.bUseFolderNames = true;
        answer.bOverwritePrompt = true;
        Extract(w, answer);
        EXPECT_TRUE(FilesIn(sTarget).isEmpty());
        EXPECT_EQ(SelectedRows(w), (std::vector<int>{2, 3}));
        EXPECT_FALSE(w.ArchiveObject().UseFolderNames());
        EXPECT_FALSE(w.ArchiveObject().PromptToOverwrite());
        ASSERT_EQ(w.ExtractToMRU().Count(), 1);
        EXPECT_EQ(w.ExtractToMRU().Item(1), sFirst);
        EXPECT_TRUE(w.cmdOpen->isEnabled());
    }
}

TEST_F(ExtractTest, OptionsComeBackNextTimeAndAfterARestart)
{
    testzip::Archive zip;
    zip.Add(testzip::File("docs/a.txt", "a"));
    const QString sArchive = WriteArchive(QStringLiteral("nested.zip"), zip);
    frmUnzip& w = Window();
    Open(w, sArchive);
    const QString sTarget = NewFolder(QStringLiteral("out"));
    ExtractAnswer answer = PickAndExtract(sTarget);
    answer.bUseFolderNames = true;
    answer.bOverwritePrompt = true;
    const auto first = Extract(w, answer);
    EXPECT_FALSE(first.bUseFolderNames);
    EXPECT_FALSE(first.bOverwritePrompt);
    EXPECT_EQ(FilesIn(sTarget), QStringList{QStringLiteral("docs/a.txt")});

    const auto next = Extract(w, CloseWith(DialogClose::Cancel));
    EXPECT_TRUE(next.bUseFolderNames);
    EXPECT_TRUE(next.bOverwritePrompt);

    // Clear one of them and restart: the registry brings back exactly that.
    ExtractAnswer clearOne = PickAndExtract(sTarget);
    clearOne.bUseFolderNames = false;
    PromptScript prompts({PromptScript::Overwrite(QStringLiteral("No"))});
    Extract(w, clearOne);
    frmUnzip& w2 = Restart();
    EXPECT_FALSE(w2.ArchiveObject().UseFolderNames());
    EXPECT_TRUE(w2.ArchiveObject().PromptToOverwrite());
    Open(w2, sArchive);
    const auto restarted = Extract(w2, CloseWith(DialogClose::Cancel));
    EXPECT_FALSE(restarted.bUseFolderNames);
    EXPECT_TRUE(restarted.bOverwritePrompt);
    EXPECT_EQ(restarted.vRecentFolders, QStringList{sTarget});
}

TEST_F(ExtractTest, BrowseStartsInTheProgramFolderThenInTheLatestTarget)
{
    frmUnzip& w = Window();
    Open(w, SevenFiles());
    const auto fresh = Extract(w, CloseWith(DialogClose::Cancel));
    EXPECT_EQ(QDir(fresh.sStartFolder).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_TRUE(fresh.vRecentFolders.isEmpty());

    const QString sTarget = NewFolder(QStringLiteral("out"));
    Extract(w, PickAndExtract(sTarget));
    const auto later = Extract(w, CloseWith(DialogClose::Cancel));
    EXPECT_EQ(later.sStartFolder, sTarget);
}

TEST_F(ExtractTest, ThirdRecentFolderMovesToTheFront)
{
    frmUnzip& w = Window();
    Open(w, SevenFiles());
    const QString sA = NewFolder(QStringLiteral("a"));
    const QString sB = NewFolder(QStringLiteral("b"));
    const QString sC = NewFolder(QStringLiteral("c"));
    PromptScript prompts({});
    for (const QString& s : {sA, sB, sC})
        Extract(w, PickAndExtract(s));
    // The files are there already and overwriting is off: the engine keeps them and says so.
    auto box = AnswerBox();
    const auto seen = Extract(w, PickAndExtract(sA));
    EXPECT_TRUE(box->bRan);
    EXPECT_EQ(seen.vRecentFolders, (QStringList{sC, sB, sA}));
    ASSERT_EQ(w.ExtractToMRU().Count(), 3);
    EXPECT_EQ(w.ExtractToMRU().Item(1), sA);
    EXPECT_EQ(w.ExtractToMRU().Item(2), sC);
    EXPECT_EQ(w.ExtractToMRU().Item(3), sB);
}

struct OverwriteCase {
    const char* sName;
    std::vector<PromptScript::Action> vAnswers;
    int lPrompts;          // how many questions were asked
    const char* sExpected; // per file f1..f3: n new, o old
};

void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.sName; }

class ExtractOverwriteTest : public ExtractTest, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P(ExtractOverwriteTest, SecondExtractionIntoTheSameFolder)
{
    const OverwriteCase& c = GetParam();
    testzip::Archive oldZip;
    testzip::Archive newZip;
    for (const char* s : {"f1.txt", "f2.txt", "f3.txt"}) {
        oldZip.Add(testzip::File(s, std::string("old ") + s));
        newZip.Add(testzip::File(s, std::string("new ") + s));
    }
    frmUnzip& w = Window();
    const QString sTarget = NewFolder(QStringLiteral("out"));
    Open(w, WriteArchive(QStringLiteral("old.zip"), oldZip));
    ExtractAnswer first = PickAndExtract(sTarget);
    first.bOverwritePrompt = true;
    Extract(w, first);

    Open(w, WriteArchive(QStringLiteral("new.zip"), newZip));
    PromptScript prompts(c.vAnswers);
    Extract(w, PickAndExtract(sTarget));
    EXPECT_EQ(prompts.Count(), c.lPrompts);
    ASSERT_FALSE(prompts.Questions().isEmpty());
    EXPECT_TRUE(prompts.Questions().first().startsWith(
        QStringLiteral("Do you want to overwrite the existing copy of ")));
    EXPECT_TRUE(prompts.Questions().first().endsWith(QStringLiteral("f1.txt?")));
    for (int i = 0; i < 3; ++i) {
        const QString sFile = QStringLiteral("f%1.txt").arg(i + 1);
        const QByteArray sWant = (c.sExpected[i] == 'n' ? "new " : "old ") + sFile.toUtf8();
        EXPECT_EQ(ReadFile(sTarget + QLatin1Char('/') + sFile), sWant) << sFile.toStdString();
    }
    EXPECT_EQ(FilesIn(sTarget).size(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    ExtractOverwrite, ExtractOverwriteTest,
    ::testing::Values(
        OverwriteCase{"YesNoYes",
                      {PromptScript::Overwrite("Yes"), PromptScript::Overwrite("No"), PromptScript::Overwrite("Yes")},
                      3, "non"},
        OverwriteCase{"YesToAll", {PromptScript::Overwrite("Yes", true)}, 1, "nnn"},
        OverwriteCase{"NoThenNoToAll", {PromptScript::Overwrite("No"), PromptScript::Overwrite("No", true)}, 2, "ooo"},
        OverwriteCase{"Cancel", {PromptScript::Overwrite("Cancel")}, 1, "ooo"}),
    [](const ::testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.sName); });

struct PasswordCase {
    const char* sName;
    const char* sAnswer; // empty: Cancel
    bool bSecretWritten;
    const char* sBox;  // what the box says; empty: no box
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.sName; }

class ExtractPasswordTest : public ExtractTest, public ::testing::WithParamInterface<PasswordCase>
{
};

TEST_P(ExtractPasswordTest, EncryptedMember)
{
    const PasswordCase& c = GetParam();
    testzip::Archive zip;
    zip.Add(testzip::File("plain.txt", "plain"));
    zip.Add(testzip::File("secret.txt", "the secret").Encrypt(testzip::Crypto::ZipCrypto, "right pw"));
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("locked.zip"), zip));
    EXPECT_EQ(w.ListModel().Item(1).sText, QStringLiteral("secret.txt+"));
    const QString sTarget = NewFolder(QStringLiteral("out"));
    PromptScript prompts({PromptScript::Password(QString::fromUtf8(c.sAnswer))});
    // A member left out for want of its password is a failure the user is told about.
    auto box = AnswerBox(QStringLiteral("OK"), QString(), 3000);
    Extract(w, PickAndExtract(sTarget));
    EXPECT_GE(prompts.Count(), 1);
    EXPECT_EQ(box->bRan, *c.sBox != 0) << w.ArchiveObject().LastResult();
    if (*c.sBox) {
        // Declining is no failure: the box informs.
        EXPECT_EQ(box->sText, QString::fromUtf8(c.sBox));
        EXPECT_EQ(box->eIcon, QMessageBox::Information);
        EXPECT_TRUE(box->sDetails.contains(QStringLiteral("secret.txt"))) << box->sDetails.toStdString();
    }
    // Each prompt names the member; the one after a wrong password says it was wrong.
    ASSERT_FALSE(prompts.PasswordPrompts().isEmpty());
    EXPECT_TRUE(prompts.PasswordPrompts()[0].contains(QStringLiteral("secret.txt")));
    if (prompts.PasswordPrompts().size() > 1) {
        EXPECT_TRUE(prompts.PasswordPrompts()[1].contains(QStringLiteral("wrong")));
        EXPECT_TRUE(prompts.PasswordPrompts()[1].contains(QStringLiteral("secret.txt")));
    }
    EXPECT_EQ(prompts.PasswordPrompts().size(), QString::fromUtf8(c.sName) == QLatin1String("Wrong") ? 2 : 1);
    EXPECT_EQ(ReadFile(sTarget + QStringLiteral("/plain.txt")), QByteArray("plain"));
    if (c.bSecretWritten)
        EXPECT_EQ(ReadFile(sTarget + QStringLiteral("/secret.txt")), QByteArray("the secret"));
    else
        EXPECT_FALSE(QFile::exists(sTarget + QStringLiteral("/secret.txt")));
    EXPECT_FALSE(w.StatusText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ExtractPassword, ExtractPasswordTest,
                         ::testing::Values(PasswordCase{"Right", "right pw", true, ""},
                                           // The second prompt is cancelled.
                                           PasswordCase{"Wrong", "wrong pw", false,
                                                        "1 member skipped because you declined."},
                                           PasswordCase{"Cancel", "", false, "1 member skipped because you declined."}),
                         [](const ::testing::TestParamInfo<PasswordCase>& info) {
                             return std::string(info.param.sName);
                         });

} // namespace

namespace {

TEST_F(ExtractTest, ErrorDuringExtractionIsShownAndTheProgramStaysUsable)
{
    frmUnzip& w = Window();
    Open(w, SevenFiles());
    const QString sTarget = NewFolder(QStringLiteral("out"));
    mUnzip::SetEngineLibraryPath(WorkPath(QStringLiteral("missing/libcrvxzip10.so")));
    auto error = AnswerBox();
    Extract(w, PickAndExtract(sTarget));
    mUnzip::SetEngineLibraryPath(QString());
    ASSERT_TRUE(error->bRan);
    EXPECT_EQ(error->sWindowTitle, QStringLiteral("Corvex")); // set on the window itself, for every window manager
    EXPECT_TRUE(error->sText.contains(QStringLiteral("Error 53"))) << error->sText.toStdString();
    EXPECT_TRUE(error->sText.contains(QStringLiteral(".Corvex"))) << error->sText.toStdString();
    EXPECT_TRUE(FilesIn(sTarget).isEmpty());
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.cmdOpen->isEnabled());
    EXPECT_TRUE(w.cmdExtract->isEnabled());

    // Still usable: the next extraction works.
    SelectRows(w, {0, 6});
    Extract(w, PickAndExtract(sTarget));
    EXPECT_EQ(FilesIn(sTarget), (QStringList{QStringLiteral("f1.txt"), QStringLiteral("f7.txt")}));
}

TEST_F(ExtractTest, NoCommandStartsWhileTheEngineAsks)
{
    testzip::Archive zip;
    zip.Add(testzip::File("a.txt", "new"));
    frmUnzip& w = Window();
    const QString sArchive = WriteArchive(QStringLiteral("a.zip"), zip);
    Open(w, sArchive);
    const QString sTarget = NewFolder(QStringLiteral("out"));
    testzip::WriteBytes(std::filesystem::path(QFile::encodeName(sTarget + QStringLiteral("/a.txt")).toStdString()),
                        "old");

    bool bBusyInside = false;
    bool bOtherWindow = false;
    bool bAnyEnabled = false;
    PromptScript prompts({[&](QWidget* pPrompt) {
        bBusyInside = w.Busy();
        // Each of these would open a window (shown at once, inside the click) or close the
        // main window if it started; the user finds them all disabled.
        auto other = guitest::AnswerNextModal([](QWidget* m) { m->close(); }, 300);
        for (QPushButton* b : {w.cmdOpen, w.cmdExtract, w.cmdAll, w.cmdInvert}) {
            bAnyEnabled = bAnyEnabled || b->isEnabled();
            QTest::mouseClick(b, Qt::LeftButton);
        }
        for (QAction* a : {w.mnuFile[0], w.mnuFile[1], w.mnuFile[3], w.mnuFile[8], w.mnuHelp[0], w.mnuTest}) {
            bAnyEnabled = bAnyEnabled || a->isEnabled();
            a->trigger();
        }
        bOtherWindow = other->bRan;
        PromptScript::Overwrite(QStringLiteral("Yes"))(pPrompt);
    }});
    ExtractAnswer answer = PickAndExtract(sTarget);
    answer.bOverwritePrompt = true;
    Extract(w, answer);
    EXPECT_EQ(prompts.Count(), 1);
    EXPECT_TRUE(bBusyInside);
    EXPECT_FALSE(bAnyEnabled);
    EXPECT_FALSE(bOtherWindow);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ReadFile(sTarget + QStringLiteral("/a.txt")), QByteArray("new"));
    EXPECT_FALSE(w.Busy());
}

} // namespace
