#include "app/CommandLine.h"

#include "common/CorvexError.h"
#include "common/OleDate.h"
#include "archive/cUnzip.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Exit codes as other command-line programs use them: 2 is a usage error.
constexpr int kExitEngineMissing = 1;
constexpr int kExitUsage = 2;

} // namespace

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
        sText += QCoreApplication::translate("CommandLine", "Unzip engine %1.%2.%3")
                     .arg(lMajor)
                     .arg(lMinor)
                     .arg(lRevision);
        if (!sExtraInfo.trimmed().isEmpty())
            sText += QLatin1Char(' ') + sExtraInfo.trimmed();
        bEngineFound = true;
    } catch (const CorvexError& e) {
        sText += QCoreApplication::translate("CommandLine", "Unzip engine not available: %1").arg(e.Description());
        bEngineFound = false;
    }
    return sText + QLatin1Char('\n');
}

CommandLine ParseCommandLine(const QStringList& vArguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Lists, tests and extracts the members of ZIP archives."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("ARCHIVE"),
                                 QCoreApplication::translate("CommandLine", "The ZIP archive to open."),
                                 QStringLiteral("[ARCHIVE]"));

    CommandLine result;
    const auto usageError = [&](const QString& sWhat) {
        result.bStartWindow = false;
        result.iExitCode = kExitUsage;
        result.bUsageError = true;
        result.sError = sWhat + QLatin1Char('\n') + parser.helpText();
        return result;
    };
    if (!parser.parse(vArguments)) {
        result.bUnknownOption = !parser.unknownOptionNames().isEmpty();
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        result.bStartWindow = false;
        result.sOutput = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        bool bEngineFound = false;
        result.bStartWindow = false;
        result.sOutput = VersionText(bEngineFound);
        result.iExitCode = bEngineFound ? 0 : kExitEngineMissing;
        return result;
    }
    const QStringList vArchives = parser.positionalArguments();
    if (vArchives.size() > 1)
        return usageError(QCoreApplication::translate("CommandLine", "Only one archive can be opened at a time."));
    // Relative to where the program was started, as a file manager or shell means it; the
    // recent list keeps the full path like the Open dialog gives it.
    if (!vArchives.isEmpty())
        result.sArchive = QFileInfo(vArchives.first()).absoluteFilePath();
    return result;
}
