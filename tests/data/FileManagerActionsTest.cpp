// The file managers' context-menu entries (a Dolphin service menu, Nemo actions): well formed,
// offered for the types the desktop entry claims, the same three actions in both, and each
// command doing what its name says when the file manager runs it with the built program.
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

namespace {

const QString kData = QStringLiteral(CORVEX_DATA_DIR);

// A desktop-style key file: [Group] headers, Key=Value and Key[locale]=Value lines, comments
// and blank lines. Anything else, a key outside a group, or a group or key given twice is an
// error: the file managers would skip the entry without a word.
struct KeyFile {
    std::map<QString, std::map<QString, QString>> groups;
    QStringList vErrors;

    QString Value(const QString& sGroup, const QString& sKey) const
    {
        const auto g = groups.find(sGroup);
        if (g == groups.end())
            return {};
        const auto v = g->second.find(sKey);
        return v == g->second.end() ? QString() : v->second;
    }
};

KeyFile ReadKeyFile(const QString& sPath)
{
    KeyFile k;
    QFile f(sPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        k.vErrors << QStringLiteral("cannot read");
        return k;
    }
    static const QRegularExpression group(QStringLiteral("^\\[([^\\[\\]]+)\\]$"));
    static const QRegularExpression entry(QStringLiteral("^([A-Za-z0-9-]+(\\[[A-Za-z_@.]+\\])?)=(.*)$"));
    QString sGroup;
    int iLine = 0;
    const QStringList vLines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& sLine : vLines) {
        ++iLine;
        if (sLine.isEmpty() || sLine.startsWith(QLatin1Char('#')))
            continue;
        if (const auto m = group.match(sLine); m.hasMatch()) {
            sGroup = m.captured(1);
            if (k.groups.count(sGroup))
                k.vErrors << QStringLiteral("line %1: group [%2] again").arg(iLine).arg(sGroup);
            k.groups[sGroup];
        } else if (const auto e = entry.match(sLine); e.hasMatch() && !sGroup.isEmpty()) {
            if (!k.groups[sGroup].emplace(e.captured(1), e.captured(3)).second)
                k.vErrors << QStringLiteral("line %1: key %2 again").arg(iLine).arg(e.captured(1));
        } else {
            k.vErrors << QStringLiteral("line %1: %2").arg(iLine).arg(sLine);
        }
    }
    return k;
}

QStringList TypeList(const QString& sValue)
{
    QStringList v = sValue.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    v.sort();
    return v;
}

QStringList ClaimedTypes()
{
    return TypeList(ReadKeyFile(kData + QStringLiteral("/org.corvex.Corvex.desktop"))
                        .Value(QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")));
}

const QString kServiceMenu = kData + QStringLiteral("/filemanager/corvex-actions.desktop");

// What running an action must leave in the archive's folder.
enum class Outcome { Tested, ExtractedBeside, ExtractedIntoNamedFolder };

struct ActionCase {
    const char* sName;          // its English menu text in Dolphin
    const char* sNemoName;      // in Nemo, which can name the archive (%e: its name without extension)
    const char* sNemoFile;      // under filemanager/
    const char* sNemoSelection; // what Nemo offers it for
    const char* sDolphinAction; // the service menu's action group
    Outcome eOutcome;
};
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.sNemoFile; }

const ActionCase kActions[] = {
    {"Test with Corvex", "Test with Corvex", "corvex-test.nemo_action", "notnone", "test", Outcome::Tested},
    {"Extract Here with Corvex", "Extract Here with Corvex", "corvex-extract-here.nemo_action", "notnone",
     "extractHere", Outcome::ExtractedBeside},
    // The menu names the folder of one archive, so Nemo offers it for one at a time.
    {"Extract to Folder with Corvex", "Extract to %e/ with Corvex", "corvex-extract-to-folder.nemo_action", "s",
     "extractToFolder", Outcome::ExtractedIntoNamedFolder},
};

// The file manager's expansion of an Exec line for one archive: %f/%F the file, %d/%P its
// folder, each quoted as the file manager quotes it (Nemo: as its Quote key says, Dolphin
// always). Field codes the file manager does not know stay, and fail the checks below.
QStringList Expand(QString sExec, const QMap<QString, QString>& vCodes, const QString& sQuote)
{
    for (auto it = vCodes.begin(); it != vCodes.end(); ++it)
        sExec.replace(it.key(), sQuote + it.value() + sQuote);
    return QProcess::splitCommand(sExec);
}

struct ProgramRun {
    int iExitCode = -1;
    QString sOutput;
};

ProgramRun RunProgram(const QStringList& vArguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(CORVEX_PROGRAM), vArguments);
    ProgramRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.sOutput = QStringLiteral("did not end");
        return r;
    }
    r.iExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.sOutput = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The options the command lines use, when this build's program has them all.
bool ProgramHasTheOptions()
{
    const QString sHelp = RunProgram({QStringLiteral("--help")}).sOutput;
    for (const char* sOption : {"--test", "--extract-here", "--extract-to"})
        if (!sHelp.contains(QLatin1String(sOption)))
            return false;
    return true;
}

TEST(FileManagerActionsTest, ServiceMenuIsWellFormedAndOffersEachActionOnce)
{
    const KeyFile k = ReadKeyFile(kServiceMenu);
    EXPECT_TRUE(k.vErrors.isEmpty()) << k.vErrors.join(QLatin1Char('\n')).toStdString();
    const QString sEntry = QStringLiteral("Desktop Entry");
    EXPECT_EQ(k.Value(sEntry, QStringLiteral("Type")), QStringLiteral("Service"));
    EXPECT_EQ(TypeList(k.Value(sEntry, QStringLiteral("MimeType"))), ClaimedTypes());

    // Every listed action has its group and every action group is listed.
    QStringList vListed = k.Value(sEntry, QStringLiteral("Actions")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList vGroups;
    for (const auto& [sGroup, vKeys] : k.groups)
        if (sGroup.startsWith(QStringLiteral("Desktop Action ")))
            vGroups << sGroup.mid(15);
    vListed.sort();
    vGroups.sort();
    EXPECT_EQ(vListed, vGroups);
    EXPECT_EQ(vGroups.size(), static_cast<qsizetype>(std::size(kActions)));
}

class FileManagerActionTest : public ::testing::TestWithParam<ActionCase>
{
};

TEST_P(FileManagerActionTest, BothFileManagersOfferItForTheClaimedTypes)
{
    const ActionCase& c = GetParam();
    const KeyFile nemo = ReadKeyFile(kData + QStringLiteral("/filemanager/") + QLatin1String(c.sNemoFile));
    EXPECT_TRUE(nemo.vErrors.isEmpty()) << nemo.vErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(nemo.groups.size(), 1u);
    const QString sNemo = QStringLiteral("Nemo Action");
    const KeyFile dolphin = ReadKeyFile(kServiceMenu);
    const QString sDolphin = QStringLiteral("Desktop Action ") + QLatin1String(c.sDolphinAction);

    EXPECT_EQ(nemo.Value(sNemo, QStringLiteral("Name")), QLatin1String(c.sNemoName));
    EXPECT_EQ(dolphin.Value(sDolphin, QStringLiteral("Name")), QLatin1String(c.sName));
    // Translated in both, naming the archive where the English text does.
    for (const QString& sGerman : {nemo.Value(sNemo, QStringLiteral("Name[de]")),
                                   dolphin.Value(sDolphin, QStringLiteral("Name[de]"))})
        EXPECT_FALSE(sGerman.isEmpty());
    EXPECT_EQ(nemo.Value(sNemo, QStringLiteral("Name[de]")).contains(QStringLiteral("%e")),
              QLatin1String(c.sNemoName).contains(QStringLiteral("%e")));
    if (QLatin1String(c.sNemoName) == QLatin1String(c.sName)) {
        EXPECT_EQ(nemo.Value(sNemo, QStringLiteral("Name[de]")), dolphin.Value(sDolphin, QStringLiteral("Name[de]")));
    }
    EXPECT_EQ(TypeList(nemo.Value(sNemo, QStringLiteral("Mimetypes"))), ClaimedTypes());
    EXPECT_EQ(nemo.Value(sNemo, QStringLiteral("Selection")), QLatin1String(c.sNemoSelection));
    // Paths with blanks reach the program as one argument each.
    EXPECT_EQ(nemo.Value(sNemo, QStringLiteral("Quote")), QStringLiteral("double"));
    EXPECT_EQ(nemo.Value(sNemo, QStringLiteral("Icon-Name")), QStringLiteral("org.corvex.Corvex"));
    EXPECT_EQ(dolphin.Value(sDolphin, QStringLiteral("Icon")), QStringLiteral("org.corvex.Corvex"));
    EXPECT_TRUE(nemo.Value(sNemo, QStringLiteral("Dependencies")).split(QLatin1Char(';')).contains(QStringLiteral("corvex")));

    for (const QString& sExec : {nemo.Value(sNemo, QStringLiteral("Exec")), dolphin.Value(sDolphin, QStringLiteral("Exec"))}) {
        const QStringList vWords = QProcess::splitCommand(sExec);
        ASSERT_FALSE(vWords.isEmpty());
        EXPECT_EQ(vWords.first(), QStringLiteral("corvex")) << sExec.toStdString();
        EXPECT_EQ(vWords.filter(QRegularExpression(QStringLiteral("^%[fF]$"))).size(), 1) << sExec.toStdString();
    }
}

TEST_P(FileManagerActionTest, CommandDoesWhatItsNameSays)
{
    if (!ProgramHasTheOptions())
        GTEST_SKIP() << "this build's program has no --test, --extract-here and --extract-to";
    const ActionCase& c = GetParam();

    const QString sNemoExec = ReadKeyFile(kData + QStringLiteral("/filemanager/") + QLatin1String(c.sNemoFile))
                                  .Value(QStringLiteral("Nemo Action"), QStringLiteral("Exec"));
    const QString sDolphinExec = ReadKeyFile(kServiceMenu)
                                     .Value(QStringLiteral("Desktop Action ") + QLatin1String(c.sDolphinAction),
                                            QStringLiteral("Exec"));
    struct Way {
        const char* sManager;
        QString sExec;
        QString sPathCode; // the file manager's code for the archive's folder
        QString sFileCodes[2];
    } const vWays[] = {
        {"Nemo", sNemoExec, QStringLiteral("%P"), {QStringLiteral("%F"), QStringLiteral("%f")}},
        {"Dolphin", sDolphinExec, QStringLiteral("%d"), {QStringLiteral("%F"), QStringLiteral("%f")}},
    };
    for (const Way& way : vWays) {
        SCOPED_TRACE(way.sManager);
        testzip::ScratchDir scratch("actions");
        // A blank in the folder's name: the quoting must hold the path together.
        const QString sFolder = QString::fromStdString((scratch / "two words").string());
        ASSERT_TRUE(QDir().mkpath(sFolder));
        testzip::Archive zip;
        zip.Add(testzip::File("a.txt", "first"));
        zip.Add(testzip::File("docs/b.txt", "second"));
        const QString sArchive = sFolder + QStringLiteral("/parcel.zip");
        zip.WriteTo(sArchive.toStdString());

        QMap<QString, QString> vCodes{{way.sPathCode, sFolder}};
        for (const QString& sCode : way.sFileCodes)
            vCodes.insert(sCode, sArchive);
        QStringList vArguments = Expand(way.sExec, vCodes, QStringLiteral("\""));
        ASSERT_FALSE(vArguments.isEmpty());
        vArguments.removeFirst();
        for (const QString& sArgument : vArguments)
            EXPECT_FALSE(sArgument.contains(QLatin1Char('%'))) << "field code left: " << sArgument.toStdString();

        const ProgramRun r = RunProgram(vArguments);
        EXPECT_EQ(r.iExitCode, 0) << vArguments.join(QLatin1Char(' ')).toStdString() << "\n" << r.sOutput.toStdString();

        QStringList vLeft = QDir(sFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        vLeft.sort();
        switch (c.eOutcome) {
        case Outcome::Tested:
            EXPECT_EQ(vLeft, QStringList{QStringLiteral("parcel.zip")});
            break;
        case Outcome::ExtractedBeside:
            EXPECT_EQ(vLeft, QStringList({QStringLiteral("a.txt"), QStringLiteral("docs"), QStringLiteral("parcel.zip")}));
            EXPECT_TRUE(QFileInfo::exists(sFolder + QStringLiteral("/docs/b.txt")));
            break;
        case Outcome::ExtractedIntoNamedFolder:
            EXPECT_EQ(vLeft, QStringList({QStringLiteral("parcel"), QStringLiteral("parcel.zip")}));
            EXPECT_TRUE(QFileInfo::exists(sFolder + QStringLiteral("/parcel/a.txt")));
            EXPECT_TRUE(QFileInfo::exists(sFolder + QStringLiteral("/parcel/docs/b.txt")));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, FileManagerActionTest, ::testing::ValuesIn(kActions));

} // namespace
