#include "app/CommandLine.h"

#include "app/NameEncodings.h"
#include "cli/ExitStatus.h"
#include "common/CorvexError.h"
#include "common/OleDate.h"
#include "common/VisibleText.h"
#include "archive/cUnzip.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The texts of this file, for the translation.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

constexpr int kExitEngineMissing = 1;

// The options QGuiApplication, QApplication and the xcb platform take off the command line,
// and whether a value follows. Both "-name" and "--name" are theirs; "-style=x" too.
struct ToolkitOption {
    const char* sName;
    bool bValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowtitle", true}, {"title", true},
    {"qwindowicon", true}, {"icon", true}, {"session", true}, {"display", true}, {"name", true},
    {"visual", true}, {"style", true}, {"stylesheet", true}, {"qmljsdebugger", true},
    {"reverse", false}, {"widgetcount", false}, {"testability", false}, {"nograb", false},
    {"dograb", false}, {"sync", false},
};

QStringList WithoutToolkitOptions(const QStringList& vArguments)
{
    QStringList vOwn;
    for (qsizetype i = 0; i < vArguments.size(); ++i) {
        const QString& s = vArguments[i];
        if (i == 0 || !s.startsWith(QLatin1Char('-')) || s == QLatin1String("-")) {
            vOwn << s;
            continue;
        }
        if (s == QLatin1String("--")) {
            vOwn << vArguments.mid(i);
            break;
        }
        QString sName = s.mid(s.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype iEquals = sName.indexOf(QLatin1Char('='));
        const bool bInlineValue = iEquals >= 0;
        if (bInlineValue)
            sName.truncate(iEquals);
        const ToolkitOption* pFound = nullptr;
        for (const ToolkitOption& o : kToolkitOptions)
            if (sName == QLatin1String(o.sName))
                pFound = &o;
        if (!pFound || (bInlineValue && !pFound->bValue)) {
            vOwn << s;
            continue;
        }
        if (pFound->bValue && !bInlineValue)
            ++i;
    }
    return vOwn;
}

QString ExitStatusHelp()
{
    return Texts::tr("Exit status (without the window):\n"
              "  0    all good\n"
              "  1    warnings only: some members were skipped (an unsafe name, an unknown\n"
              "       method)\n"
              "  2    damaged members or a damaged archive; also a usage error\n"
              "  3    an archive cannot be opened (missing, unreadable, not a ZIP archive)\n"
              "  4    a wrong password, or none was given\n"
              "  8    a file or the output could not be written (a full disk)\n"
              "  130  interrupted (Ctrl+C); the member in progress leaves nothing behind\n");
}

// The refusal of an encoding the engine cannot read names in, with the names it can.
QString UnknownEncodingText(const QString& sName)
{
    QStringList vNames;
    for (const NameEncodingChoice& c : NameEncodingChoices())
        if (!c.sEngineName.isEmpty())
            vNames << c.sEngineName;
    return Texts::tr("--name-encoding %1: no such encoding, or one that cannot hold names (it must keep ASCII as it "
                     "is). Give auto (detected) or an encoding such as %2; \"iconv --list\" names the others.")
        .arg(TerminalText(sName), vNames.join(QStringLiteral(", ")));
}

} // namespace

QString LocalPathOf(const QString& sArgument, QString& sError)
{
    sError.clear();
    // "name:rest" is a file name like any other; only "scheme://..." and "file:" are URLs.
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const bool bFileUrl = sArgument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    if (!bFileUrl && !url.match(sArgument).hasMatch())
        return QFileInfo(sArgument).absoluteFilePath();
    const QUrl u(sArgument, QUrl::StrictMode);
    if (!u.isValid()) {
        sError = Texts::tr("%1: not a valid address; only local files can be opened.").arg(sArgument);
        return {};
    }
    if (u.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
        sError = Texts::tr("%1: only local files can be opened, not %2 addresses.").arg(sArgument, u.scheme());
        return {};
    }
    if (!u.host().isEmpty() && u.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        sError = Texts::tr("%1: the file is on another machine (%2); only local files can be opened.")
                     .arg(sArgument, u.host());
        return {};
    }
    if (u.path().isEmpty() || !u.path().startsWith(QLatin1Char('/'))) {
        sError = Texts::tr("%1: the address names no file.").arg(sArgument);
        return {};
    }
    return QFileInfo(u.path()).absoluteFilePath();
}

QString VersionText(bool& bEngineFound)
{
    QString sText = QStringLiteral("Corvex %1\n").arg(QStringLiteral(CORVEX_VERSION));
    try {
        int32_t lMajor = 0;
        int32_t lMinor = 0;
        int32_t lRevision = 0;
        OleDate dDate = 0;
        QString sExtraInfo;
        cUnzip().GetVersion(lMajor, lMinor, lRevision, dDate, sExtraInfo);
        sText += Texts::tr("Unzip engine %1.%2.%3").arg(lMajor).arg(lMinor).arg(lRevision);
        if (!sExtraInfo.trimmed().isEmpty())
            sText += QLatin1Char(' ') + sExtraInfo.trimmed();
        bEngineFound = true;
    } catch (const CorvexError& e) {
        sText += Texts::tr("Unzip engine not available: %1").arg(e.Description());
        bEngineFound = false;
    }
    return sText + QLatin1Char('\n');
}

CommandLine ParseCommandLine(const QStringList& vArguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Texts::tr("Lists, tests and extracts the members of ZIP archives.") + QLatin1Char('\n') +
        Texts::tr("Without options it opens the window, with ARCHIVE listed. --test, --list,\n"
                  "--extract-to and --extract-here work without the window and without a display."));
    // Not addHelpOption(): its --help-all would list the toolkit's options as ours.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  Texts::tr("Show this help and leave."));
    parser.addOption(help);
    // Not addVersionOption(): its description is the toolkit's, in another voice than ours.
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     Texts::tr("Show the program's and the engine's versions and leave."));
    parser.addOption(version);
    const QCommandLineOption test(QStringLiteral("test"),
                                  Texts::tr("Test each archive: a line per damaged member and one per archive."));
    const QCommandLineOption list(QStringLiteral("list"), Texts::tr("List the members of each archive."));
    const QCommandLineOption extractTo(
        QStringLiteral("extract-to"),
        Texts::tr("Extract each archive into DIR (made when missing), keeping the members' folders."),
        QStringLiteral("DIR"));
    const QCommandLineOption extractHere(
        QStringLiteral("extract-here"),
        Texts::tr("Extract each archive beside it, into a new folder named after it; an archive that holds one "
                  "top folder only is extracted as it is."));
    const QCommandLineOption flat(QStringLiteral("flat"),
                                  Texts::tr("Extract every member straight into the folder, without its folders."));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"), Texts::tr("Replace existing files (kept otherwise)."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        Texts::tr("Print one JSON document: every member with its outcome and reason, and the totals."));
    const QCommandLineOption nameEncoding(
        QStringLiteral("name-encoding"),
        Texts::tr("Read names that are not marked as UTF-8 in this encoding (e.g. CP437, CP932, GBK, CP866); "
                  "detected when not given."),
        QStringLiteral("NAME"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        Texts::tr("Read the password from the first line of FILE (asked on the terminal otherwise)."),
        QStringLiteral("FILE"));
    const QCommandLineOption notify(
        QStringLiteral("notify"),
        Texts::tr("When the run ends, a desktop notification says how each archive ended (for runs whose "
                  "output nobody sees, such as a file manager's)."));
    parser.addOptions({test, list, extractTo, extractHere, flat, overwrite, json, nameEncoding, passwordFile, notify});
    parser.addPositionalArgument(QStringLiteral("ARCHIVE"),
                                 Texts::tr("The ZIP archive to open; several with --test, --list or --extract-*."),
                                 QStringLiteral("[ARCHIVE...]"));

    CommandLine result;
    const auto usageError = [&](const QString& sWhat) {
        result.bStartWindow = false;
        result.iExitCode = ExitStatus::kUsage;
        result.bUsageError = true;
        result.sError = sWhat + QLatin1Char('\n') + parser.helpText();
        result.tScript = ScriptRequest();
        return result;
    };
    if (!parser.parse(WithoutToolkitOptions(vArguments)))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        result.bStartWindow = false;
        result.sOutput = parser.helpText() + QLatin1Char('\n') + ExitStatusHelp();
        return result;
    }
    if (parser.isSet(version)) {
        bool bEngineFound = false;
        result.bStartWindow = false;
        result.sOutput = VersionText(bEngineFound);
        result.iExitCode = bEngineFound ? 0 : kExitEngineMissing;
        return result;
    }

    // One mode at most; a value option given twice takes its last value.
    ScriptRequest& r = result.tScript;
    QStringList vModes;
    const std::pair<const QCommandLineOption*, ScriptRequest::Mode> aModes[] = {
        {&test, ScriptRequest::Mode::Test},
        {&list, ScriptRequest::Mode::List},
        {&extractTo, ScriptRequest::Mode::ExtractTo},
        {&extractHere, ScriptRequest::Mode::ExtractHere},
    };
    for (const auto& [pOption, eMode] : aModes)
        if (parser.isSet(*pOption)) {
            vModes << QStringLiteral("--") + pOption->names().first();
            r.eMode = eMode;
        }
    if (vModes.size() > 1)
        return usageError(Texts::tr("%1 cannot be combined; give one of them.").arg(vModes.join(QStringLiteral(", "))));
    const QString sMode = vModes.isEmpty() ? QString() : vModes.first();
    const bool bExtract = r.eMode == ScriptRequest::Mode::ExtractTo || r.eMode == ScriptRequest::Mode::ExtractHere;

    // Options that mean nothing without their mode would be ignored silently otherwise.
    const std::pair<const QCommandLineOption*, bool> aNeedsMode[] = {
        {&json, r.eMode != ScriptRequest::Mode::None},
        {&passwordFile, r.eMode != ScriptRequest::Mode::None},
        {&flat, bExtract},
        {&overwrite, bExtract},
    };
    for (const auto& [pOption, bFits] : aNeedsMode)
        if (parser.isSet(*pOption) && !bFits)
            return usageError(bExtract || r.eMode == ScriptRequest::Mode::None
                                  ? Texts::tr("--%1 goes with --test, --list, --extract-to or --extract-here.")
                                        .arg(pOption->names().first())
                                  : Texts::tr("--%1 goes with --extract-to or --extract-here, not with %2.")
                                        .arg(pOption->names().first(), sMode));

    QString sUrlError;
    QStringList vArchives;
    for (const QString& s : parser.positionalArguments()) {
        const QString sPath = LocalPathOf(s, sUrlError);
        if (sPath.isEmpty())
            return usageError(sUrlError);
        vArchives << sPath;
    }

    QString sNameEncoding = parser.value(nameEncoding).trimmed();
    if (sNameEncoding.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        sNameEncoding.clear();
    else if (parser.isSet(nameEncoding) && sNameEncoding.isEmpty())
        return usageError(Texts::tr("--name-encoding needs an encoding name."));
    else if (!sNameEncoding.isEmpty() && !NameEncodingUsable(sNameEncoding))
        return usageError(UnknownEncodingText(sNameEncoding));

    if (r.eMode == ScriptRequest::Mode::None) {
        result.sNameEncoding = sNameEncoding;
        if (vArchives.size() > 1)
            return usageError(Texts::tr("Only one archive can be opened at a time."));
        // Relative to where the program was started, as a file manager or shell means it; the
        // recent list keeps the full path like the Open dialog gives it.
        if (!vArchives.isEmpty())
            result.sArchive = vArchives.first();
        return result;
    }

    if (vArchives.isEmpty())
        return usageError(Texts::tr("%1 needs an archive.").arg(sMode));
    r.vArchives = vArchives;
    if (r.eMode == ScriptRequest::Mode::ExtractTo) {
        const QString sFolder = parser.value(extractTo);
        if (sFolder.trimmed().isEmpty())
            return usageError(Texts::tr("--extract-to needs a folder."));
        r.sFolder = LocalPathOf(sFolder, sUrlError);
        if (r.sFolder.isEmpty())
            return usageError(sUrlError);
    }
    if (parser.isSet(passwordFile)) {
        if (parser.value(passwordFile).isEmpty())
            return usageError(Texts::tr("--password-file needs a file."));
        r.sPasswordFile = LocalPathOf(parser.value(passwordFile), sUrlError);
        if (r.sPasswordFile.isEmpty())
            return usageError(sUrlError);
    }
    r.sNameEncoding = sNameEncoding;
    r.bJson = parser.isSet(json);
    r.bFlat = parser.isSet(flat);
    r.bOverwrite = parser.isSet(overwrite);
    r.bNotify = parser.isSet(notify);
    result.bStartWindow = false;
    return result;
}
