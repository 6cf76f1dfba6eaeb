// The ways into the window besides the Open dialog: the command line (parsed, and run as the
// real program) and a file dropped on the window.
#include "AppTestFixture.h"

#include "app/CommandLine.h"
#include "app/ZipListModel.h"
#include "common/OleDate.h"
#include "archive/mUnzip.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace {

// ---- parsing ---------------------------------------------------------------------------

struct ParseCase {
    const char* sName;
    QStringList vArguments;      // after the program's name
    bool bStartWindow;
    int iExitCode;
    QString sArchive;            // expected absolute path; relative ones are made so here
    QString sOutputHas;          // in the standard output
    QString sErrorHas;           // in the standard error
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.sName; }

class ParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTest, Arguments)
{
    const ParseCase& c = GetParam();
    const CommandLine cLine = ParseCommandLine(QStringList{QStringLiteral("corvex")} + c.vArguments);
    EXPECT_EQ(cLine.bStartWindow, c.bStartWindow);
    EXPECT_EQ(cLine.iExitCode, c.iExitCode);
    EXPECT_EQ(cLine.bUsageError, c.iExitCode == 2);
    EXPECT_EQ(cLine.tScript.eMode, ScriptRequest::Mode::None);
    const QString sExpected = c.sArchive.isEmpty() || c.sArchive.startsWith(QLatin1Char('/'))
                                  ? c.sArchive
                                  : QDir::currentPath() + QLatin1Char('/') + c.sArchive;
    EXPECT_EQ(cLine.sArchive, sExpected);
    if (c.sOutputHas.isEmpty())
        EXPECT_TRUE(cLine.sOutput.isEmpty()) << cLine.sOutput.toStdString();
    else
        EXPECT_TRUE(cLine.sOutput.contains(c.sOutputHas)) << cLine.sOutput.toStdString();
    if (c.sErrorHas.isEmpty())
        EXPECT_TRUE(cLine.sError.isEmpty()) << cLine.sError.toStdString();
    else
        EXPECT_TRUE(cLine.sError.contains(c.sErrorHas)) << cLine.sError.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParseTest,
    ::testing::Values(
        ParseCase{"NoArchive", {}, true, 0, {}, {}, {}},
        ParseCase{"AbsolutePath", {QStringLiteral("/tmp/a b.zip")}, true, 0, QStringLiteral("/tmp/a b.zip"), {}, {}},
        ParseCase{"RelativePath", {QStringLiteral("sub/x.zip")}, true, 0, QStringLiteral("sub/x.zip"), {}, {}},
        ParseCase{"DotsResolved", {QStringLiteral("/tmp/sub/../x.zip")}, true, 0, QStringLiteral("/tmp/x.zip"), {}, {}},
        ParseCase{"AfterDoubleDash", {QStringLiteral("--"), QStringLiteral("/tmp/--help")}, true, 0,
                  QStringLiteral("/tmp/--help"), {}, {}},
        ParseCase{"Help", {QStringLiteral("--help")}, false, 0, {}, QStringLiteral("[ARCHIVE...]"), {}},
        ParseCase{"ShortHelp", {QStringLiteral("-h")}, false, 0, {}, QStringLiteral("--version"), {}},
        ParseCase{"Version", {QStringLiteral("--version")}, false, 0, {}, QStringLiteral("Corvex " CORVEX_VERSION "\n"), {}},
        ParseCase{"TwoArchives", {QStringLiteral("/a.zip"), QStringLiteral("/b.zip")}, false, 2, {}, {},
                  QStringLiteral("Only one archive")},
        ParseCase{"UnknownOption", {QStringLiteral("--frobnicate")}, false, 2, {}, {}, QStringLiteral("frobnicate")},
        ParseCase{"UnknownShortOption", {QStringLiteral("-q"), QStringLiteral("/a.zip")}, false, 2, {}, {},
                  QStringLiteral("[ARCHIVE...]")},
        // The toolkit's own options, with their values, are QApplication's business.
        ParseCase{"ToolkitOptions",
                  {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--style=Fusion"),
                   QStringLiteral("-reverse"), QStringLiteral("/tmp/a.zip"), QStringLiteral("-display"), QStringLiteral(":9")},
                  true, 0, QStringLiteral("/tmp/a.zip"), {}, {}},
        ParseCase{"ToolkitOptionAfterDoubleDash", {QStringLiteral("--"), QStringLiteral("-reverse")}, true, 0,
                  QStringLiteral("-reverse"), {}, {}},
        ParseCase{"HelpGivesExitStatus", {QStringLiteral("--help")}, false, 0, {}, QStringLiteral("130"), {}},
        ParseCase{"FileUrl", {QStringLiteral("file:///tmp/a%20b.zip")}, true, 0, QStringLiteral("/tmp/a b.zip"), {}, {}},
        ParseCase{"FileUrlOfLocalhost", {QStringLiteral("file://localhost/tmp/c.zip")}, true, 0, QStringLiteral("/tmp/c.zip"), {}, {}},
        ParseCase{"ColonInARelativeName", {QStringLiteral("notes:old.zip")}, true, 0, QStringLiteral("notes:old.zip"), {}, {}},
        ParseCase{"OtherScheme", {QStringLiteral("https://example.org/a.zip")}, false, 2, {}, {},
                  QStringLiteral("only local files can be opened, not https addresses")},
        ParseCase{"FileUrlOfAnotherMachine", {QStringLiteral("file://server/share/a.zip")}, false, 2, {}, {},
                  QStringLiteral("another machine (server)")},
        ParseCase{"NameEncodingWithoutAName", {QStringLiteral("--name-encoding="), QStringLiteral("/a.zip")}, false, 2, {}, {},
                  QStringLiteral("--name-encoding needs an encoding name")},
        // Refused before the window opens, as before a run without it.
        ParseCase{"UnknownNameEncoding", {QStringLiteral("--name-encoding"), QStringLiteral("bogus"), QStringLiteral("/a.zip")},
                  false, 2, {}, {}, QStringLiteral("Give auto (detected) or an encoding such as UTF-8, CP437, CP850")}));

TEST(ParseWindowTest, NameEncodingGoesToTheWindow)
{
    EXPECT_EQ(ParseCommandLine({QStringLiteral("corvex"), QStringLiteral("--name-encoding"), QStringLiteral("CP866"),
                                QStringLiteral("/a.zip")})
                  .sNameEncoding,
              QStringLiteral("CP866"));
    EXPECT_TRUE(ParseCommandLine({QStringLiteral("corvex"), QStringLiteral("--name-encoding=auto")}).sNameEncoding.isEmpty());
}

// ---- the modes without the window --------------------------------------------------------

struct ScriptCase {
    const char* sName;
    QStringList vArguments;
    ScriptRequest::Mode eMode;   // None: a usage error, sErrorHas says which
    QStringList vArchives;       // absolute; relative ones are made so here
    QString sFolder;
    QString sFlags;              // letters: j json, f flat, o overwrite
    QString sNameEncoding;
    QString sPasswordFile;
    QString sErrorHas;
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.sName; }

class ScriptParseTest : public ::testing::TestWithParam<ScriptCase>
{
};

QString Absolute(const QString& s)
{
    return s.isEmpty() || s.startsWith(QLatin1Char('/')) ? s : QDir::currentPath() + QLatin1Char('/') + s;
}

TEST_P(ScriptParseTest, Arguments)
{
    const ScriptCase& c = GetParam();
    const CommandLine cLine = ParseCommandLine(QStringList{QStringLiteral("corvex")} + c.vArguments);
    const ScriptRequest& r = cLine.tScript;
    EXPECT_FALSE(cLine.bStartWindow);
    EXPECT_EQ(r.eMode, c.eMode);
    EXPECT_EQ(cLine.bUsageError, c.eMode == ScriptRequest::Mode::None);
    if (c.eMode == ScriptRequest::Mode::None) {
        EXPECT_EQ(cLine.iExitCode, 2);
        EXPECT_TRUE(cLine.sError.contains(c.sErrorHas)) << cLine.sError.toStdString();
        EXPECT_TRUE(cLine.sError.contains(QStringLiteral("--extract-to <DIR>"))) << "with the usage";
        return;
    }
    EXPECT_EQ(cLine.iExitCode, 0);
    EXPECT_TRUE(cLine.sError.isEmpty()) << cLine.sError.toStdString();
    QStringList vArchives;
    for (const QString& s : c.vArchives)
        vArchives << Absolute(s);
    EXPECT_EQ(r.vArchives, vArchives);
    EXPECT_EQ(r.sFolder, Absolute(c.sFolder));
    EXPECT_EQ(r.bJson, c.sFlags.contains(QLatin1Char('j')));
    EXPECT_EQ(r.bFlat, c.sFlags.contains(QLatin1Char('f')));
    EXPECT_EQ(r.bOverwrite, c.sFlags.contains(QLatin1Char('o')));
    EXPECT_EQ(r.sNameEncoding, c.sNameEncoding);
    EXPECT_EQ(r.sPasswordFile, Absolute(c.sPasswordFile));
}

using M = ScriptRequest::Mode;
ScriptCase Runs(const char* sName, QStringList vArguments, M eMode, QStringList vArchives, QString sFolder = {},
                QString sFlags = {}, QString sNameEncoding = {}, QString sPasswordFile = {})
{
    return ScriptCase{sName, vArguments, eMode, vArchives, sFolder, sFlags, sNameEncoding, sPasswordFile, {}};
}
ScriptCase Refused(const char* sName, QStringList vArguments, QString sErrorHas)
{
    return ScriptCase{sName, vArguments, M::None, {}, {}, {}, {}, {}, sErrorHas};
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ScriptParseTest,
    ::testing::Values(
        Runs("TestSeveral", {QStringLiteral("--test"), QStringLiteral("a.zip"), QStringLiteral("/b/c.zip")}, M::Test,
             {QStringLiteral("a.zip"), QStringLiteral("/b/c.zip")}),
        Runs("ListAsJson", {QStringLiteral("--json"), QStringLiteral("--list"), QStringLiteral("a.zip")}, M::List,
             {QStringLiteral("a.zip")}, {}, QStringLiteral("j")),
        Runs("ExtractToFlatOverwrite",
             {QStringLiteral("--extract-to"), QStringLiteral("out"), QStringLiteral("--flat"), QStringLiteral("--overwrite"),
              QStringLiteral("a.zip")},
             M::ExtractTo, {QStringLiteral("a.zip")}, QStringLiteral("out"), QStringLiteral("fo")),
        Runs("ExtractToAUrl", {QStringLiteral("--extract-to=file:///tmp/o%20p"), QStringLiteral("file:///tmp/a.zip")},
             M::ExtractTo, {QStringLiteral("/tmp/a.zip")}, QStringLiteral("/tmp/o p")),
        Runs("ExtractHereWithEncoding",
             {QStringLiteral("--extract-here"), QStringLiteral("--name-encoding"), QStringLiteral("CP932"), QStringLiteral("a.zip")},
             M::ExtractHere, {QStringLiteral("a.zip")}, {}, {}, QStringLiteral("CP932")),
        Runs("EncodingInSmallLetters", {QStringLiteral("--test"), QStringLiteral("--name-encoding=cp866"), QStringLiteral("a.zip")},
             M::Test, {QStringLiteral("a.zip")}, {}, {}, QStringLiteral("cp866")),
        Runs("EncodingTheSystemKnowsBeyondTheMenu",
             {QStringLiteral("--list"), QStringLiteral("--name-encoding"), QStringLiteral("EUC-JP"), QStringLiteral("a.zip")},
             M::List, {QStringLiteral("a.zip")}, {}, {}, QStringLiteral("EUC-JP")),
        Refused("UnknownEncoding", {QStringLiteral("--test"), QStringLiteral("--name-encoding"), QStringLiteral("bogus"), QStringLiteral("a.zip")},
                QStringLiteral("--name-encoding bogus: no such encoding")),
        // Names are split at ASCII "/" and ".": an encoding that changes ASCII cannot hold them.
        Refused("EncodingThatChangesAscii", {QStringLiteral("--list"), QStringLiteral("--name-encoding=UTF-16"), QStringLiteral("a.zip")},
                QStringLiteral("--name-encoding UTF-16: no such encoding, or one that cannot hold names")),
        Refused("EncodingOfEbcdic", {QStringLiteral("--list"), QStringLiteral("--name-encoding=EBCDIC-US"), QStringLiteral("a.zip")},
                QStringLiteral("such as UTF-8, CP437, CP850")),
        Runs("AutoEncodingIsDetection", {QStringLiteral("--list"), QStringLiteral("--name-encoding=Auto"), QStringLiteral("a.zip")},
             M::List, {QStringLiteral("a.zip")}),
        Runs("PasswordFile",
             {QStringLiteral("--test"), QStringLiteral("--password-file"), QStringLiteral("pw.txt"), QStringLiteral("a.zip")},
             M::Test, {QStringLiteral("a.zip")}, {}, {}, {}, QStringLiteral("pw.txt")),
        Refused("TwoModes", {QStringLiteral("--test"), QStringLiteral("--list"), QStringLiteral("a.zip")},
                QStringLiteral("--test, --list cannot be combined")),
        Refused("ModeWithoutArchive", {QStringLiteral("--extract-here")}, QStringLiteral("--extract-here needs an archive")),
        Refused("ExtractToWithoutFolder", {QStringLiteral("a.zip"), QStringLiteral("--extract-to")},
                QStringLiteral("Missing value after '--extract-to'")),
        Refused("ExtractToAnEmptyFolder", {QStringLiteral("--extract-to="), QStringLiteral("a.zip")},
                QStringLiteral("--extract-to needs a folder")),
        Refused("JsonWithoutAMode", {QStringLiteral("--json"), QStringLiteral("a.zip")}, QStringLiteral("--json goes with --test")),
        Refused("FlatWhenTesting", {QStringLiteral("--test"), QStringLiteral("--flat"), QStringLiteral("a.zip")},
                QStringLiteral("--flat goes with --extract-to or --extract-here, not with --test")),
        Refused("OverwriteWhenListing", {QStringLiteral("--list"), QStringLiteral("--overwrite"), QStringLiteral("a.zip")},
                QStringLiteral("--overwrite goes with --extract-to")),
        Refused("EmptyPasswordFile", {QStringLiteral("--test"), QStringLiteral("--password-file="), QStringLiteral("a.zip")},
                QStringLiteral("--password-file needs a file")),
        Refused("RemoteArchive", {QStringLiteral("--test"), QStringLiteral("sftp://host/a.zip")},
                QStringLiteral("not sftp addresses")),
        Refused("ToolkitHelpIsNotOurs", {QStringLiteral("--help-all")}, QStringLiteral("Unknown option 'help-all'"))));

TEST(VersionTextTest, NamesProgramAndEngineOrTheLoadersError)
{
    bool bFound = false;
    int32_t lMajor = 0, lMinor = 0, lRevision = 0;
    OleDate dDate = 0;
    QString sExtra;
    cUnzip().GetVersion(lMajor, lMinor, lRevision, dDate, sExtra);
    const QString sText = VersionText(bFound);
    EXPECT_TRUE(bFound);
    EXPECT_TRUE(sText.startsWith(QStringLiteral("Corvex " CORVEX_VERSION "\n"))) << sText.toStdString();
    EXPECT_TRUE(sText.contains(QStringLiteral("Unzip engine %1.%2.%3").arg(lMajor).arg(lMinor).arg(lRevision)))
        << sText.toStdString();

    mUnzip::SetEngineLibraryPath(QStringLiteral("/nonexistent/libcrvxzip10.so"));
    const QString sMissing = VersionText(bFound);
    mUnzip::SetEngineLibraryPath(QString());
    EXPECT_FALSE(bFound);
    EXPECT_TRUE(sMissing.startsWith(QStringLiteral("Corvex " CORVEX_VERSION "\n")));
    EXPECT_TRUE(sMissing.contains(QStringLiteral("/nonexistent/libcrvxzip10.so"))) << sMissing.toStdString();
}

// ---- the real program ------------------------------------------------------------------

struct RunResult {
    int iExitCode = -1;
    QString sOut;
    QString sErr;
};

// Run as a script or a service would: no display at all unless bDisplay.
RunResult RunProgram(const QStringList& vArguments, bool bDisplay = true, const QString& sOutputFile = {})
{
    QProcess p;
    if (!bDisplay) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* s : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(s));
        p.setProcessEnvironment(env);
    }
    if (!sOutputFile.isEmpty())
        p.setStandardOutputFile(sOutputFile);
    p.start(QStringLiteral(CORVEX_PROGRAM), vArguments);
    RunResult r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.iExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.sOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.sErr = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(ProgramTest, VersionHelpAndUsageErrorLeaveWithoutAWindow)
{
    bool bFound = false;
    const RunResult version = RunProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.iExitCode, 0) << version.sErr.toStdString();
    EXPECT_EQ(version.sOut, VersionText(bFound)); // the engine found beside the program
    EXPECT_TRUE(bFound);

    const RunResult help = RunProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.iExitCode, 0);
    EXPECT_TRUE(help.sOut.contains(QStringLiteral("[ARCHIVE...]"))) << help.sOut.toStdString();

    const RunResult twice = RunProgram({QStringLiteral("a.zip"), QStringLiteral("b.zip")});
    EXPECT_EQ(twice.iExitCode, 2);
    EXPECT_TRUE(twice.sOut.isEmpty());
    EXPECT_TRUE(twice.sErr.contains(QStringLiteral("Only one archive"))) << twice.sErr.toStdString();
}

TEST(ProgramTest, UsageErrorsNeedNoDisplay)
{
    for (const QStringList& v : {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("-x"), QStringLiteral("a.zip")},
                                 QStringList{QStringLiteral("--test")}, QStringList{QStringLiteral("ftp://host/a.zip")},
                                 QStringList{QStringLiteral("--test"), QStringLiteral("--name-encoding"), QStringLiteral("bogus"),
                                             QStringLiteral("a.zip")}}) {
        const RunResult r = RunProgram(v, false);
        EXPECT_EQ(r.iExitCode, 2) << v.join(QLatin1Char(' ')).toStdString() << ": " << r.sErr.toStdString();
        EXPECT_TRUE(r.sOut.isEmpty());
        EXPECT_TRUE(r.sErr.contains(QStringLiteral("Usage:"))) << r.sErr.toStdString();
    }
}

TEST(ProgramTest, HelpAndVersionFailWhenTheyCannotBeWritten)
{
    for (const char* sOption : {"--help", "--version"}) {
        const RunResult r = RunProgram({QLatin1String(sOption)}, false, QStringLiteral("/dev/full"));
        EXPECT_EQ(r.iExitCode, 8) << sOption;
        EXPECT_TRUE(r.sErr.contains(QStringLiteral("cannot write the output"))) << r.sErr.toStdString();
    }
}

// ---- opening through the window ----------------------------------------------------------

class OpenFromPathTest : public AppTest
{
protected:
    QString ThreeEntryArchive()
    {
        testzip::Archive zip;
        zip.Add(testzip::File("a.txt", "alpha"));
        zip.Add(testzip::File("docs/b.txt", "beta"));
        zip.Add(testzip::File("c.bin", std::string(300, 'c')));
        return WriteArchive(QStringLiteral("three.zip"), zip);
    }

    QString NotAnArchive()
    {
        const QString sPath = WorkPath(QStringLiteral("notes.zip"));
        QFile f(sPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("This is a text file, not a ZIP archive.\n").repeated(40));
        return sPath;
    }

    // What the window shows after an open, and any message box it raised meanwhile.
    struct Outcome {
        int iRows = -1;
        QString sStatus;
        bool bBox = false;
        QString sBoxText;
        int32_t lRecent = 0;
        QString sFirstRecent;
        bool bExtractEnabled = false;
    };

    static Outcome Observe(frmUnzip& w, const std::shared_ptr<guitest::ModalAnswer>& box)
    {
        Outcome o;
        o.iRows = w.ListModel().Count();
        o.sStatus = w.StatusText();
        o.bBox = box->bRan;
        o.sBoxText = box->sText;
        o.lRecent = w.FileOpenMRU().Count();
        o.sFirstRecent = o.lRecent > 0 ? w.FileOpenMRU().Item(1) : QString();
        o.bExtractEnabled = w.cmdExtract->isEnabled();
        return o;
    }

    static std::shared_ptr<guitest::ModalAnswer> CloseAnyBox()
    {
        return guitest::AnswerNextModal([](QWidget* m) { m->close(); }, 1500);
    }

    // The same file through the Open dialog, in a fresh window with the same settings.
    Outcome ThroughOpenDialog(const QString& sPath)
    {
        frmUnzip w;
        w.show();
        auto answer = guitest::AnswerNextModal([sPath](QWidget* m) {
            auto* d = qobject_cast<QFileDialog*>(m);
            auto* pEdit = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!pEdit) {
                m->close();
                return;
            }
            pEdit->setText(sPath);
            QTest::keyClick(pEdit, Qt::Key_Return);
        });
        auto box = CloseAnyBox();
        w.cmdOpen_Click();
        EXPECT_TRUE(answer->bRan);
        // A box of the listing shows as the call ends, and is closed there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Busy(); }, 5000));
        return Observe(w, box);
    }

    Outcome FromPath(frmUnzip& w, const QString& sPath)
    {
        auto box = CloseAnyBox();
        w.OpenArchiveFromPath(sPath);
        // A box of the listing shows as the call ends, and is closed there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Busy(); }, 5000));
        return Observe(w, box);
    }
};

TEST_F(OpenFromPathTest, ArchiveIsListedRememberedAndInTheFileMenu)
{
    const QString sArchive = ThreeEntryArchive();
    frmUnzip& w = Window();
    w.OpenArchiveFromPath(sArchive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ListModel().Count() == 3; }, 5000));
    EXPECT_EQ(w.ArchiveObject().ZipFile(), sArchive);
    EXPECT_EQ(w.FileOpenMRU().Item(1), sArchive);
    EXPECT_TRUE(w.mnuFile[3]->isVisible());
    EXPECT_EQ(w.mnuFile[3]->data().toString(), sArchive);
    EXPECT_TRUE(w.mnuFile[3]->isChecked());
    EXPECT_TRUE(w.cmdExtract->isEnabled());
    guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-command-line"));

    // Remembered like any other: the next start offers it.
    frmUnzip& w2 = Restart();
    EXPECT_EQ(w2.mnuFile[3]->data().toString(), sArchive);
}

TEST_F(OpenFromPathTest, NotAnArchiveEndsAsTheOpenDialogsChoiceWouldAndTheWindowStaysUsable)
{
    const QString sBad = NotAnArchive();
    const Outcome viaDialog = ThroughOpenDialog(sBad);
    crvxreg::ResetHives();

    frmUnzip& w = Window();
    const Outcome viaPath = FromPath(w, sBad);
    EXPECT_EQ(viaPath.iRows, 0);
    EXPECT_FALSE(viaPath.bExtractEnabled);
    EXPECT_EQ(viaPath.lRecent, 0);
    EXPECT_FALSE(viaPath.sStatus.isEmpty() && !viaPath.bBox); // the user is told why
    EXPECT_EQ(viaPath.iRows, viaDialog.iRows);
    EXPECT_EQ(viaPath.sStatus, viaDialog.sStatus);
    EXPECT_EQ(viaPath.bBox, viaDialog.bBox);
    EXPECT_EQ(viaPath.sBoxText, viaDialog.sBoxText);
    EXPECT_EQ(viaPath.lRecent, viaDialog.lRecent);

    w.OpenArchiveFromPath(ThreeEntryArchive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ListModel().Count() == 3; }, 5000));
}

TEST_F(OpenFromPathTest, MissingFileIsReportedAndChangesNothingRemembered)
{
    frmUnzip& w = Window();
    const QString sArchive = ThreeEntryArchive();
    w.OpenArchiveFromPath(sArchive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ListModel().Count() == 3; }, 5000));

    const QString sMissing = WorkPath(QStringLiteral("gone.zip"));
    const Outcome o = FromPath(w, sMissing);
    EXPECT_EQ(o.iRows, 0);
    EXPECT_FALSE(o.bExtractEnabled);
    EXPECT_TRUE(o.sStatus.contains(QStringLiteral("gone.zip")) || o.sBoxText.contains(QStringLiteral("gone.zip")))
        << o.sStatus.toStdString() << " / " << o.sBoxText.toStdString();
    EXPECT_EQ(o.lRecent, 1);
    EXPECT_EQ(o.sFirstRecent, sArchive);
    EXPECT_FALSE(QFile::exists(sMissing));
}

TEST_F(OpenFromPathTest, WindowIconIsTheScalableDrawing)
{
    // A fixed-size picture would give no more than its own size.
    const QIcon icon = Window().windowIcon();
    for (const int iSize : {16, 48, 256})
        EXPECT_EQ(icon.pixmap(iSize, iSize).width(), iSize) << iSize;
}

// ---- drop ------------------------------------------------------------------------------

class DropTest : public OpenFromPathTest
{
protected:
    // Sends a drag entering the window and, when it was accepted, the drop; true when the
    // window accepted the drag.
    static bool DragAndDrop(frmUnzip& w, const QList<QUrl>& vUrls, bool bDrop = true)
    {
        QMimeData data;
        data.setUrls(vUrls);
        const QPoint pos = w.rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        if (!enter.isAccepted() || !bDrop)
            return enter.isAccepted();
        QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &drop);
        EXPECT_TRUE(drop.isAccepted());
        return true;
    }
};

TEST_F(DropTest, FirstLocalFileOpensAndOtherUrlsAreRefused)
{
    const QString sArchive = ThreeEntryArchive();
    const QString sOther = WriteArchive(QStringLiteral("other.zip"), testzip::Archive{});
    frmUnzip& w = Window();
    EXPECT_TRUE(w.acceptDrops());

    EXPECT_FALSE(DragAndDrop(w, {QUrl(QStringLiteral("https://example.org/a.zip"))}));
    EXPECT_FALSE(DragAndDrop(w, {}));
    // An accepted drop would open on the next turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(w.ListModel().Count(), 0);
    EXPECT_EQ(w.FileOpenMRU().Count(), 0);

    ASSERT_TRUE(DragAndDrop(w, {QUrl(QStringLiteral("https://example.org/a.zip")), QUrl::fromLocalFile(sArchive),
                                QUrl::fromLocalFile(sOther)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ListModel().Count() == 3; }, 5000));
    EXPECT_EQ(w.ArchiveObject().ZipFile(), sArchive);
    EXPECT_EQ(w.FileOpenMRU().Count(), 1);
    EXPECT_EQ(w.FileOpenMRU().Item(1), sArchive);
}

TEST_F(DropTest, RefusedWhileACommandRuns)
{
    const QString sArchive = ThreeEntryArchive();
    frmUnzip& w = Window();
    // The Open dialog is up: the window is inside a command.
    bool bAcceptedMeanwhile = true;
    auto answer = guitest::AnswerNextModal([&](QWidget* m) {
        bAcceptedMeanwhile = DragAndDrop(w, {QUrl::fromLocalFile(sArchive)}, false);
        m->close();
    });
    w.cmdOpen_Click();
    ASSERT_TRUE(answer->bRan);
    EXPECT_FALSE(bAcceptedMeanwhile);
    EXPECT_EQ(w.ListModel().Count(), 0);

    // And accepted again once it ended.
    EXPECT_TRUE(DragAndDrop(w, {QUrl::fromLocalFile(sArchive)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ListModel().Count() == 3; }, 5000));
}

} // namespace
