#include "app/AppResources.h"
#include "app/CommandLine.h"
#include "app/Translations.h"
#include "app/frmUnzip.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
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

int Leave(const CommandLine& cLine)
{
    std::fputs(cLine.sOutput.toLocal8Bit().constData(), stdout);
    std::fputs(cLine.sError.toLocal8Bit().constData(), stderr);
    return cLine.iExitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Help, version and usage errors need no display: they are answered before the window
    // system is contacted. An unknown option waits for the full application, which takes its
    // own options (-platform, -display, ...) off the command line first.
    {
        QCoreApplication core(argc, argv);
        SetUpApplication(core);
        const CommandLine cLine = ParseCommandLine(QCoreApplication::arguments());
        if (!cLine.bStartWindow && !cLine.bUnknownOption)
            return Leave(cLine);
    }

    QApplication app(argc, argv);
    SetUpApplication(app);
    // Lets the desktop match the windows with the desktop entry (and its icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvex.Corvex"));
    QApplication::setWindowIcon(AppIcon());
    const CommandLine cLine = ParseCommandLine(QApplication::arguments());
    if (!cLine.bStartWindow)
        return Leave(cLine);

    frmUnzip w;
    w.show();
    CloseOnTermination(w);
    // From the event loop, once the window is up, so a message box has its owner on screen.
    if (!cLine.sArchive.isEmpty())
        QTimer::singleShot(0, &w, [&w, sArchive = cLine.sArchive] { w.OpenArchiveFromPath(sArchive); });
    return app.exec();
}
