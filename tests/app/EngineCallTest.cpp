// The window while the engine works on its worker thread: commands, progress and Stop, the
// failure box, the Test command, closing during a call, and selections of any size.
#include "ExtractFixture.h"

#include "app/ZipListModel.h"
#include "archive/MemberTally.h"
#include "archive/mUnzip.h"
#include "tests/archive/FakeEngine.h"

#include <QAction>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <set>
#include <unistd.h>

namespace {

class EngineCallTest : public ExtractTest
{
protected:
    // What the window showed while its engine call ran, seen from a timer.
    struct DuringCall {
        bool bSeen = false;
        bool bBusy = false;
        bool bProgressShown = false, bStopShown = false;
        bool bAnyCallCommandEnabled = true;
        int iProgressMaximum = -1;
    };

    // Once the engine has started lAfter members (and, with bBar, the bar has its range),
    // notes what the window shows and runs fnThen.
    static std::shared_ptr<DuringCall> WatchCall(frmUnzip& w, int64_t lAfter, std::function<void()> fnThen,
                                                 bool bBar = true)
    {
        auto pSeen = std::make_shared<DuringCall>();
        auto* pTimer = new QTimer(&w);
        QObject::connect(pTimer, &QTimer::timeout, [=, &w] {
            // The bar takes its range at the window's next progress tick, which a fast engine
            // may not have reached after lAfter members.
            if (!w.Busy() || w.ArchiveObject().Progress().lMembersStarted.load() < lAfter
                || (bBar && w.prgMain->maximum() == 0))
                return;
            pTimer->stop();
            pTimer->deleteLater();
            pSeen->bSeen = true;
            pSeen->bBusy = w.Busy();
            pSeen->bProgressShown = w.prgMain->isVisible();
            pSeen->bStopShown = w.cmdStop->isVisible() && w.cmdStop->isEnabled();
            pSeen->iProgressMaximum = w.prgMain->maximum();
            pSeen->bAnyCallCommandEnabled = w.cmdOpen->isEnabled() || w.cmdExtract->isEnabled()
                                            || w.cmdAll->isEnabled() || w.cmdInvert->isEnabled()
                                            || w.mnuTest->isEnabled();
            for (QAction* a : {w.mnuFile[0], w.mnuFile[1], w.mnuFile[3], w.mnuFile[8], w.mnuEdit[0], w.mnuEdit[1]})
                pSeen->bAnyCallCommandEnabled = pSeen->bAnyCallCommandEnabled || a->isEnabled();
            guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-during-extraction"));
            fnThen();
        });
        pTimer->start(1);
        return pSeen;
    }
};

class StoppedCall : public EngineCallTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedCall, KeepsWhatIsDoneLeavesNothingPartialAndSaysSo)
{
    constexpr int kMembers = 20000;
    const bool bTest = GetParam();
    frmUnzip& w = Window();
    // A test is too fast to be stopped from a timer: its first member asks for a password,
    // and Stop is pressed while the prompt waits, as a user could.
    testzip::Archive zip;
    if (bTest)
        zip.Add(testzip::File("m0.txt", "m0.txt").Encrypt(testzip::Crypto::ZipCrypto, "pw"));
    for (int i = 1; i < kMembers + (bTest ? 0 : 1); ++i) {
        const std::string sFile = "m" + std::to_string(i) + ".txt";
        zip.Add(testzip::File(sFile, sFile).With(testzip::Method::Stored));
    }
    Open(w, WriteArchive(QStringLiteral("many.zip"), zip));
    ASSERT_EQ(w.ArchiveObject().FileCount(), kMembers);
    const QString sTarget = NewFolder(QStringLiteral("out"));
    std::shared_ptr<DuringCall> pSeen;
    PromptScript prompts({[&](QWidget* pPrompt) {
        pSeen = std::make_shared<DuringCall>();
        pSeen->bSeen = true;
        pSeen->bBusy = w.Busy();
        pSeen->bProgressShown = w.prgMain->isVisible();
        pSeen->bStopShown = w.cmdStop->isVisible() && w.cmdStop->isEnabled();
        pSeen->bAnyCallCommandEnabled = w.cmdOpen->isEnabled() || w.mnuTest->isEnabled();
        w.cmdStop->click();
        PromptScript::Password(QStringLiteral("pw"))(pPrompt);
    }});
    if (!bTest)
        pSeen = WatchCall(w, 500, [&w] { w.cmdStop->click(); });
    auto box = AnswerBox(QStringLiteral("OK"), QString(), 2000);
    if (bTest) {
        w.ArchiveObject().SetUnzipFolder(sTarget);
        w.mnuTest->trigger();
        ASSERT_TRUE(WaitForCall(w));
    } else {
        Extract(w, PickAndExtract(sTarget));
    }

    ASSERT_TRUE(pSeen && pSeen->bSeen);
    EXPECT_TRUE(pSeen->bBusy);
    EXPECT_TRUE(pSeen->bProgressShown);
    EXPECT_TRUE(pSeen->bStopShown);
    if (!bTest) {
        EXPECT_EQ(pSeen->iProgressMaximum, kMembers);
    }
    EXPECT_FALSE(pSeen->bAnyCallCommandEnabled);
    EXPECT_EQ(w.ArchiveObject().LastResult(), EngineStopped);
    EXPECT_FALSE(box->bRan) << box->sText.toStdString(); // a stop is no failure, and no clean test

    const QStringList vFiles = FilesIn(sTarget);
    const int64_t lDone = w.LastTally().Count(MemberTally::Done);
    EXPECT_GE(lDone, bTest ? 0 : 500);
    EXPECT_LT(lDone, kMembers);
    EXPECT_EQ(vFiles.size(), bTest ? 0 : lDone);
    for (const QString& sFile : vFiles) {
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^m\\d+\\.txt$")).match(sFile).hasMatch()) << sFile.toStdString();
        ASSERT_EQ(ReadFile(sTarget + QLatin1Char('/') + sFile), sFile.toUtf8());
    }
    // The closing line says the call was stopped, and what was done.
    const QLocale locale;
    QString sFolder = sTarget;
    sFolder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString sDone = locale.toString(static_cast<qlonglong>(lDone));
    EXPECT_EQ(w.StatusText(), QStringLiteral("Stopped after %1 of %2 members: ").arg(sDone, locale.toString(kMembers))
                                  + (bTest ? QStringLiteral("%1 tested, no errors").arg(sDone)
                                           : QStringLiteral("%1 extracted to %2").arg(sDone, sFolder)));
    // Afterwards the window is as before the call.
    EXPECT_FALSE(w.Busy());
    EXPECT_FALSE(w.prgMain->isVisible());
    EXPECT_FALSE(w.cmdStop->isVisible());
    EXPECT_TRUE(w.cmdOpen->isEnabled());
    EXPECT_TRUE(w.mnuFile[8]->isEnabled());
    EXPECT_TRUE(w.mnuTest->isEnabled());
    EXPECT_FALSE(w.ArchiveObject().TestZip());
}

INSTANTIATE_TEST_SUITE_P(Commands, StoppedCall, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Test") : std::string("Extraction"); });

TEST_F(EngineCallTest, StopInsideALargeMemberEndsTheCallAndTheBarFollowsTheBytesDecoded)
{
    // The fake engine decodes half of one 1 GiB member and then waits for the stop flag, as
    // the engine does inside a member.
    struct FakeEngineInUse {
        FakeEngineInUse() { mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_FAKE_ENGINE_FILE)); }
        ~FakeEngineInUse() { mUnzip::SetEngineLibraryPath(QString()); }
    } tFake;
    constexpr uint64_t kSize = uint64_t(1) << 30;
    FakeEngine() = FakeEngineState();
    FakeStep entry{FakeStep::Entry};
    entry.tReport.sPath = "big.bin";
    entry.tReport.lUncompressed = kSize;
    FakeEngine().vScript = {entry};
    frmUnzip& w = Window();
    Open(w, WorkPath(QStringLiteral("big.zip")));
    ASSERT_EQ(w.ArchiveObject().FileCount(), 1);

    FakeStep service{FakeStep::Service};
    service.sText = "big.bin";
    FakeStep half{FakeStep::AddBytes};
    half.lBytes = kSize / 2;
    FakeStep stopped{FakeStep::Outcome};
    stopped.sText = "big.bin";
    stopped.eOutcome = MemberStopped;
    stopped.eResult = EngineStopped;
    FakeEngine().vScript = {service, half, FakeStep{FakeStep::WaitForStop}, stopped};
    // Stop once the bar shows the bytes decoded, not those of the members started.
    const QString sHalf = QLocale().formattedDataSize(static_cast<qint64>(kSize / 2), 1);
    QString sBar, sStatus;
    auto* pTimer = new QTimer(&w);
    QObject::connect(pTimer, &QTimer::timeout, [&w, pTimer, sHalf, &sBar, &sStatus] {
        if (!w.prgMain->format().contains(sHalf + QLatin1Char('/')))
            return;
        pTimer->stop();
        sBar = w.prgMain->format();
        sStatus = w.StatusText();
        w.cmdStop->click();
    });
    pTimer->start(5);
    const QString sTarget = NewFolder(QStringLiteral("out"));
    Extract(w, PickAndExtract(sTarget));
    delete pTimer;

    EXPECT_EQ(sBar, QStringLiteral("1/1 members, ") + sHalf + QLatin1Char('/')
                        + QLocale().formattedDataSize(static_cast<qint64>(kSize), 1));
    ASSERT_EQ(FakeEngine().vCalls.size(), 2u);  // the listing, the extraction
    EXPECT_TRUE(FakeEngine().vCalls[1].bSawStop);
    EXPECT_EQ(w.ArchiveObject().LastResult(), EngineStopped);
    QString sFolder = sTarget;
    sFolder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // While it ran, the status bar showed this call's own text, not the listing's last line.
    EXPECT_EQ(sStatus, QStringLiteral("Extracting to %1...").arg(sFolder));
    EXPECT_EQ(w.StatusText(), QStringLiteral("Stopped after 0 of 1 members: 0 extracted to ") + sFolder);
}

TEST_F(EngineCallTest, EscStopsAndClosingDuringACallStopsItThenClosesAndSaves)
{
    constexpr int kMembers = 20000;
    frmUnzip& w = Window();
    const QString sArchive = ManyMembers(kMembers);
    Open(w, sArchive);
    const QString sTarget = NewFolder(QStringLiteral("esc"));
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto pEsc = WatchCall(w, 200, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
    Extract(w, PickAndExtract(sTarget));
    ASSERT_TRUE(pEsc->bSeen);
    EXPECT_EQ(w.ArchiveObject().LastResult(), EngineStopped);
    EXPECT_LT(FilesIn(sTarget).size(), kMembers);

    const QString sSecond = NewFolder(QStringLiteral("closed"));
    auto pClose = WatchCall(w, 200, [&w] { w.close(); });
    Extract(w, PickAndExtract(sSecond));
    ASSERT_TRUE(pClose->bSeen);
    EXPECT_EQ(w.ArchiveObject().LastResult(), EngineStopped);
    EXPECT_LT(FilesIn(sSecond).size(), kMembers);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));

    // The settings were saved as the window closed.
    frmUnzip& w2 = Restart();
    ASSERT_GE(w2.ExtractToMRU().Count(), 1);
    EXPECT_EQ(w2.ExtractToMRU().Item(1), sSecond);
}

struct FailureCase {
    const char* sLabel;
    std::function<void(testzip::Archive&)> fnAdd; // members besides good.txt
    bool bReadOnlyTarget;
    int lMembers;           // the count the box names
    const char* sReason;    // a part of the details
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.sLabel; }

class FailureBox : public EngineCallTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureBox, NamesTheCountAndTheEnginesReasons)
{
    const FailureCase& c = GetParam();
    if (c.bReadOnlyTarget && geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    testzip::Archive zip;
    zip.Add(testzip::File("good.txt", "good"));
    c.fnAdd(zip);
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("damaged.zip"), zip));
    const QString sTarget = NewFolder(QStringLiteral("out"));
    QDir(sTarget).mkdir(QStringLiteral("taken"));
    if (c.bReadOnlyTarget)
        QFile::setPermissions(sTarget, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto box = AnswerBox(QStringLiteral("OK"), QStringLiteral("frmUnzip-failures-") + QString::fromUtf8(c.sLabel));
    Extract(w, PickAndExtract(sTarget));
    QFile::setPermissions(sTarget, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(box->bRan);
    EXPECT_EQ(box->sWindowTitle, QStringLiteral("Corvex"));
    EXPECT_EQ(box->eIcon, QMessageBox::Warning);
    const QString sCount = c.lMembers == 1 ? QStringLiteral("1 member failed.")
                                           : QStringLiteral("%1 members failed.").arg(c.lMembers);
    EXPECT_EQ(box->sText, sCount);
    EXPECT_TRUE(box->sDetails.contains(QString::fromUtf8(c.sReason))) << box->sDetails.toStdString();
    // Routine lines are not reasons.
    EXPECT_FALSE(box->sDetails.contains(QStringLiteral("extracting: good.txt"))) << box->sDetails.toStdString();
    EXPECT_EQ(w.LastTally().Lines(MemberTally::Failed).size(), c.lMembers);
    EXPECT_EQ(ReadFile(sTarget + QStringLiteral("/good.txt")), c.bReadOnlyTarget ? QByteArray("<missing>") : QByteArray("good"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureBox,
    ::testing::Values(
        FailureCase{"DamagedMember",
                    [](testzip::Archive& z) { z.Add(testzip::File("bad.txt", "bad data").Claim({.crc = 0x12345678u})); },
                    false, 1, "bad.txt"},
        FailureCase{"TwoDamaged",
                    [](testzip::Archive& z) {
                        z.Add(testzip::File("bad1.txt", "x").Claim({.crc = 1u}));
                        z.Add(testzip::File("bad2.txt", "y").Claim({.crc = 2u}));
                    },
                    false, 2, "bad2.txt"},
        FailureCase{"ReadOnlyFolder", [](testzip::Archive&) {}, true, 1, "good.txt"},
        FailureCase{"FolderInTheWay",
                    [](testzip::Archive& z) { z.Add(testzip::File("taken", "x")); }, false, 1,
                    "taken: a folder of that name exists"}),
    [](const auto& info) { return std::string(info.param.sLabel); });

TEST_F(EngineCallTest, ACleanExtractionOrAKeptFileTheUserChoseShowsNoBox)
{
    frmUnzip& w = Window();
    Open(w, SevenFiles());
    const QString sTarget = NewFolder(QStringLiteral("out"));
    {
        auto box = AnswerBox(QStringLiteral("OK"), QString(), 1500);
        Extract(w, PickAndExtract(sTarget));
        EXPECT_FALSE(box->bRan) << box->sText.toStdString();
    }
    // Again, answering No to all: kept by choice, no failure.
    PromptScript prompts({PromptScript::Overwrite(QStringLiteral("No"), true)});
    ExtractAnswer answer = PickAndExtract(sTarget);
    answer.bOverwritePrompt = true;
    auto box = AnswerBox(QStringLiteral("OK"), QString(), 1500);
    Extract(w, answer);
    EXPECT_EQ(prompts.Count(), 1);
    EXPECT_FALSE(box->bRan) << box->sText.toStdString();
}

TEST_F(EngineCallTest, ADeclinedPasswordHoldsForTheRestOfTheCallAndAWorkingOneIsNotAskedAgain)
{
    testzip::Archive zip;
    for (const char* s : {"s1.txt", "s2.txt", "s3.txt"})
        zip.Add(testzip::File(s, std::string("secret ") + s).Encrypt(testzip::Crypto::ZipCrypto, "pw"));
    zip.Add(testzip::File("plain.txt", "plain"));
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("locked.zip"), zip));
    const QString sTarget = NewFolder(QStringLiteral("declined"));
    {
        // Cancel once: no further prompt in this call, the three are left out, and the box
        // says so without a warning.
        PromptScript prompts({PromptScript::Password(QString())});
        auto box = AnswerBox();
        Extract(w, PickAndExtract(sTarget));
        EXPECT_EQ(prompts.Count(), 1);
        ASSERT_TRUE(box->bRan);
        EXPECT_EQ(box->sText, QStringLiteral("3 members skipped because you declined."));
        EXPECT_EQ(box->eIcon, QMessageBox::Information);
        EXPECT_EQ(FilesIn(sTarget), QStringList{QStringLiteral("plain.txt")});
    }
    // The next call asks again; the right password opens all three with one prompt.
    const QString sSecond = NewFolder(QStringLiteral("opened"));
    PromptScript prompts({PromptScript::Password(QStringLiteral("pw"))});
    auto box = AnswerBox(QStringLiteral("OK"), QString(), 1500);
    Extract(w, PickAndExtract(sSecond));
    EXPECT_EQ(prompts.Count(), 1);
    EXPECT_FALSE(box->bRan) << box->sText.toStdString();
    EXPECT_EQ(FilesIn(sSecond).size(), 4);
    EXPECT_EQ(ReadFile(sSecond + QStringLiteral("/s3.txt")), QByteArray("secret s3.txt"));
}

// How a mixed run ends: the closing line's counts add up to the members handled, and the box
// tells failed, declined and kept apart.
struct MixedCase {
    const char* sLabel;
    bool bTest;
    std::vector<const char*> vKinds;  // per member: "good", "bad" (CRC), "secret" (its prompt is
                                      // cancelled), "kept" (exists in the target; Overwrite Prompt off)
    const char* sClosing;             // %1: the target folder, "\" separators
    QMessageBox::Icon eIcon;
    const char* sBox;
};
void PrintTo(const MixedCase& c, std::ostream* os) { *os << c.sLabel; }

class MixedRun : public EngineCallTest, public ::testing::WithParamInterface<MixedCase> {};

TEST_P(MixedRun, CountsAddUpAndTheBoxTellsTheKindsApart)
{
    const MixedCase& c = GetParam();
    testzip::Archive zip;
    const QString sTarget = NewFolder(QStringLiteral("out"));
    for (size_t i = 0; i < c.vKinds.size(); ++i) {
        const std::string sKind = c.vKinds[i];
        const std::string sName = sKind + std::to_string(i) + ".txt";
        testzip::Member f = testzip::File(sName, "data of " + sName);
        if (sKind == "bad")
            f.Claim({.crc = 0x0BADu});
        if (sKind == "secret")
            f.Encrypt(testzip::Crypto::ZipCrypto, "pw");
        if (sKind == "kept")
            testzip::WriteBytes(std::filesystem::path(QFile::encodeName(sTarget).toStdString()) / sName, "old");
        zip.Add(std::move(f));
    }
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("mixed.zip"), zip));
    PromptScript prompts({PromptScript::Password(QString())});
    auto box = AnswerBox(QStringLiteral("OK"), QStringLiteral("frmUnzip-mixed-") + QString::fromUtf8(c.sLabel));
    if (c.bTest) {
        w.mnuTest->trigger();
        ASSERT_TRUE(WaitForCall(w));
    } else {
        ExtractAnswer answer = PickAndExtract(sTarget);
        answer.bOverwritePrompt = false;
        Extract(w, answer);
    }
    QString sFolder = sTarget;
    sFolder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_EQ(w.StatusText(), QString::fromUtf8(c.sClosing).arg(sFolder));
    ASSERT_TRUE(box->bRan);
    EXPECT_EQ(box->eIcon, c.eIcon);
    EXPECT_EQ(box->sText, QString::fromUtf8(c.sBox));
    for (size_t i = 0; i < c.vKinds.size(); ++i) {
        const QString sName = QStringLiteral("%1%2.txt").arg(c.vKinds[i]).arg(i);
        EXPECT_EQ(box->sDetails.contains(sName), std::string_view(c.vKinds[i]) != "good") << box->sDetails.toStdString();
    }
    for (size_t i = 0; !c.bTest && i < c.vKinds.size(); ++i) {
        const QString sFile = sTarget + QStringLiteral("/%1%2.txt").arg(c.vKinds[i]).arg(i);
        const std::string_view sKind = c.vKinds[i];
        EXPECT_EQ(ReadFile(sFile), sKind == "good"   ? QStringLiteral("data of %1%2.txt").arg(c.vKinds[i]).arg(i).toUtf8()
                                   : sKind == "kept" ? QByteArray("old")
                                                     : QByteArray("<missing>"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MixedRun,
    ::testing::Values(
        MixedCase{"TestOneDamaged", true, {"good", "good", "bad"}, "3 members tested, 1 with errors",
                  QMessageBox::Warning, "1 member failed the test."},
        MixedCase{"TestDeclined", true, {"good", "secret", "secret"}, "1 member tested, no errors, 2 skipped",
                  QMessageBox::Information, "2 members skipped because you declined."},
        MixedCase{"ExtractEveryKind", false, {"good", "bad", "secret", "kept"},
                  "1 file extracted to %1, 2 skipped, 1 failed", QMessageBox::Warning,
                  "1 member failed.\n1 member skipped because you declined.\n"
                  "1 existing file kept because Overwrite Prompt is off."},
        MixedCase{"ExtractKeptOnly", false, {"good", "kept", "kept"}, "1 file extracted to %1, 2 skipped",
                  QMessageBox::Information, "2 existing files kept because Overwrite Prompt is off."}),
    [](const auto& info) { return std::string(info.param.sLabel); });

struct TestCase {
    const char* sLabel;
    bool bDamaged;
    std::vector<int> vSelectRows;  // empty: none, so all are tested
    QMessageBox::Icon eIcon;
    const char* sText;
};
void PrintTo(const TestCase& c, std::ostream* os) { *os << c.sLabel; }

class TestCommand : public EngineCallTest, public ::testing::WithParamInterface<TestCase> {};

TEST_P(TestCommand, TestsTheSelectionAndWritesNothing)
{
    const TestCase& c = GetParam();
    testzip::Archive zip;
    for (int i = 1; i <= 4; ++i)
        zip.Add(testzip::File("t" + std::to_string(i) + ".txt", "data " + std::to_string(i)));
    if (c.bDamaged)
        zip.Add(testzip::File("bad.txt", "bad data").Claim({.crc = 0x0BADu}));
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("test.zip"), zip));
    EXPECT_TRUE(w.mnuTest->isEnabled());
    EXPECT_EQ(w.mnuTest->text(), QStringLiteral("Te&st"));
    EXPECT_EQ(w.mnuTest->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    w.lvwZip->clearSelection();
    for (int r : c.vSelectRows)
        w.lvwZip->selectionModel()->select(w.ListModel().index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Whatever the folder, testing writes nothing into it.
    const QString sFolder = NewFolder(QStringLiteral("untouched"));
    w.ArchiveObject().SetUnzipFolder(sFolder);
    auto box = AnswerBox(QStringLiteral("OK"), QStringLiteral("frmUnzip-test-") + QString::fromUtf8(c.sLabel));
    w.mnuTest->trigger();
    ASSERT_TRUE(WaitForCall(w));
    ASSERT_TRUE(box->bRan);
    EXPECT_EQ(box->eIcon, c.eIcon);
    EXPECT_EQ(box->sText, QString::fromUtf8(c.sText));
    EXPECT_FALSE(w.ArchiveObject().TestZip());
    EXPECT_TRUE(FilesIn(sFolder).isEmpty());
    EXPECT_TRUE(QDir(sFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(w.cmdExtract->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TestCommand,
    ::testing::Values(TestCase{"CleanAll", false, {}, QMessageBox::Information, "4 members tested, no errors"},
                      TestCase{"CleanOne", false, {2}, QMessageBox::Information, "1 member tested, no errors"},
                      TestCase{"Damaged", true, {}, QMessageBox::Warning, "1 member failed the test."},
                      TestCase{"DamagedNotSelected", true, {0, 1}, QMessageBox::Information,
                               "2 members tested, no errors"}),
    [](const auto& info) { return std::string(info.param.sLabel); });

struct SelectionCase {
    const char* sLabel;
    int lMembers;                             // m1.txt …, and with bTwins Twin.txt and twin.txt
    bool bTwins;
    std::function<bool(int, const QString&)> fnSelected; // row (0-based), name
    int32_t lCalls;                           // engine calls the request takes
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.sLabel; }

class Selections : public EngineCallTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selections, ExtractExactlyTheSelectedEntries)
{
    const SelectionCase& c = GetParam();
    testzip::Archive zip;
    for (int i = 1; i <= c.lMembers - (c.bTwins ? 2 : 0); ++i)
        zip.Add(testzip::File("m" + std::to_string(i) + ".txt", "x").With(testzip::Method::Stored));
    if (c.bTwins) {
        zip.Add(testzip::File("Twin.txt", "upper"));
        zip.Add(testzip::File("twin.txt", "lower"));
    }
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("selection.zip"), zip));
    ASSERT_EQ(w.ListModel().Count(), c.lMembers);
    QItemSelection selection;
    std::set<QString> vWanted;
    for (int r = 0; r < c.lMembers; ++r) {
        const QString sName = w.ListModel().data(w.ListModel().index(r, 0)).toString();
        if (!c.fnSelected(r, sName))
            continue;
        selection.select(w.ListModel().index(r, 0), w.ListModel().index(r, ZipListModel::kColumnCount - 1));
        vWanted.insert(sName);
    }
    w.lvwZip->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const QString sTarget = NewFolder(QStringLiteral("out"));
    Extract(w, PickAndExtract(sTarget));
    EXPECT_EQ(w.ArchiveObject().LastResult(), EngineOk);
    const QStringList vFiles = FilesIn(sTarget);
    EXPECT_EQ(std::set<QString>(vFiles.begin(), vFiles.end()), vWanted);
    // However many engine calls it took, the counts and the closing line are the request's.
    EXPECT_EQ(w.LastTally().Count(MemberTally::Done), static_cast<int64_t>(vWanted.size()));
    QString sFolder = sTarget;
    sFolder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_EQ(w.StatusText(), QStringLiteral("%1 files extracted to %2")
                                  .arg(QLocale().toString(static_cast<qlonglong>(vWanted.size())), sFolder));
    EXPECT_EQ(w.ArchiveObject().LastCallCount(), c.lCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Selections,
    ::testing::Values(
        // 2,133 of 3,200, scattered, and 1,067 left: three include lists.
        SelectionCase{"ThreeCalls", 3200, false, [](int r, const QString&) { return r % 3 != 0; }, 3},
        // All but one of 1,100 fits an exclude list, which the engine matches regardless of
        // case: with a case twin among them the window sends include lists instead.
        SelectionCase{"AllButOne", 1100, false, [](int r, const QString&) { return r != 500; }, 1},
        SelectionCase{"CaseTwins", 1100, true, [](int, const QString& s) { return s != QLatin1String("Twin.txt"); },
                      2}),
    [](const auto& info) { return std::string(info.param.sLabel); });

} // namespace
