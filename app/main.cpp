#include "app/AppResources.h"
#include "app/CommandLine.h"
#include "app/Translations.h"
#include "app/frmUnzip.h"
#include "cli/ExitStatus.h"
#include "cli/ScriptOutput.h"
#include "cli/ScriptRun.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_aSignalPipe[2] = {-1, -1};

void OnTerminate(int)
{
    const char c = 1;
    // Nothing else is safe in a signal handler; the event loop does the closing.
    [[maybe_unused]] const ssize_t n = write(g_aSignalPipe[0], &c, 1);
}

// SIGTERM and SIGINT (a session ending, kill, Ctrl+C in a terminal) close the window the
// normal way, so the recent lists and options are saved as when the user closes it.
void CloseOnTermination(QWidget& wWindow)
{
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_aSignalPipe) != 0)
        return;
    auto* pNotifier = new QSocketNotifier(g_aSignalPipe[1], QSocketNotifier::Read, &wWindow);
    QObject::connect(pNotifier, &QSocketNotifier::activated, &wWindow, [&wWindow] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = read(g_aSignalPipe[1], &c, 1);
        wWindow.close();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The names the window system, the desktop and the command line show; then the translation.
void SetUpApplication(QCoreApplication& app)
{
    // Windows without a caption of their own (message boxes) are titled with the application's
    // name by the window system. No display name is set: Qt would append it to every title,
    // "Unzip Tester" included.
    QCoreApplication::setApplicationName(QStringLiteral("Corvex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVEX_VERSION));
    InstallTranslations(app);
}

// Help and version fail when they cannot be written (a full disk, a closed pipe): a script
// that reads them must not take an empty answer for one.
int Leave(const CommandLine& cLine)
{
    int iExitCode = cLine.iExitCode;
    if (!WriteText(stdout, cLine.sOutput)) {
        const int iError = errno;
        WriteText(stderr, QStringLiteral("corvex: %1: %2\n")
                              .arg(QCoreApplication::translate("CommandLine", "cannot write the output"),
                                   QString::fromLocal8Bit(std::strerror(iError))));
        iExitCode = ExitStatus::Worse(iExitCode, ExitStatus::kWriteFailed);
    }
    WriteText(stderr, cLine.sError);
    return iExitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything but the window needs no display: it is answered before the window system
    // is contacted. The toolkit's own options (-platform, -display, ...) are left to
    // QApplication.
    QString sArchive;
    QString sNameEncoding;
    {
        QCoreApplication core(argc, argv);
        SetUpApplication(core);
        const CommandLine cLine = ParseCommandLine(QCoreApplication::arguments());
        if (cLine.tScript.eMode != ScriptRequest::Mode::None)
            return RunScript(cLine.tScript);
        if (!cLine.bStartWindow)
            return Leave(cLine);
        sArchive = cLine.sArchive;
        sNameEncoding = cLine.sNameEncoding;
    }

    QApplication app(argc, argv);
    SetUpApplication(app);
    // Lets the desktop match the windows with the desktop entry (and its icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvex.Corvex"));
    QApplication::setWindowIcon(AppIcon());

    frmUnzip w;
    if (!sNameEncoding.isEmpty())
        w.ArchiveObject().SetNameEncoding(sNameEncoding);
    w.show();
    CloseOnTermination(w);
    // From the event loop, once the window is up, so a message box has its owner on screen.
    if (!sArchive.isEmpty())
        QTimer::singleShot(0, &w, [&w, sArchive] { w.OpenArchiveFromPath(sArchive); });
    return app.exec();
}
