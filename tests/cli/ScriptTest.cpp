// The runs without the window, through the real program as a script runs it: no display, no
// terminal, archives made here. Each mode is a table of cases with the exit status, the lines
// or the JSON document, and what is on disk afterwards.
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <array>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    // Stays -1 when the program timed out or crashed, a value that no case expects, so such a run
    // cannot pass as a real exit status.
    int iExit = -1;
    QString sOut;
    QString sErr;
    // Left empty unless the arguments hold --json. Looking up a key in it then gives the default
    // passed to the conversion.
    QJsonObject json; // when the output is a JSON document
};

// Starts from the caller's environment and takes out what would let the result depend on the
// machine: the display variables, so that no window system can be reached, and the language
// settings.
QProcessEnvironment ScriptEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* s : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(s));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // LC_ALL takes precedence over LANG, and LANGUAGE can choose other translations, so both have
    // to go for the LANG set above to count.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LANGUAGE"));
    return env;
}

// Runs the program to its end and collects everything it left. An empty sFolder keeps the test's
// own working directory; input is the whole of standard input, and the default gives the program
// an immediate end of file.
Outcome RunCorvex(const QStringList& vArguments, const QString& sFolder = {}, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessEnvironment(ScriptEnvironment());
    if (!sFolder.isEmpty())
        p.setWorkingDirectory(sFolder);
    p.start(QStringLiteral(CORVEX_PROGRAM), vArguments);
    // QProcess queues the data while the program is still starting. The channel closes once the
    // queue is written; without that, a program reading standard input to its end would wait until
    // the timeout below.
    p.write(input);
    p.closeWriteChannel();
    Outcome r;
    // A run that hangs is reported as a failure of the calling test instead of blocking the suite.
    // After the kill it is waited for again, so that the QProcess is not destroyed with its
    // process still running.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "corvex did not end: " << vArguments.join(QLatin1Char(' ')).toStdString();
        return r;
    }
    // The exit code means something only after a normal exit, so a crash is turned into -1.
    r.iExit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QByteArray out = p.readAllStandardOutput();
    r.sOut = QString::fromUtf8(out);
    r.sErr = QString::fromUtf8(p.readAllStandardError());
    // The whole of standard output has to parse as one document. A stray line before or after it
    // is a parse error, so this check also shows that --json mixes no plain text into the output.
    if (vArguments.contains(QStringLiteral("--json"))) {
        QJsonParseError error{};
        r.json = QJsonDocument::fromJson(out, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << out.toStdString();
    }
    return r;
}

QString Q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// A missing file gives a marker text and not an empty string, so that it cannot be taken for a
// file that exists and is empty.
std::string ReadAll(const fs::path& p)
{
    QFile f(Q(p));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// Every name below a folder, "/" separators, sorted; hidden names too.
QStringList Tree(const fs::path& root)
{
    QStringList v;
    if (!fs::exists(root))
        return v;
    // Folders end in "/", which tells an empty folder from a file of the same name and keeps both
    // kinds in one flat list.
    for (const auto& e : fs::recursive_directory_iterator(root))
        v << Q(fs::relative(e.path(), root)) + (e.is_directory() ? QStringLiteral("/") : QString());
    // Directory iteration has no fixed order, so the list is sorted to be comparable. The order is
    // by character code: "project-1.0/" comes before "project/" because "-" is lower than "/", and
    // "README" comes before "src/". Expected lists have to be written in this same order.
    v.sort();
    return v;
}

// The archives every table draws on, made once per test in its own folder.
class ScriptTest : public ::testing::Test
{
public:
    testzip::ScratchDir m_dir{"script"};

    // The callback adds the members and their order is the order in the archive, which the index
    // checks on the JSON members rely on. Calling it again with the same name and content, as one
    // case does with Good(), yields the same path.
    fs::path Make(const std::string& sName, const std::function<void(testzip::Archive&)>& fill)
    {
        testzip::Archive zip;
        fill(zip);
        const fs::path p = m_dir / sName;
        zip.WriteTo(p);
        return p;
    }

    // Three files and one folder entry. The program's counts leave the folder out, so the cases
    // expect 3 members, and 5 + 4 + 300 = 309 bytes. The stored member has a packed size equal to
    // its size.
    fs::path Good()
    {
        return Make("good.zip", [](testzip::Archive& zip) {
            zip.Add(testzip::File("a.txt", "alpha"));
            zip.Add(testzip::Folder("docs/"));
            zip.Add(testzip::File("docs/b.txt", "beta"));
            zip.Add(testzip::File("c.bin", std::string(300, 'c')).With(testzip::Method::Stored));
        });
    }
    // One member whose data does not match its CRC, between two good ones.
    fs::path Damaged()
    {
        // The bad member stands in the middle so that a run which stopped at the first error would
        // miss last.txt and fail the counts.
        return Make("damaged.zip", [](testzip::Archive& zip) {
            zip.Add(testzip::File("first.txt", "first"));
            zip.Add(testzip::File("bad.txt", std::string(1000, 'b')).Claim({.crc = 0x12345678u}));
            zip.Add(testzip::File("last.txt", "last"));
        });
    }
    // The open member comes first, so even a run without the right password has one member it can
    // finish: 1 done out of 2.
    fs::path Encrypted()
    {
        return Make("secret.zip", [](testzip::Archive& zip) {
            zip.Add(testzip::File("plain.txt", "open"));
            zip.Add(testzip::File("secret.txt", "hidden words").Encrypt(testzip::Crypto::Aes256, "right horse"));
        });
    }
    // The archive's name and its top folder differ, "project-1.0" against "project", so the tree
    // afterwards shows which of the two names was used for the target.
    fs::path SingleTop()
    {
        return Make("project-1.0.zip", [](testzip::Archive& zip) {
            zip.Add(testzip::Folder("project/"));
            zip.Add(testzip::File("project/README", "read me"));
            zip.Add(testzip::File("project/src/main.c", "int main;"));
        });
    }
    fs::path NotAnArchive()
    {
        testzip::WriteBytes(m_dir / "notes.zip", std::string(2000, 'n'));
        return m_dir / "notes.zip";
    }
    // The line end is not part of the password: the archive is encrypted with "right horse" alone,
    // so the program has to drop the newline for the cases to pass.
    fs::path PasswordFile(const std::string& sPassword)
    {
        testzip::WriteBytes(m_dir / "pw.txt", sPassword + "\n");
        return m_dir / "pw.txt";
    }
};

// ---- --test ------------------------------------------------------------------------------

struct TestCase {
    const char* sName;
    // A function and not a list, because the paths are known only once the fixture has its scratch
    // folder. Calling it also writes the archives and password files it names.
    std::function<QStringList(ScriptTest&)> fnArguments; // after --test
    int iExit;
    QStringList vOutHas;       // lines of standard output, each contained
    // Empty when no member is expected to be reported as failed, as with a member skipped for want
    // of a password.
    QString sJsonFailed;       // with --json: this member failed, with a reason
    // Summed over every archive of the run, not for each one.
    int iJsonDone;             // with --json: members done
};
void PrintTo(const TestCase& c, std::ostream* os) { *os << c.sName; }

// ScriptTest is already a ::testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class TestModeTest : public ScriptTest, public ::testing::WithParamInterface<TestCase>
{
};

TEST_P(TestModeTest, StatusLinesAndJson)
{
    const TestCase& c = GetParam();
    // Evaluated once and used for both runs, so the text and the JSON are compared on the very
    // same files.
    const QStringList vArguments = c.fnArguments(*this);
    const Outcome text = RunCorvex(QStringList{QStringLiteral("--test")} + vArguments);
    EXPECT_EQ(text.iExit, c.iExit) << text.sOut.toStdString() << text.sErr.toStdString();
    for (const QString& s : c.vOutHas)
        EXPECT_TRUE(text.sOut.contains(s)) << s.toStdString() << " in:\n" << text.sOut.toStdString();
    // Standard error is a pipe here, not a terminal, so even a run that reports damaged members on
    // standard output has to leave it empty.
    EXPECT_TRUE(text.sErr.isEmpty()) << "no progress line without a terminal: " << text.sErr.toStdString();

    const Outcome json = RunCorvex(QStringList{QStringLiteral("--test"), QStringLiteral("--json")} + vArguments);
    EXPECT_EQ(json.iExit, c.iExit);
    // The default of -1 makes a missing key fail. With toInt() alone it would read as 0 and pass
    // for success.
    EXPECT_EQ(json.json.value(QStringLiteral("status")).toInt(-1), c.iExit);
    EXPECT_EQ(json.json.value(QStringLiteral("mode")).toString(), QStringLiteral("test"));
    const QJsonArray vArchives = json.json.value(QStringLiteral("archives")).toArray();
    // An archive that cannot be opened still needs its entry in the document, so this holds for
    // the "NotAnArchive" and "Missing" cases too.
    ASSERT_FALSE(vArchives.isEmpty());
    int iDone = 0;
    // Starts true when no failure is expected, so that the check after the loops passes without a
    // match. Otherwise the named member has to turn up, which catches a failed member left out of
    // the list.
    bool bFailedSeen = c.sJsonFailed.isEmpty();
    for (const QJsonValue& a : vArchives)
        for (const QJsonValue& m : a.toObject().value(QStringLiteral("members")).toArray()) {
            const QJsonObject o = m.toObject();
            const QString sOutcome = o.value(QStringLiteral("outcome")).toString();
            iDone += sOutcome == QLatin1String("done");
            if (o.value(QStringLiteral("name")).toString() == c.sJsonFailed) {
                bFailedSeen = true;
                EXPECT_EQ(sOutcome, QStringLiteral("failed"));
                EXPECT_FALSE(o.value(QStringLiteral("reason")).toString().isEmpty());
            }
        }
    EXPECT_TRUE(bFailedSeen) << c.sJsonFailed.toStdString();
    // The members are counted here and the program's own total is compared with the same number,
    // so a total that disagrees with the list is caught.
    EXPECT_EQ(iDone, c.iJsonDone);
    EXPECT_EQ(json.json.value(QStringLiteral("totals")).toObject().value(QStringLiteral("done")).toInt(-1), c.iJsonDone);
}

INSTANTIATE_TEST_SUITE_P(
    Script, TestModeTest,
    ::testing::Values(
        TestCase{"Good", [](ScriptTest& t) { return QStringList{Q(t.Good())}; }, 0, {QStringLiteral("good.zip: 3 members tested, no errors")},
                 {}, 3},
        TestCase{"Damaged",
                 [](ScriptTest& t) { return QStringList{Q(t.Damaged())}; },
                 2,
                 {QStringLiteral("damaged.zip: bad.txt: "), QStringLiteral("damaged.zip: 3 members tested, 1 with errors")},
                 QStringLiteral("bad.txt"),
                 2},
        TestCase{"NotAnArchive", [](ScriptTest& t) { return QStringList{Q(t.NotAnArchive())}; }, 3,
                 {QStringLiteral("notes.zip: cannot open: ")}, {}, 0},
        TestCase{"Missing", [](ScriptTest& t) { return QStringList{Q(t.m_dir / "gone.zip")}; }, 3,
                 {QStringLiteral("gone.zip: cannot open: ")}, {}, 0},
        TestCase{"RightPasswordFile",
                 [](ScriptTest& t) {
                     // The password file is written while the list is being built, so it exists
                     // before the program starts.
                     return QStringList{QStringLiteral("--password-file"), Q(t.PasswordFile("right horse")), Q(t.Encrypted())};
                 },
                 0,
                 {QStringLiteral("secret.zip: 2 members tested, no errors")},
                 {},
                 2},
        TestCase{"WrongPasswordFile",
                 [](ScriptTest& t) {
                     // The wrong password spoils only the encrypted member: plain.txt is still
                     // done, which gives 1, while secret.txt is reported as failed and not as
                     // skipped.
                     return QStringList{QStringLiteral("--password-file"), Q(t.PasswordFile("wrong horse")), Q(t.Encrypted())};
                 },
                 4,
                 {QStringLiteral("secret.zip: secret.txt: ")},
                 QStringLiteral("secret.txt"),
                 1},
        // No terminal to ask on and no file: the member is skipped, and the status says why.
        TestCase{"NoPasswordAtHand", [](ScriptTest& t) { return QStringList{Q(t.Encrypted())}; }, 4,
                 {QStringLiteral("secret.zip: 1 member tested, no errors, 1 skipped without a password")}, {}, 1},
        TestCase{"SeveralTheWorstCounts",
                 [](ScriptTest& t) { return QStringList{Q(t.Good()), Q(t.Damaged()), QStringLiteral("file://") + Q(t.Good())}; },
                 2,
                 {QStringLiteral("good.zip: 3 members tested, no errors"), QStringLiteral("damaged.zip: 3 members tested, 1 with errors")},
                 QStringLiteral("bad.txt"),
                 8}));

// ---- --extract-to and --extract-here ---------------------------------------------------

struct ExtractCase {
    const char* sName;
    QStringList vOptions;               // besides the mode
    bool bHere;                         // --extract-here, else --extract-to <scratch>/out
    // Called once for each test, before the first run. The file it makes serves both the plain and
    // the JSON run.
    std::function<fs::path(ScriptTest&)> fnArchive;
    // May be empty. It is called before each of the two runs, since the cleaning between them
    // removes what it made.
    std::function<void(ScriptTest&)> fnBefore; // what exists before the run
    int iExit;
    // Compared as a whole list, so a file too many fails just as a missing one does. It has to be
    // in the order that Tree() sorts to.
    QStringList vTree;                  // below the scratch folder afterwards, archives excluded
    std::vector<std::pair<std::string, std::string>> vContent; // file below the scratch folder, content
    // Looked for in the plain run only; the JSON run is checked through the totals instead.
    QString sOutHas;
    // In the order done, kept, failed. Their sum is also the number of members the document has to
    // list.
    std::array<int, 3> aDoneKeptFailed; // the JSON document's totals
};
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.sName; }

class ExtractModeTest : public ScriptTest, public ::testing::WithParamInterface<ExtractCase>
{
};

TEST_P(ExtractModeTest, FilesStatusLinesAndJson)
{
    const ExtractCase& c = GetParam();
    const fs::path archive = c.fnArchive(*this);
    // Picks out what the case itself supplies. It serves twice: these files survive the cleaning
    // between the runs, and they are left out of the tree that is compared.
    const auto isInput = [](const QString& s) { return s.endsWith(QLatin1String(".zip")) || s == QLatin1String("pw.txt"); };
    // Lines first, then the same again from the same start as one JSON document.
    for (const bool bJson : {false, true}) {
        SCOPED_TRACE(bJson ? "--json" : "lines");
        // Without this the second run would meet the first one's output: --extract-to would keep
        // the existing files and --extract-here would find its folder name taken, so the totals
        // and the tree would differ.
        for (const auto& e : fs::directory_iterator(m_dir.Path()))
            if (!isInput(Q(e.path().filename())))
                fs::remove_all(e.path());
        // An empty std::function throws when called, hence the test first.
        if (c.fnBefore)
            c.fnBefore(*this);
        // The target "out" is not created here. Unless fnBefore made it, the program has to make
        // it itself.
        QStringList vArguments = c.bHere ? QStringList{QStringLiteral("--extract-here")}
                                         : QStringList{QStringLiteral("--extract-to"), Q(m_dir / "out")};
        if (bJson)
            vArguments << QStringLiteral("--json");
        // From the scratch folder: relative paths are taken from where the program starts.
        const Outcome r = RunCorvex(vArguments + c.vOptions + QStringList{Q(archive)}, Q(m_dir.Path()));
        EXPECT_EQ(r.iExit, c.iExit) << r.sOut.toStdString() << r.sErr.toStdString();
        if (bJson) {
            EXPECT_EQ(r.json.value(QStringLiteral("status")).toInt(-1), c.iExit);
            // Each case extracts one archive, so the first entry is the only one of interest.
            const QJsonObject a = r.json.value(QStringLiteral("archives")).toArray()[0].toObject();
            const QJsonObject totals = a.value(QStringLiteral("totals")).toObject();
            EXPECT_EQ(totals.value(QStringLiteral("done")).toInt(-1), c.aDoneKeptFailed[0]);
            EXPECT_EQ(totals.value(QStringLiteral("kept")).toInt(-1), c.aDoneKeptFailed[1]);
            EXPECT_EQ(totals.value(QStringLiteral("failed")).toInt(-1), c.aDoneKeptFailed[2]);
            // Each member ends in exactly one of the three groups. Where extraction never begins,
            // as with a target that cannot be made, the sum is 0 and the list has to be empty.
            EXPECT_EQ(a.value(QStringLiteral("members")).toArray().size(),
                      c.aDoneKeptFailed[0] + c.aDoneKeptFailed[1] + c.aDoneKeptFailed[2]);
            // The folder is checked only after a full success, since a failed run may have made
            // none or removed it again.
            if (c.iExit == 0) {
                EXPECT_TRUE(QFileInfo(a.value(QStringLiteral("folder")).toString()).isDir());
            }
        } else {
            EXPECT_TRUE(r.sOut.contains(c.sOutHas)) << c.sOutHas.toStdString() << " in:\n" << r.sOut.toStdString();
        }
        QStringList vTree = Tree(m_dir.Path());
        // The paths are relative to the scratch folder, so only a pw.txt directly in it is
        // dropped; one extracted into a subfolder would stay in the list and show up.
        vTree.removeIf(isInput);
        EXPECT_EQ(vTree, c.vTree) << vTree.join(QLatin1Char(' ')).toStdString();
        for (const auto& [sFile, sContent] : c.vContent)
            EXPECT_EQ(ReadAll(m_dir / sFile), sContent) << sFile;
    }
}

// Shared by the cases that unpack good.zip with its folders, and already in the order Tree()
// gives: "out/c.bin" before "out/docs/".
const QStringList kGoodTree{QStringLiteral("out/"), QStringLiteral("out/a.txt"), QStringLiteral("out/c.bin"),
                            QStringLiteral("out/docs/"), QStringLiteral("out/docs/b.txt")};

INSTANTIATE_TEST_SUITE_P(
    Script, ExtractModeTest,
    ::testing::Values(
        ExtractCase{"FoldersKept", {}, false, [](ScriptTest& t) { return t.Good(); }, {}, 0, kGoodTree,
                    {{"out/docs/b.txt", "beta"}, {"out/a.txt", "alpha"}}, QStringLiteral("good.zip: 3 members extracted to "), {3, 0, 0}},
        ExtractCase{"Flat", {QStringLiteral("--flat")}, false, [](ScriptTest& t) { return t.Good(); }, {}, 0,
                    {QStringLiteral("out/"), QStringLiteral("out/a.txt"), QStringLiteral("out/b.txt"), QStringLiteral("out/c.bin")},
                    {{"out/b.txt", "beta"}}, QStringLiteral("extracted to"), {3, 0, 0}},
        ExtractCase{"ExistingFileKept", {}, false, [](ScriptTest& t) { return t.Good(); },
                    [](ScriptTest& t) {
                        // The folder has to exist before WriteBytes can put a file into it.
                        fs::create_directories(t.m_dir / "out");
                        // Content unlike the archive's "alpha", so reading the file back shows
                        // which of the two won. Keeping it moves one member from done to kept: 2,
                        // 1, 0.
                        testzip::WriteBytes(t.m_dir / "out/a.txt", "mine");
                    },
                    0, kGoodTree, {{"out/a.txt", "mine"}, {"out/docs/b.txt", "beta"}},
                    QStringLiteral("good.zip: a.txt: kept the existing file"), {2, 1, 0}},
        ExtractCase{"ExistingFileOverwritten", {QStringLiteral("--overwrite")}, false, [](ScriptTest& t) { return t.Good(); },
                    [](ScriptTest& t) {
                        fs::create_directories(t.m_dir / "out");
                        // The same start as in the case before; only --overwrite differs, and the
                        // archive's "alpha" replaces this text.
                        testzip::WriteBytes(t.m_dir / "out/a.txt", "mine");
                    },
                    0, kGoodTree, {{"out/a.txt", "alpha"}}, QStringLiteral("3 members extracted"), {3, 0, 0}},
        // The damaged member leaves nothing, not even a part of itself.
        ExtractCase{"DamagedMemberLeavesNothing", {}, false, [](ScriptTest& t) { return t.Damaged(); }, {}, 2,
                    {QStringLiteral("out/"), QStringLiteral("out/first.txt"), QStringLiteral("out/last.txt")}, {{"out/last.txt", "last"}},
                    QStringLiteral("damaged.zip: bad.txt: "), {2, 0, 1}},
        // A name that would climb out of the folder is skipped: a warning, and nothing outside.
        ExtractCase{"UnsafeNameIsAWarning", {}, false,
                    [](ScriptTest& t) {
                        return t.Make("unsafe.zip", [](testzip::Archive& zip) {
                            // The tree is taken from the scratch folder, which is the parent of
                            // "out". A file that climbed one level up would therefore appear in it
                            // as "evil.txt" and fail the case. The refused member counts as
                            // failed, 1, 0, 1, though the status is only 1.
                            zip.Add(testzip::File("../evil.txt", "evil"));
                            zip.Add(testzip::File("ok.txt", "ok"));
                        });
                    },
                    {}, 1, {QStringLiteral("out/"), QStringLiteral("out/ok.txt")}, {{"out/ok.txt", "ok"}},
                    QStringLiteral("unsafe.zip: ../evil.txt: "), {1, 0, 1}},
        ExtractCase{"PasswordFromAFile",
                    {QStringLiteral("--password-file"), QStringLiteral("pw.txt")},
                    false,
                    [](ScriptTest& t) {
                        // The returned path is not needed: the option says plain "pw.txt", which
                        // resolves because the program is started in the scratch folder.
                        t.PasswordFile("right horse");
                        return t.Encrypted();
                    },
                    {},
                    0,
                    {QStringLiteral("out/"), QStringLiteral("out/plain.txt"), QStringLiteral("out/secret.txt")},
                    {{"out/secret.txt", "hidden words"}},
                    QStringLiteral("2 members extracted"), {2, 0, 0}},
        ExtractCase{"TargetCannotBeMade", {}, false, [](ScriptTest& t) { return t.Good(); },
                    [](ScriptTest& t) { testzip::WriteBytes(t.m_dir / "out", "a file where the folder should be"); }, 8,
                    {QStringLiteral("out")}, {{"out", "a file where the folder should be"}}, QStringLiteral("good.zip: failed: "), {0, 0, 0}},
        ExtractCase{"HereIntoAFolderNamedAfterIt", {}, true, [](ScriptTest& t) { return t.Good(); }, {}, 0,
                    {QStringLiteral("good/"), QStringLiteral("good/a.txt"), QStringLiteral("good/c.bin"), QStringLiteral("good/docs/"),
                     QStringLiteral("good/docs/b.txt")},
                    {{"good/docs/b.txt", "beta"}}, QStringLiteral("extracted to "), {3, 0, 0}},
        ExtractCase{"HereNextToATakenName", {}, true, [](ScriptTest& t) { return t.Good(); },
                    [](ScriptTest& t) { testzip::WriteBytes(t.m_dir / "good", "not a folder"); }, 0,
                    {QStringLiteral("good"), QStringLiteral("good (2)/"), QStringLiteral("good (2)/a.txt"), QStringLiteral("good (2)/c.bin"),
                     QStringLiteral("good (2)/docs/"), QStringLiteral("good (2)/docs/b.txt")},
                    {{"good", "not a folder"}}, QStringLiteral("good (2)"), {3, 0, 0}},
        ExtractCase{"HereOneTopFolderAsItIs", {}, true, [](ScriptTest& t) { return t.SingleTop(); }, {}, 0,
                    {QStringLiteral("project/"), QStringLiteral("project/README"), QStringLiteral("project/src/"),
                     QStringLiteral("project/src/main.c")},
                    {{"project/src/main.c", "int main;"}}, QStringLiteral("2 members extracted"), {2, 0, 0}},
        // The top folder exists already: a new folder, nothing mixed into the old one.
        ExtractCase{"HereOneTopFolderThatExists", {}, true, [](ScriptTest& t) { return t.SingleTop(); },
                    [](ScriptTest& t) { fs::create_directories(t.m_dir / "project"); }, 0,
                    {QStringLiteral("project-1.0/"), QStringLiteral("project-1.0/project/"), QStringLiteral("project-1.0/project/README"),
                     QStringLiteral("project-1.0/project/src/"), QStringLiteral("project-1.0/project/src/main.c"),
                     QStringLiteral("project/")},
                    {{"project-1.0/project/README", "read me"}}, QStringLiteral("project-1.0"), {2, 0, 0}},
        ExtractCase{"HereFlatAlwaysInItsOwnFolder", {QStringLiteral("--flat")}, true, [](ScriptTest& t) { return t.SingleTop(); }, {},
                    0,
                    {QStringLiteral("project-1.0/"), QStringLiteral("project-1.0/README"), QStringLiteral("project-1.0/main.c")},
                    {{"project-1.0/README", "read me"}}, QStringLiteral("extracted to"), {2, 0, 0}},
        // Nothing could be read: the folder made for it goes again.
        ExtractCase{"HereNotAnArchiveLeavesNoFolder", {}, true, [](ScriptTest& t) { return t.NotAnArchive(); }, {}, 3, {}, {},
                    QStringLiteral("notes.zip: cannot open"), {0, 0, 0}}));

// ---- --list ------------------------------------------------------------------------------

TEST_F(ScriptTest, ListPrintsEveryFileWithItsFactsAndTheTotals)
{
    const fs::path good = Good();
    const Outcome text = RunCorvex({QStringLiteral("--list"), QStringLiteral("file://") + Q(good)});
    EXPECT_EQ(text.iExit, 0) << text.sErr.toStdString();
    EXPECT_TRUE(text.sOut.contains(QStringLiteral("docs/b.txt"))) << text.sOut.toStdString();
    // No time is set on the members in this file, so this is the one the archive builder gives
    // them by default.
    EXPECT_TRUE(text.sOut.contains(QStringLiteral("2020-06-15 12:34"))) << text.sOut.toStdString();
    // 5 bytes of "alpha", 4 of "beta" and 300 of c.bin make 309. The packed size that follows
    // depends on the compressor and is left open.
    EXPECT_TRUE(text.sOut.contains(QStringLiteral("good.zip: 3 members, 309 bytes, "))) << text.sOut.toStdString();

    const Outcome json = RunCorvex({QStringLiteral("--list"), QStringLiteral("--json"), Q(good), Q(Encrypted())});
    EXPECT_EQ(json.iExit, 0);
    const QJsonArray vArchives = json.json.value(QStringLiteral("archives")).toArray();
    ASSERT_EQ(vArchives.size(), 2);
    const QJsonArray vMembers = vArchives[0].toObject().value(QStringLiteral("members")).toArray();
    ASSERT_EQ(vMembers.size(), 3);
    // c.bin was added fourth but has index 2, since the folder entry docs/ is not listed among the
    // members.
    const QJsonObject c = vMembers[2].toObject();
    EXPECT_EQ(c.value(QStringLiteral("name")).toString(), QStringLiteral("c.bin"));
    EXPECT_EQ(c.value(QStringLiteral("size")).toInt(), 300);
    EXPECT_EQ(c.value(QStringLiteral("packed")).toInt(), 300);
    EXPECT_EQ(c.value(QStringLiteral("method")).toString(), QStringLiteral("Stored"));
    // Eight hexadecimal digits in lower case, padded with zeros on the left, so a checksum with a
    // small value keeps its full width.
    EXPECT_EQ(c.value(QStringLiteral("crc32")).toString(),
              QStringLiteral("%1").arg(testzip::Crc32(std::string(300, 'c')), 8, 16, QLatin1Char('0')));
    const QJsonArray vSecret = vArchives[1].toObject().value(QStringLiteral("members")).toArray();
    ASSERT_EQ(vSecret.size(), 2);
    EXPECT_TRUE(vSecret[1].toObject().value(QStringLiteral("encrypted")).toBool());
    // The default of true makes a missing key fail: the member has to say outright that it is not
    // encrypted.
    EXPECT_FALSE(vSecret[0].toObject().value(QStringLiteral("encrypted")).toBool(true));
    // The name of the method is left out altogether for an open member, not given as an empty
    // string.
    EXPECT_FALSE(vSecret[0].toObject().contains(QStringLiteral("encryption")));
    // 3 members of good.zip and 2 of secret.zip.
    EXPECT_EQ(json.json.value(QStringLiteral("totals")).toObject().value(QStringLiteral("members")).toInt(), 5);

    const Outcome bad = RunCorvex({QStringLiteral("--list"), Q(NotAnArchive())});
    EXPECT_EQ(bad.iExit, 3);
    EXPECT_TRUE(bad.sOut.contains(QStringLiteral("notes.zip: cannot open: "))) << bad.sOut.toStdString();
}

TEST_F(ScriptTest, ListNamesTheEncryption)
{
    const Outcome json = RunCorvex({QStringLiteral("--list"), QStringLiteral("--json"), Q(Encrypted())});
    const QJsonArray vMembers = json.json.value(QStringLiteral("archives")).toArray()[0].toObject().value(QStringLiteral("members")).toArray();
    ASSERT_EQ(vMembers.size(), 2);
    EXPECT_EQ(vMembers[1].toObject().value(QStringLiteral("encryption")).toString(), QStringLiteral("AES-256"));
    const Outcome text = RunCorvex({QStringLiteral("--list"), Q(Encrypted())});
    // The pattern allows any number of spaces, so the width of the column can change without
    // breaking the test.
    EXPECT_TRUE(text.sOut.contains(QRegularExpression(QStringLiteral("AES-256 +secret.txt")))) << text.sOut.toStdString();
}

// Names stored without the UTF-8 flag are read in the encoding asked for; one the engine
// does not know is a usage error that says so.
TEST_F(ScriptTest, NameEncodingIsTheOneAskedFor)
{
    const fs::path archive = Make("cyrillic.zip", [](testzip::Archive& zip) {
        // Without the UTF-8 flag the archive does not say how to read these bytes. The first, 8F,
        // is П in CP866 and Å in CP437, so one archive gives both names below.
        zip.Add(testzip::File("\x8F\xE0\xA8\xA2\xA5\xE2.txt", "hi").Utf8(false)); // CP866
    });
    const struct {
        const char* sEncoding;
        QString sName;
    } aCases[] = {{"CP866", QStringLiteral(u"Привет.txt")}, {"CP437", QStringLiteral(u"Åα¿óÑΓ.txt")}};
    for (const auto& c : aCases) {
        const Outcome r = RunCorvex({QStringLiteral("--list"), QStringLiteral("--json"), QStringLiteral("--name-encoding"),
                                     QLatin1String(c.sEncoding), Q(archive)});
        EXPECT_EQ(r.iExit, 0) << c.sEncoding;
        const QJsonObject a = r.json.value(QStringLiteral("archives")).toArray()[0].toObject();
        EXPECT_EQ(a.value(QStringLiteral("members")).toArray()[0].toObject().value(QStringLiteral("name")).toString(), c.sName)
            << c.sEncoding;
        // The document also has to repeat the encoding it used, under the name it was asked for.
        EXPECT_EQ(a.value(QStringLiteral("nameEncoding")).toString(), QLatin1String(c.sEncoding));
    }
    const Outcome bad = RunCorvex({QStringLiteral("--test"), QStringLiteral("--name-encoding"), QStringLiteral("KLINGON"), Q(archive)});
    // Status 2 is also that of a damaged member, so the number alone proves little. The empty
    // standard output and the message on standard error show that this is a usage error.
    EXPECT_EQ(bad.iExit, 2);
    EXPECT_TRUE(bad.sOut.isEmpty()) << "refused before the archive is read: " << bad.sOut.toStdString();
    EXPECT_TRUE(bad.sErr.contains(QStringLiteral("--name-encoding KLINGON: no such encoding"))) << bad.sErr.toStdString();
    EXPECT_TRUE(bad.sErr.contains(QStringLiteral("Usage:"))) << bad.sErr.toStdString();
}

// A name is one line of output, whatever it holds; the file on disk keeps the name itself.
TEST_F(ScriptTest, ControlCharactersOfNamesAreWrittenOut)
{
    const fs::path archive = Make("odd.zip", [](testzip::Archive& zip) {
        // A line break would split the entry in two, and the escape sequence would clear the
        // screen of a terminal that received it raw.
        zip.Add(testzip::File("two\nlines\x1b[2J.txt", "x"));
        // U+202E turns the direction of the text that follows, so a terminal could show this name
        // as if it ended in "exe.pdf".
        zip.Add(testzip::File("invoice\u202Efdp.exe", "y"));
    });
    const Outcome r = RunCorvex({QStringLiteral("--list"), Q(archive)});
    EXPECT_EQ(r.iExit, 0);
    EXPECT_TRUE(r.sOut.contains(QStringLiteral("two\\nlines\\x1b[2J.txt"))) << r.sOut.toStdString();
    // The two kinds are written differently: control characters as backslash escapes, the
    // direction mark as its code point between single angle quotes.
    EXPECT_TRUE(r.sOut.contains(QStringLiteral(u"invoice\u2039U+202E\u203Afdp.exe"))) << r.sOut.toStdString();
    // The escaped forms above could stand beside the raw characters, so their absence is checked
    // separately.
    EXPECT_FALSE(r.sOut.contains(QChar(0x1b)));
    EXPECT_FALSE(r.sOut.contains(QChar(0x202E)));
    // In JSON the name is data and not display: the string escapes of the format carry the control
    // characters, and after parsing the name is exactly the one in the archive.
    const Outcome json = RunCorvex({QStringLiteral("--list"), QStringLiteral("--json"), Q(archive)});
    EXPECT_EQ(json.json.value(QStringLiteral("archives")).toArray()[0].toObject().value(QStringLiteral("members")).toArray()[0]
                  .toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("two\nlines\x1b[2J.txt"));
}

TEST_F(ScriptTest, OutputThatCannotBeWrittenFails)
{
    QProcess p;
    p.setProcessEnvironment(ScriptEnvironment());
    // Linux lets /dev/full be opened but fails each write to it with "no space left". This
    // redirection is why the test sets up its own QProcess instead of using RunCorvex.
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(CORVEX_PROGRAM), {QStringLiteral("--list"), Q(Good())});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Listing the archive itself works here, so the status comes from the failed output alone.
    // Without such a check a script would take a cut-off list for a complete one.
    EXPECT_EQ(p.exitCode(), 8);
    EXPECT_TRUE(p.readAllStandardError().contains("cannot write the output"));
}

// A pipe does as well as a file: the password never needs to be in a file on disk.
TEST_F(ScriptTest, PasswordFromStandardInput)
{
    // The password travels as the input argument of RunCorvex, which closes the channel after it.
    // The empty folder argument only fills the place before it.
    const Outcome r = RunCorvex({QStringLiteral("--test"), QStringLiteral("--password-file"), QStringLiteral("/dev/stdin"),
                                 Q(Encrypted())},
                                {}, QByteArrayLiteral("right horse\n"));
    EXPECT_EQ(r.iExit, 0) << r.sOut.toStdString() << r.sErr.toStdString();
    EXPECT_TRUE(r.sOut.contains(QStringLiteral("2 members tested, no errors"))) << r.sOut.toStdString();
}

TEST_F(ScriptTest, AnUnreadablePasswordFileIsAUsageError)
{
    // Nothing creates none.txt. The archive beside it is a valid one, so the empty standard output
    // shows that the run ended before testing it, although plain.txt needs no password.
    const Outcome r = RunCorvex({QStringLiteral("--test"), QStringLiteral("--password-file"), Q(m_dir / "none.txt"), Q(Encrypted())});
    EXPECT_EQ(r.iExit, 2);
    EXPECT_TRUE(r.sErr.contains(QStringLiteral("cannot read the password file"))) << r.sErr.toStdString();
    EXPECT_TRUE(r.sOut.isEmpty());
}

// ---- Ctrl+C inside a large member --------------------------------------------------------

// True once the process has a file open below sFolder other than sDone (the member being
// written, still unnamed; sDone may still be open a moment after it got its name).
bool WritesBelow(qint64 lPid, const fs::path& folder, const fs::path& done)
{
    std::error_code error;
    // Each entry in this folder is a link named after a descriptor, pointing at the open file.
    // With the error code a process that is already gone gives an empty loop, and so false, where
    // the other overload would throw.
    for (const auto& e : fs::directory_iterator(fs::path("/proc") / std::to_string(lPid) / "fd", error)) {
        const fs::path target = fs::read_symlink(e.path(), error);
        // Linux shows an unnamed file as a path in its folder with " (deleted)" after it, so the
        // start of the path is compared and not whether it exists. The added "/" keeps out a
        // sibling such as "out2" and a descriptor on the folder itself. A descriptor closed since
        // the listing gives an error and is passed over.
        if (!error && target.string().rfind(folder.string() + "/", 0) == 0 && target != done)
            return true;
    }
    return false;
}

// Processor time the process has used so far, all its threads.
double CpuSeconds(qint64 lPid)
{
    // One line of fields separated by spaces. If it cannot be read the result is 0, which the
    // waiting loop takes as "not busy yet".
    QFile f(QStringLiteral("/proc/%1/stat").arg(lPid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> v = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (v.size() < 13)
        return 0;
    // The times are in clock ticks. With 100 ticks a second, 30 in user and 3 in system time give
    // 0.33.
    return (v[11].toDouble() + v[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct InterruptCase {
    const char* sName;
    // True runs --test, which writes nothing; false runs --extract-to. The two need different
    // signs that the large member has begun.
    bool bTest;
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.sName; }

class InterruptTest : public ScriptTest, public ::testing::WithParamInterface<InterruptCase>
{
};

TEST_P(InterruptTest, StopsInsideTheMemberAndLeavesNothing)
{
    // 16 GiB of zeros: far more than can be decoded before the signal arrives.
    const fs::path archive = Make("big.zip", [](testzip::Archive& zip) {
        // Has to come before the large member: once it exists on disk under its name, the program
        // has moved past it, which is what the extracting case waits for.
        zip.Add(testzip::File("small.txt", "small"));
        // The cast comes before the shift because 16 << 30 does not fit in a 32-bit int.
        zip.Add(testzip::ZerosBomb("big.bin", uint64_t(16) << 30));
    });
    const fs::path out = m_dir / "out";
    // Made beforehand for both modes. With --test it has to be still empty at the end, with
    // --extract-to it holds small.txt and nothing else.
    fs::create_directories(out);
    QProcess p;
    p.setProcessEnvironment(ScriptEnvironment());
    p.start(QStringLiteral(CORVEX_PROGRAM),
            GetParam().bTest ? QStringList{QStringLiteral("--test"), QStringLiteral("--json"), Q(archive)}
                             : QStringList{QStringLiteral("--extract-to"), Q(out), QStringLiteral("--json"), Q(archive)});
    // The process id is valid only once the program has started.
    ASSERT_TRUE(p.waitForStarted());
    const qint64 lPid = p.processId();
    if (GetParam().bTest) {
        // Nothing is written to watch: the large member is under way once the process has
        // spent a third of a second of processor time (starting and small.txt take far less).
        bool bBusy = false;
        // At most 4000 rounds of 5 ms, some 20 seconds, so a program that never gets busy fails
        // the test instead of hanging it. Processor time is used and not elapsed time, so a loaded
        // machine does not send the signal too early.
        for (int i = 0; i < 4000 && !bBusy && p.state() == QProcess::Running; ++i) {
            bBusy = CpuSeconds(lPid) >= 0.33;
            if (!bBusy)
                QThread::msleep(5);
        }
        ASSERT_TRUE(bBusy) << "the large member was never begun";
    } else {
        // small.txt has its name, and a file is still open: the large member is being written.
        bool bWriting = false;
        // At most 2000 rounds of 5 ms, about 10 seconds.
        for (int i = 0; i < 2000 && !bWriting && p.state() == QProcess::Running; ++i) {
            // Both parts are needed. An open file alone could be small.txt before it got its name,
            // and the name alone says nothing about the large member having been opened.
            bWriting = fs::exists(out / "small.txt") && WritesBelow(lPid, out, out / "small.txt");
            if (!bWriting)
                QThread::msleep(5);
        }
        ASSERT_TRUE(bWriting) << "the large member was never begun";
    }
    ASSERT_EQ(p.state(), QProcess::Running) << "ended before the signal: " << p.readAllStandardOutput().toStdString();
    // The signal that Ctrl+C sends. It is sent directly because QProcess::terminate() would send
    // SIGTERM instead.
    kill(static_cast<pid_t>(lPid), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    // The program has to catch the signal and exit by itself; had the signal ended it, QProcess
    // would report a crash. 130 is the shell's convention of 128 plus the signal number, and
    // SIGINT is 2.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    // Even an interrupted run has to end its output properly: a document cut off in the middle
    // would not parse, and the object would be empty.
    const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(json.value(QStringLiteral("status")).toInt(), 130);
    EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("interrupted"));
    const QJsonArray vMembers = json.value(QStringLiteral("archives")).toArray()[0].toObject().value(QStringLiteral("members")).toArray();
    // The member that was cut short is still listed, as "stopped" and not as "failed", so a script
    // can tell an interruption from damage.
    ASSERT_EQ(vMembers.size(), 2);
    EXPECT_EQ(vMembers[1].toObject().value(QStringLiteral("outcome")).toString(), QStringLiteral("stopped"));
    // The member in progress left nothing, not even a staging file.
    EXPECT_EQ(Tree(out), GetParam().bTest ? QStringList{} : QStringList{QStringLiteral("small.txt")});
}

INSTANTIATE_TEST_SUITE_P(Script, InterruptTest,
                         ::testing::Values(InterruptCase{"Extracting", false}, InterruptCase{"Testing", true}));

} // namespace
