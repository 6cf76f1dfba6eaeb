// The German translation: complete, faithful to the English texts' placeholders and
// accelerators, loaded for a German locale only, and shown by the windows with accelerators
// that do not clash within a dialog or menu.
#include "AppTestFixture.h"
#include "ExtractDriver.h"

#include "app/CallDisplay.h"
#include "app/FailureBox.h"
#include "app/StatusTexts.h"
#include "app/Translations.h"
#include "app/ZipListModel.h"
#include "app/frmOverwrite.h"
#include "app/frmPassword.h"
#include "archive/MemberTally.h"
#include "archive/mUnzip.h"
#include "tests/archive/FakeEngine.h"
#include "dialogs/frmExtractTo.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QProgressBar>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <map>
#include <set>

namespace {

// The accelerator letters of sText ("&&" is a plain ampersand).
QString Accelerators(const QString& sText)
{
    QString sKeys;
    for (qsizetype i = 0; i + 1 < sText.size(); ++i) {
        if (sText[i] != QLatin1Char('&'))
            continue;
        if (sText[i + 1] != QLatin1Char('&'))
            sKeys += sText[i + 1].toLower();
        ++i;
    }
    return sKeys;
}

// Texts that share one accelerator among vTexts (each text with its own letter).
QStringList Clashes(const QStringList& vTexts)
{
    std::map<QChar, QStringList> byKey;
    for (const QString& s : vTexts)
        for (const QChar c : Accelerators(s))
            byKey[c] << s;
    QStringList vClashes;
    for (const auto& [c, v] : byKey)
        if (v.size() > 1)
            vClashes << QString(c) + QStringLiteral(": ") + v.join(QStringLiteral(" | "));
    return vClashes;
}

void RemoveTranslators()
{
    for (QTranslator* p : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(p);
        delete p;
    }
}

// ---- the .ts file ----------------------------------------------------------------------

struct TsMessage {
    QString sContext;
    QString sSource;
    QString sTranslation;
    QString sType;
};

std::vector<TsMessage> ReadTs(const QString& sPath)
{
    std::vector<TsMessage> v;
    QFile f(sPath);
    if (!f.open(QIODevice::ReadOnly))
        return v;
    QXmlStreamReader xml(&f);
    QString sContext;
    TsMessage m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            sContext = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            m = TsMessage{sContext, {}, {}, {}};
        else if (xml.name() == QLatin1String("source")) {
            // Qt reads one text per message: a second one would go untranslated.
            if (!m.sSource.isEmpty())
                ADD_FAILURE() << "two texts in one message: " << m.sSource.toStdString();
            m.sSource = xml.readElementText();
        }
        else if (xml.name() == QLatin1String("translation")) {
            m.sType = xml.attributes().value(QLatin1String("type")).toString();
            m.sTranslation = xml.readElementText();
            v.push_back(m);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return v;
}

TEST(GermanTsTest, EveryTextTranslatedWithItsPlaceholdersAcceleratorAndEnding)
{
    const std::vector<TsMessage> vMessages = ReadTs(QStringLiteral(CORVEX_TS_DE));
    ASSERT_GE(vMessages.size(), 40u);
    const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    const auto placeholders = [&](const QString& s) {
        std::multiset<QString> v;
        for (auto it = placeholder.globalMatch(s); it.hasNext();)
            v.insert(it.next().captured());
        return v;
    };
    for (const TsMessage& m : vMessages) {
        const std::string sWhat = (m.sContext + QStringLiteral(": ") + m.sSource).toStdString();
        EXPECT_TRUE(m.sType.isEmpty()) << sWhat << " is " << m.sType.toStdString();
        EXPECT_FALSE(m.sTranslation.isEmpty()) << sWhat;
        EXPECT_EQ(placeholders(m.sTranslation), placeholders(m.sSource)) << sWhat;
        EXPECT_EQ(Accelerators(m.sTranslation).size(), Accelerators(m.sSource).size()) << sWhat;
        for (const char* sEnding : {"...", ": ", ":", "."})
            if (m.sSource.endsWith(QLatin1String(sEnding))) {
                EXPECT_TRUE(m.sTranslation.endsWith(QLatin1String(sEnding))) << sWhat;
                break;
            }
    }
}

TEST(GermanTsTest, HoldsEveryTextOfTheCode)
{
    // lupdate, as the update_translations target runs it, on a copy: every text it finds in
    // the code must be there already, translated.
    const QString sCopy = QDir(QString::fromLocal8Bit(qgetenv("CORVEX_TEST_WORK"))).filePath(QStringLiteral("corvex_de.ts"));
    QFile::remove(sCopy);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVEX_TS_DE), sCopy));
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(CORVEX_SOURCE_DIR));
    lupdate.start(QStringLiteral(CORVEX_LUPDATE),
                  {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-extensions"), QStringLiteral("cpp,h"),
                   QStringLiteral("app"), QStringLiteral("cli"), QStringLiteral("dialogs"), QStringLiteral("archive"),
                   QStringLiteral("settings"), QStringLiteral("shell"), QStringLiteral("common"), QStringLiteral("-ts"), sCopy});
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    for (const TsMessage& m : ReadTs(sCopy))
        EXPECT_NE(m.sType.toStdString(), "unfinished") << (m.sContext + QStringLiteral(": ") + m.sSource).toStdString();
}

// ---- loading by locale -------------------------------------------------------------------

struct LocaleCase {
    const char* sLocale;
    bool bGerman;
};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.sLocale; }

class LocaleTest : public ::testing::TestWithParam<LocaleCase>
{
protected:
    void TearDown() override { RemoveTranslators(); }
};

TEST_P(LocaleTest, GermanOnlyForAGermanLocale)
{
    const LocaleCase& c = GetParam();
    EXPECT_EQ(InstallTranslations(*QCoreApplication::instance(), QLocale(QLatin1String(c.sLocale))), c.bGerman);
    EXPECT_EQ(QCoreApplication::translate("frmOverwrite", "File Exists"),
              c.bGerman ? QStringLiteral("Datei vorhanden") : QStringLiteral("File Exists"));
    EXPECT_EQ(QCoreApplication::translate("frmPassword", "Cancel"),
              c.bGerman ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
    // Qt's own texts as well: the failure box's details button comes from Qt.
    EXPECT_EQ(QCoreApplication::translate("QMessageBox", "Show Details..."),
              c.bGerman ? QStringLiteral("Details einblenden...") : QStringLiteral("Show Details..."));
}

INSTANTIATE_TEST_SUITE_P(Translations, LocaleTest,
                         ::testing::Values(LocaleCase{"de_DE", true}, LocaleCase{"de_AT", true},
                                           LocaleCase{"de_CH", true}, LocaleCase{"en_US", false},
                                           LocaleCase{"fr_FR", false}, LocaleCase{"C", false}));

TEST(LocaleProgramTest, TheProgramSpeaksTheLanguageOfItsEnvironment)
{
    const auto help = [](const char* sLang) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* s : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(s));
        env.insert(QStringLiteral("LANG"), QLatin1String(sLang));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CORVEX_PROGRAM), {QStringLiteral("--help")});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    EXPECT_TRUE(help("de_DE.UTF-8").contains(QStringLiteral("Listet, prüft und entpackt")));
    const QString sUnknown = help("xx_YY.UTF-8");
    EXPECT_TRUE(sUnknown.contains(QStringLiteral("Lists, tests and extracts"))) << sUnknown.toStdString();
}

// ---- the windows in German ---------------------------------------------------------------

// Within each menu of the main window, every entry shown has a letter of its own (after an
// archive is listed, with the recent entry shown).
void ExpectUniqueMenuAccelerators(frmUnzip& w, const QString& sArchive)
{
    w.OpenArchive(sArchive);
    EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.Busy(); }, 5000));
    EXPECT_GT(w.ArchiveObject().FileCount(), 0);
    for (QMenu* pMenu : {w.mnuFileTOP, w.mnuEditTOP, w.mnuHelpTOP}) {
        QStringList vTexts;
        for (const QAction* a : pMenu->actions())
            if (!a->isSeparator() && a->isVisible())
                vTexts << a->text();
        EXPECT_FALSE(vTexts.isEmpty());
        EXPECT_TRUE(Clashes(vTexts).isEmpty()) << pMenu->title().toStdString() << ": "
                                               << Clashes(vTexts).join(QLatin1Char('\n')).toStdString();
    }
}

class GermanWindowsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(InstallTranslations(*QCoreApplication::instance(), QLocale(QStringLiteral("de_DE"))));
    }
    void TearDown() override
    {
        AppTest::TearDown();
        RemoveTranslators();
    }

    // The captions that take an accelerator: buttons, check boxes, labels with a buddy.
    static QStringList Captions(const QWidget& w)
    {
        QStringList v;
        for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
            v << b->text();
        for (const QLabel* l : w.findChildren<QLabel*>())
            if (l->buddy())
                v << l->text();
        return v;
    }

    QString OneMemberArchive()
    {
        testzip::Archive zip;
        zip.Add(testzip::File("one.txt", "1"));
        return WriteArchive(QStringLiteral("one.zip"), zip);
    }

    static void ExpectGerman(QWidget& w, const QString& sTitle, const QStringList& vMustShow, const QString& sShot)
    {
        w.show();
        EXPECT_EQ(w.windowTitle(), sTitle);
        const QStringList vCaptions = Captions(w);
        for (const QString& s : vMustShow)
            EXPECT_TRUE(vCaptions.contains(s)) << s.toStdString() << " in " << vCaptions.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(Clashes(vCaptions).isEmpty()) << Clashes(vCaptions).join(QLatin1Char('\n')).toStdString();
        guitest::SaveScreenshot(&w, sShot);
    }
};

TEST_F(GermanWindowsTest, PromptsAndExtractDialog)
{
    frmOverwrite overwrite;
    ExpectGerman(overwrite, QStringLiteral("Datei vorhanden"),
                 {QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen"),
                  QStringLiteral("Für &alle Dateien übernehmen")},
                 QStringLiteral("frmOverwrite-de"));
    frmPassword password;
    ExpectGerman(password, QStringLiteral("Kennwort eingeben"), {QStringLiteral("OK"), QStringLiteral("Abbrechen")},
                 QStringLiteral("frmPassword-de"));
    frmExtractTo extract(nullptr);
    ExpectGerman(extract, QStringLiteral("In Ordner entpacken..."),
                 {QStringLiteral("&Entpacken"), QStringLiteral("Abbrechen"), QStringLiteral("&Neuer Ordner..."),
                  QStringLiteral("&Ordnernamen verwenden"), QStringLiteral("Vor Überschreiben &fragen")},
                 QStringLiteral("frmExtractTo-de"));
}

TEST_F(GermanWindowsTest, MainWindowAcceleratorsAreUniqueInEachMenu)
{
    frmUnzip& w = Window();
    ExpectUniqueMenuAccelerators(w, OneMemberArchive());
    guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-de"));

    // Alt and a letter reach the menu bar and the buttons of the window alike.
    if (w.mnuFileTOP->title() == QLatin1String("&File"))
        GTEST_SKIP() << "the main window's texts do not go through the translation yet";
    QStringList vWindow = Captions(w);
    for (const QAction* a : w.menuBar()->actions())
        vWindow << a->text();
    EXPECT_TRUE(Clashes(vWindow).isEmpty()) << Clashes(vWindow).join(QLatin1Char('\n')).toStdString();
}

TEST_F(GermanWindowsTest, StatusBarHeadersAndButtonsSpeakGermanInFull)
{
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("two.zip"), [] {
        testzip::Archive zip;
        zip.Add(testzip::File("a.txt", std::string(10, 'a')).With(testzip::Method::Stored));
        zip.Add(testzip::File("b.txt", std::string(20000, 'b')).With(testzip::Method::Stored));
        zip.Add(testzip::Folder("dir/"));
        return zip;
    }()));
    EXPECT_EQ(w.StatusText(), QStringLiteral("3 Einträge, 20010 Bytes, 20010 Bytes gepackt (0 % gespart)"));
    // While a call runs the window's own line stands for each member that went well, made
    // from its outcome; the engine's English lines stay out of the status bar, and its last
    // line shows at the end, for the window's closing line to replace.
    EXPECT_FALSE(StatusTexts::EngineLinesShown());
    QLabel lblStatus;
    QProgressBar prgBar;
    CallDisplay display(w.ArchiveObject(), prgBar, lblStatus);
    const auto ended = [&display](const char* sName, int32_t eOutcome, int32_t eResult) {
        MemberOutcomeReport r;
        r.sName = sName;
        r.eOutcome = eOutcome;
        r.eResult = eResult;
        display.MemberOutcome(r);
    };
    display.Begin(QStringLiteral("Prüfen..."), CallDisplay::MemberWork::Test);
    EXPECT_EQ(lblStatus.text(), QStringLiteral("Prüfen..."));
    display.ShowLine(QStringLiteral("    testing: a.txt  OK"));
    EXPECT_EQ(lblStatus.text(), QStringLiteral("Prüfen..."));
    ended("a.txt", MemberDone, EngineOk);
    EXPECT_EQ(lblStatus.text(), QStringLiteral("Prüfe: a.txt OK"));
    display.ShowLine(QStringLiteral("error testing b.txt: bad CRC 00000bad (should be 2c9d4c3e)"));
    ended("b.txt", MemberFailed, EngineDamaged);
    EXPECT_EQ(lblStatus.text(), QStringLiteral("Prüfe: a.txt OK"));
    display.ShowLine(QStringLiteral("    testing: c.txt  OK"));
    ended("c.txt", MemberDone, EngineOk);
    display.ShowLine(QStringLiteral("3 files tested, 1 with errors"));
    display.End();
    EXPECT_EQ(lblStatus.text(), QStringLiteral("3 files tested, 1 with errors"));
    // Every header and button shows its whole text.
    QHeaderView* h = w.lvwZip->header();
    const int iHeaderMargin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const QString sText = w.ListModel().headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(sText) + iHeaderMargin) << sText.toStdString();
    }
    for (QPushButton* b : {w.cmdOpen, w.cmdExtract, w.cmdAll, w.cmdInvert}) {
        const QString sText = QString(b->text()).remove(QLatin1Char('&'));
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(sText) + 6) << sText.toStdString();
    }
    // The members' context menu and the new menu entries as well.
    QStringList vMember;
    for (const QAction* a : w.mnuMember)
        vMember << a->text();
    EXPECT_EQ(vMember, (QStringList{QStringLiteral("Ö&ffnen"), QStringLiteral("&Entpacken..."), QStringLiteral("&Testen"),
                                    QStringLiteral("&Namen kopieren")}));
    EXPECT_EQ(w.mnuFind->text(), QStringLiteral("&Suchen"));
    EXPECT_EQ(w.mnuProperties->text(), QStringLiteral("&Eigenschaften..."));
    EXPECT_EQ(w.mnuEncodingTOP->title(), QStringLiteral("&Namenskodierung"));
    guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-de-listed"));
}

TEST_F(GermanWindowsTest, StatusBarLinesOfMembersThatWentWell)
{
    using Kind = StatusTexts::MemberKind;
    struct Case {
        const char* sName;    // as the archive object gives it
        Kind eKind;
        bool bTest, bFoldersMade;
        const char* sWindow;  // empty: nothing to show
    };
    const Case kCases[] = {
        {"a\\b.txt", Kind::File, false, true, "Entpacke: a\\b.txt"},
        {"a\\b.txt", Kind::File, false, false, "Entpacke: a\\b.txt"},
        {"a\\b.txt", Kind::File, true, true, "Prüfe: a\\b.txt OK"},
        {"a  OK.txt", Kind::File, true, true, "Prüfe: a  OK.txt OK"},
        {"out\\dir\\", Kind::Folder, false, true, "Lege Ordner an: out\\dir"},
        {"a\\link", Kind::Link, false, true, "Verknüpfe: a\\link"},
        // A link is tested like any member.
        {"a\\link", Kind::Link, true, true, "Prüfe: a\\link OK"},
        // The name as it is: the status bar shows its control characters as marks.
        {"line\nbreak", Kind::File, false, true, "Entpacke: line\nbreak"},
        // Nothing was done to a folder in a test or in an extraction that keeps no folders.
        {"out\\dir\\", Kind::Folder, true, true, ""},
        {"out\\dir\\", Kind::Folder, false, false, ""},
        {"", Kind::File, false, true, ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(StatusTexts::MemberLine(QString::fromUtf8(c.sName), c.eKind, c.bTest, c.bFoldersMade),
                  QString::fromUtf8(c.sWindow))
            << c.sName;
}

// The lines come from how each member ended and what the listing says it is, not from the
// engine's words: an engine that words its lines otherwise (the fake one here) changes none.
TEST_F(GermanWindowsTest, StatusBarLinesDuringACallComeFromTheOutcomesNotTheEnginesWording)
{
    struct FakeEngineInUse {
        FakeEngineInUse() { mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_FAKE_ENGINE_FILE)); }
        ~FakeEngineInUse() { mUnzip::SetEngineLibraryPath(QString()); }
    } tFake;
    const auto entry = [](const char* sPath, int32_t cFlag) {
        FakeStep s{FakeStep::Entry};
        s.tReport.sPath = sPath;
        s.tReport.cFlag = cFlag;
        return s;
    };
    FakeStep linkDetails{FakeStep::Details};
    linkDetails.tDetails.sPath = "a/l";
    linkDetails.tDetails.sLinkTarget = "b.txt";
    FakeEngine() = FakeEngineState();
    FakeEngine().vScript = {entry("a/b.txt", ' '), entry("a/d/", 'd'), entry("a/l", 'l'), linkDetails};
    frmUnzip& w = Window();
    Open(w, WorkPath(QStringLiteral("fake.zip")));
    ASSERT_EQ(w.ArchiveObject().FileCount(), 2);  // the folder member is no entry
    ASSERT_TRUE(w.ArchiveObject().FileIsLink(2));

    // Each member's own line, then its outcome, then a password prompt, from which the status
    // bar is read: the line the window made for the member shows by then.
    const auto member = [](const char* sName) {
        FakeStep print{FakeStep::Print};
        print.sText = std::string("done with ") + sName;
        print.lLength = static_cast<uint32_t>(print.sText.size());
        FakeStep outcome{FakeStep::Outcome};
        outcome.sText = sName;
        return std::vector<FakeStep>{print, outcome, FakeStep{FakeStep::Password}};
    };
    const char* const aNames[] = {"a/b.txt", "a/d/", "a/l"};
    for (bool bTest : {false, true}) {
        FakeEngine().vScript.clear();
        for (const char* sName : aNames)
            for (const FakeStep& s : member(sName))
                FakeEngine().vScript.push_back(s);
        // A folder in a test has nothing to tell: the line before it stays.
        const QStringList vExpected =
            bTest ? QStringList{QStringLiteral("Prüfe: a\\b.txt OK"), QStringLiteral("Prüfe: a\\b.txt OK"),
                                QStringLiteral("Prüfe: a\\l OK")}
                  : QStringList{QStringLiteral("Entpacke: a\\b.txt"), QStringLiteral("Lege Ordner an: a\\d"),
                                QStringLiteral("Verknüpfe: a\\l")};
        QStringList vSeen;
        const auto note = [&](QWidget* p) {
            // A line after the first may wait for the status bar's next turn.
            const QString sWanted = vExpected.value(vSeen.size());
            if (!QTest::qWaitFor([&] { return w.StatusText() == sWanted; }, 2000))
                ADD_FAILURE() << "still " << w.StatusText().toStdString();
            vSeen << w.StatusText();
            apptest::PromptScript::Password(QStringLiteral("pw"))(p);
        };
        apptest::PromptScript prompts({note, note, note});
        if (bTest) {
            // A test that went well ends with a box that says so.
            auto box = AnswerBox();
            w.mnuTest->trigger();
            ASSERT_TRUE(WaitForCall(w));
            EXPECT_TRUE(box->bRan);
        } else {
            apptest::ExtractAnswer answer = apptest::PickAndExtract(WorkPath(QString()));
            answer.bUseFolderNames = true;
            auto pSeen = apptest::AnswerExtractDialog(answer);
            w.cmdExtract_Click();
            ASSERT_TRUE(WaitForCall(w));
            EXPECT_TRUE(pSeen->bShown);
        }
        ASSERT_EQ(prompts.Count(), 3);
        EXPECT_EQ(vSeen, vExpected) << (bTest ? "test" : "extraction");
    }
}

TEST_F(GermanWindowsTest, ATestOfARealArchiveSpeaksGermanDuringTheCallAndInTheBox)
{
    testzip::Archive zip;
    zip.Add(testzip::File("a.txt", "data of a"));
    zip.Add(testzip::File("b.txt", "data of b").Encrypt(testzip::Crypto::ZipCrypto, "pw"));
    zip.Add(testzip::File("c.txt", "data of c").Claim({.crc = 0x0BADu}));
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("german.zip"), zip));
    // The password prompt comes while the call runs: what the status bar shows then.
    QString sDuringCall;
    apptest::PromptScript prompts({[&](QWidget* p) {
        sDuringCall = w.StatusText();
        apptest::PromptScript::Password(QString())(p);
    }});
    auto box = AnswerBox(QStringLiteral("OK"), QStringLiteral("frmUnzip-de-failure"));
    w.mnuTest->trigger();
    ASSERT_TRUE(WaitForCall(w));
    EXPECT_EQ(prompts.Count(), 1);
    EXPECT_EQ(sDuringCall, QStringLiteral("Prüfe: a.txt OK"));
    ASSERT_TRUE(box->bRan);
    const QStringList vDetails = box->sDetails.split(QLatin1Char('\n'));
    ASSERT_EQ(vDetails.size(), 2) << box->sDetails.toStdString();
    EXPECT_TRUE(vDetails[0].startsWith(QStringLiteral("c.txt: beschädigt ("))) << vDetails[0].toStdString();
    EXPECT_TRUE(vDetails[1].startsWith(QStringLiteral("b.txt: Kennwort nicht angegeben ("))) << vDetails[1].toStdString();
}

TEST_F(GermanWindowsTest, AnArchiveThatCannotBeReadIsToldInGerman)
{
    frmUnzip& w = Window();
    Open(w, WorkPath(QStringLiteral("no such archive.zip")));
    const QString sStatus = w.StatusText();
    EXPECT_TRUE(sStatus.startsWith(QStringLiteral("Das Archiv fehlt, ist nicht lesbar oder ist kein ZIP-Archiv (")))
        << sStatus.toStdString();
    // The engine's words follow: they name the file.
    EXPECT_TRUE(sStatus.contains(QStringLiteral("no such archive.zip"))) << sStatus.toStdString();
}

// The failure box's details: in German the window's reason for each member, the engine's
// words after it; in English the engine's words alone, as ever.
struct ReasonCase {
    int32_t eOutcome;
    int32_t eResult;
    const char* sReason;
    const char* sGerman;
};

MemberTally OneOutcome(const ReasonCase& c)
{
    MemberTally t;
    MemberOutcomeReport r;
    r.sName = "dir/m.txt";
    r.eOutcome = c.eOutcome;
    r.eResult = c.eResult;
    r.sReason = c.sReason;
    t.MemberOutcome(r);
    return t;
}

const ReasonCase kReasons[] = {
    {MemberFailed, EngineDamaged, "bad CRC 00000bad (should be 2c9d4c3e)",
     "dir\\m.txt: beschädigt (bad CRC 00000bad (should be 2c9d4c3e))"},
    {MemberFailed, EnginePassword, "wrong password", "dir\\m.txt: Kennwort falsch oder fehlend (wrong password)"},
    {MemberFailed, EngineWriteFailed, "not enough memory",
     "dir\\m.txt: konnte nicht geschrieben werden, oder der Speicher reichte nicht (not enough memory)"},
    {MemberFailed, EngineWarning, "unsupported compression method 99",
     "dir\\m.txt: übersprungen: Methode nicht unterstützt oder Name nicht sicher (unsupported compression method 99)"},
    {MemberFailed, EngineNotFound, "", "dir\\m.txt: fehlgeschlagen"},
    // An outcome the window does not know counts as a failure.
    {7, EngineDamaged, "truncated", "dir\\m.txt: beschädigt (truncated)"},
    {MemberDeclined, EnginePassword, "no password was given", "dir\\m.txt: Kennwort nicht angegeben (no password was given)"},
    {MemberKept, EngineWarning, "kept the existing file /out/dir/m.txt",
     "dir\\m.txt: vorhandene Datei behalten (kept the existing file /out/dir/m.txt)"},
};

TEST_F(GermanWindowsTest, FailureBoxGivesTheWindowsReasonThenTheEngines)
{
    for (const ReasonCase& c : kReasons) {
        const FailureBoxText box = FailureText(OneOutcome(c), c.eResult, false);
        EXPECT_EQ(box.sDetails, QString::fromUtf8(c.sGerman)) << c.sGerman;
        EXPECT_FALSE(box.sText.isEmpty());
    }
}

class EnglishWindowsTest : public AppTest
{
protected:
    QString OneMemberArchive()
    {
        testzip::Archive zip;
        zip.Add(testzip::File("one.txt", "1"));
        return WriteArchive(QStringLiteral("one.zip"), zip);
    }
};

TEST_F(EnglishWindowsTest, MainWindowAcceleratorsAreUniqueInEachMenu)
{
    frmUnzip& w = Window();
    ExpectUniqueMenuAccelerators(w, OneMemberArchive());
    EXPECT_EQ(w.mnuTest->text(), QStringLiteral("Te&st"));
}

TEST_F(EnglishWindowsTest, FailureBoxAndStatusBarKeepTheEnginesWords)
{
    for (const ReasonCase& c : kReasons) {
        const FailureBoxText box = FailureText(OneOutcome(c), c.eResult, false);
        const QString sReason = QString::fromUtf8(c.sReason);
        EXPECT_EQ(box.sDetails, sReason.isEmpty() ? QStringLiteral("dir\\m.txt") : QStringLiteral("dir\\m.txt: ") + sReason);
    }
    QLabel lblStatus;
    QProgressBar prgBar;
    CallDisplay display(Window().ArchiveObject(), prgBar, lblStatus);
    display.Begin(QStringLiteral("Testing..."), CallDisplay::MemberWork::Test);
    display.ShowLine(QStringLiteral("    testing: a.txt  OK"));
    EXPECT_EQ(lblStatus.text(), QStringLiteral("    testing: a.txt  OK"));
    display.ShowLine(QStringLiteral("error testing b.txt: bad CRC"));
    display.End();
    EXPECT_EQ(lblStatus.text(), QStringLiteral("error testing b.txt: bad CRC"));
}

} // namespace
