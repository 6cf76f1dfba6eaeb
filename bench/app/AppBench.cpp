// app_bench [archive]
//
// The main window (offscreen) at work, against the engine alone and bsdtar in the same run:
//   open     the 100,000-member archive through the Open command (file dialog answered by a
//            timer) to the last list item painted, against `bsdtar -tvf`; the longest gap
//            between two paints of the window from the dialog's answer on;
//   extract  the same 100,000 small members through the window (Extract after its dialog,
//            folder names kept, every line printed) against the engine alone through its C
//            interface (bench/engine's run: folder names kept, only problems and the closing
//            line printed), and against the engine alone printing every line as the window
//            asks it to; while the window extracts,
//            the longest gap between two paints (a timer asks for one every 25 ms) and the
//            time from a resize to the list being painted at its new size;
//   stop     Stop pressed during that extraction, to the end of the call;
//   stopbig  Stop pressed 500 ms into the extraction of one 1 GiB deflated member
//            (big-file.zip beside the archive), to the end of the call, and nothing of the
//            member left behind;
//   select   two selections of those members extracted through the window, all but one (an
//            exclude list) and half of them scattered (49 include lists), each checked to
//            give exactly the selected files;
//   million  a 1,000,000-member archive (ten times the first) opened to the last row,
//            against `bsdtar -tvf`;
//   memory   the peak resident memory (VmHWM) of a fresh process listing through the
//            window, against one listing through the engine's C interface alone, at 100,000
//            and 1,000,000 members.
// Each time is the best of N runs (CORVEX_BENCH_RUNS, default 3); gaps are the worst run's.
// CORVEX_APP_BENCH_PARTS picks parts (e.g. "extract,stop"; default: all). Extractions go
// below $CORVEX_BENCH_OUT (default: the data folder); engine and window take turns in going
// first, each into a fresh folder after the disk has caught up with the last one's deletion.
//
// The archive defaults to list-members.zip of the engine benchmarks' data folder
// ($CORVEX_BENCH_DATA, else ${XDG_CACHE_HOME:-~/.cache}/corvex-bench/full), made when missing;
// the million-member archive is made once beside it. Settings go to a private registry
// folder, never the user's.
#include "app/ZipListModel.h"
#include "app/frmUnzip.h"
#include "bench/app/ListArchive.h"
#include "bench/engine/BenchData.h"
#include "bench/engine/EngineRun.h"
#include "archive/cUnzip.h"
#include "platform/unzipengine/crvxzip10.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string_view>
#include <vector>

namespace {

const char* Verdict(bool bMet) { return bMet ? "met" : "MISSED"; }

double Seconds(qint64 lNs) { return static_cast<double>(lNs) / 1e9; }

// Records when any widget of one window paints, and when the list is painted at a new size.
class PaintClock : public QObject
{
public:
    PaintClock(QWidget& window, const QElapsedTimer& clock) : m_window(window), m_clock(clock) {}
    std::vector<qint64> vPaintsNs;
    QSize sizeAwaited;
    qint64 lSizePaintedNs = -1;

    qint64 LongestGap(qint64 lFromNs, qint64 lToNs) const
    {
        qint64 lPrevious = lFromNs;
        qint64 lGap = 0;
        for (qint64 t : vPaintsNs)
            if (t > lFromNs && t <= lToNs) {
                lGap = std::max(lGap, t - lPrevious);
                lPrevious = t;
            }
        return std::max(lGap, lToNs - lPrevious);
    }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(pObject); w && w->window() == &m_window) {
                vPaintsNs.push_back(m_clock.nsecsElapsed());
                if (lSizePaintedNs < 0 && sizeAwaited.isValid() && m_window.size() == sizeAwaited
                    && w == static_cast<frmUnzip&>(m_window).lvwZip->viewport())
                    lSizePaintedNs = vPaintsNs.back();
            }
        return false;
    }

private:
    QWidget& m_window;
    const QElapsedTimer& m_clock;
};

double BsdtarSeconds(const QString& sArchive)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), sArchive});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return Seconds(t.nsecsElapsed());
}

// An error box (no engine library, an unreadable archive) would wait for a click for ever:
// it is printed and closed, so the run ends with a failure instead.
class ErrorBoxCloser
{
public:
    ErrorBoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::fprintf(stderr, "app_bench: %s\n", qPrintable(pBox->text()));
                pBox->reject();
            }
        });
        m_timer.start(100);
    }

private:
    QTimer m_timer;
};

struct OpenRun {
    double dFromCommand = 0; // Open command to the last item shown, dialog included
    double dFromAnswer = 0;  // the dialog's answer to the last item shown
    double dLongestGap = 0;  // between paints, from the answer on
    int lItems = 0;
    bool bLastShown = false;
};

// The window's engine calls run on their own: a command returns once its call has started.
void WaitForCall(const frmUnzip& w)
{
    while (w.Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

OpenRun OpenInWindow(frmUnzip& w, const QString& sArchive)
{
    QElapsedTimer clock;
    clock.start();
    PaintClock paints(w, clock);
    qApp->installEventFilter(&paints);
    qint64 lAnswerNs = -1;
    std::function<void()> answer = [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* pEdit = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!pEdit) {
            QTimer::singleShot(5, answer);
            return;
        }
        pEdit->setText(sArchive);
        lAnswerNs = clock.nsecsElapsed();
        QTest::keyClick(pEdit, Qt::Key_Return);
    };
    QTimer::singleShot(0, answer);
    {
        ErrorBoxCloser closer;
        w.cmdOpen_Click();
        WaitForCall(w);
    }
    const int lLast = w.ListModel().Count() - 1;
    w.lvwZip->scrollToBottom();
    w.lvwZip->viewport()->repaint();
    const qint64 lEndNs = clock.nsecsElapsed();
    qApp->removeEventFilter(&paints);

    OpenRun r;
    r.lItems = lLast + 1;
    r.bLastShown = lLast >= 0 && w.lvwZip->viewport()->rect().intersects(
                                     w.lvwZip->visualRect(w.ListModel().index(lLast, 0)));
    r.dFromCommand = Seconds(lEndNs);
    r.dFromAnswer = Seconds(lEndNs - lAnswerNs);
    r.dLongestGap = Seconds(paints.LongestGap(lAnswerNs, lEndNs));
    return r;
}

// Best of lRuns openings; false when the list did not show its last item.
bool BestOpen(frmUnzip& w, const QString& sArchive, int lRuns, OpenRun& best, double& dWorstGap)
{
    best.dFromAnswer = std::numeric_limits<double>::max();
    dWorstGap = 0;
    for (int i = 0; i < lRuns; ++i) {
        const OpenRun r = OpenInWindow(w, sArchive);
        if (!r.bLastShown || r.lItems <= 0) {
            std::fprintf(stderr, "app_bench: the list did not show its last item (%d items)\n", r.lItems);
            return false;
        }
        dWorstGap = std::max(dWorstGap, r.dLongestGap);
        if (r.dFromAnswer < best.dFromAnswer)
            best = r;
    }
    return true;
}

struct ExtractRun {
    double dSeconds = 0;
    double dLongestGap = 0;
    double dResizeToPaint = -1; // from the resize to the list painted at the new size
    double dStopToEnd = -1;     // from Stop to the end of the call
    int32_t lResult = -1;
};

// Extracts every entry through the window into a fresh folder. With lStopAfterMs, Stop is
// pressed that long after the start; otherwise the window is resized after lResizeAfterMs.
// A fresh empty folder, with the deletion of the last one written out first.
void FreshFolder(const QString& sFolder)
{
    // QDir("") is the current folder: an empty name must never reach the removal.
    if (sFolder.isEmpty() || !QFileInfo(sFolder).isAbsolute()) {
        std::fprintf(stderr, "app_bench: no output folder to empty\n");
        std::exit(1);
    }
    QDir(sFolder).removeRecursively();
    QDir().mkpath(sFolder);
    ::sync();
}

ExtractRun ExtractInWindow(frmUnzip& w, const QString& sFolder, int lResizeAfterMs, int lStopAfterMs)
{
    FreshFolder(sFolder);
    // As the engine alone extracts: the members' folders kept (1,000 folders of 100 files,
    // not 100,000 files in one folder). The window still has every member's line printed.
    w.ArchiveObject().SetUseFolderNames(true);
    w.lvwZip->clearSelection();
    for (int32_t i = 1; i <= w.ArchiveObject().FileCount(); ++i)
        w.ArchiveObject().SetFileSelected(i, true);

    QElapsedTimer clock;
    clock.start();
    PaintClock paints(w, clock);
    qApp->installEventFilter(&paints);
    // Something to paint all the time, as a user moving the mouse over the window gives;
    // often enough to see a gap of 100 ms, not so often that painting competes with the
    // extraction it measures.
    QTimer asker;
    QObject::connect(&asker, &QTimer::timeout, &w, [&w] { w.update(); });
    asker.start(25);
    qint64 lResizeNs = -1;
    qint64 lStopNs = -1;
    const QSize normal = w.size();
    if (lStopAfterMs > 0) {
        QTimer::singleShot(lStopAfterMs, &w, [&] {
            lStopNs = clock.nsecsElapsed();
            w.cmdStop->click();
        });
    } else {
        QTimer::singleShot(lResizeAfterMs, &w, [&] {
            paints.sizeAwaited = normal + QSize(40, 30);
            lResizeNs = clock.nsecsElapsed();
            w.resize(paints.sizeAwaited);
        });
    }
    {
        ErrorBoxCloser closer;
        w.ExtractTo(sFolder);
        WaitForCall(w);
    }
    const qint64 lEndNs = clock.nsecsElapsed();
    asker.stop();
    qApp->removeEventFilter(&paints);
    w.resize(normal);

    ExtractRun r;
    r.dSeconds = Seconds(lEndNs);
    r.dLongestGap = Seconds(paints.LongestGap(0, lEndNs));
    if (lResizeNs >= 0 && paints.lSizePaintedNs >= 0)
        r.dResizeToPaint = Seconds(paints.lSizePaintedNs - lResizeNs);
    if (lStopNs >= 0)
        r.dStopToEnd = Seconds(lEndNs - lStopNs);
    r.lResult = w.ArchiveObject().LastResult();
    return r;
}

struct SelectionRun {
    double dSeconds = 0;
    int32_t lCalls = 0;
    bool bExact = false;
};

// Extracts the entries fnSelected picks (index from 1) and checks the folder holds exactly them.
SelectionRun ExtractSelection(frmUnzip& w, const QString& sFolder, const std::function<bool(int32_t)>& fnSelected)
{
    FreshFolder(sFolder);
    cUnzip& c = w.ArchiveObject();
    c.SetUseFolderNames(true);
    std::set<QString> vWanted;
    for (int32_t i = 1; i <= c.FileCount(); ++i) {
        c.SetFileSelected(i, fnSelected(i));
        if (!fnSelected(i))
            continue;
        QString sFolderPart = c.FileDirectory(i);
        sFolderPart.replace(QLatin1Char('\\'), QLatin1Char('/'));
        vWanted.insert(sFolderPart.isEmpty() ? c.Filename(i) : sFolderPart + QLatin1Char('/') + c.Filename(i));
    }
    QElapsedTimer clock;
    clock.start();
    {
        ErrorBoxCloser closer;
        w.ExtractTo(sFolder);
        WaitForCall(w);
    }
    SelectionRun r;
    r.dSeconds = Seconds(clock.nsecsElapsed());
    r.lCalls = c.LastCallCount();
    std::set<QString> vFiles;
    QDirIterator it(sFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        vFiles.insert(QDir(sFolder).relativeFilePath(it.next()));
    r.bExact = c.LastResult() == EngineOk && vFiles == vWanted;
    return r;
}

double EngineExtractSeconds(const QString& sArchive, const QString& sFolder)
{
    FreshFolder(sFolder);
    enginebench::Run run;
    run.mode = enginebench::Mode::Extract;
    run.archive = QFile::encodeName(sArchive).toStdString();
    run.folder = QFile::encodeName(sFolder).toStdString();
    QElapsedTimer t;
    t.start();
    const enginebench::RunResult r = enginebench::RunEngine(run);
    const double d = Seconds(t.nsecsElapsed());
    return r.result == 0 ? d : -1;
}

// The engine alone as the window asks it: folder names kept, every line printed, to
// callbacks that drop them.
double EngineEveryLineSeconds(const QString& sArchive, const QString& sFolder)
{
    FreshFolder(sFolder);
    QByteArray sZip = QFile::encodeName(sArchive);
    QByteArray sOut = QFile::encodeName(sFolder);
    UnzipOptions tOptions{};
    tOptions.UseFolderNames = 1;
    tOptions.OverwriteExisting = 1;
    tOptions.ZipFileName = sZip.data();
    tOptions.ExtractFolder = sOut.data();
    EngineCallbacks tCallbacks{};
    tCallbacks.PrintCallback = [](const char*, uint32_t) -> int32_t { return 0; };
    tCallbacks.ReplaceCallback = [](const char*) -> int32_t { return OverwriteNo; };
    tCallbacks.PasswordCallback = [](char*, int32_t, const char*, const char*) -> int32_t { return 1; };
    tCallbacks.ServiceCallback = [](const char*, uint64_t) -> int32_t { return 0; };
    tCallbacks.DirectoryEntryCallback = [](uint64_t, uint64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                           int32_t, const char*, const char*, uint32_t, int32_t) {};
    QElapsedTimer t;
    t.start();
    const int32_t lResult = Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &tOptions, &tCallbacks);
    const double d = Seconds(t.nsecsElapsed());
    return lResult == 0 ? d : -1;
}

// The peak resident memory of this process image. Not getrusage's ru_maxrss: Linux carries
// that over from the parent through fork and exec, and the parent holds a large archive.
long PeakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+) kB")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

// Peak memory of a fresh process of this program listing through the window or the engine.
long ChildPeakKiB(const QStringList& vCommand)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(vCommand.first(), vCommand.mid(1));
    if (!p.waitForFinished(600000))
        return -1;
    const QString sOut = QString::fromLocal8Bit(p.readAll());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("maxrss_kib=(\\d+)")).match(sOut);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

int EnginePeakMode(const QString& sArchive)
{
    enginebench::Run run;
    run.archive = QFile::encodeName(sArchive).toStdString();
    const enginebench::RunResult r = enginebench::RunEngine(run);
    std::printf("members=%llu maxrss_kib=%ld\n", static_cast<unsigned long long>(r.members), PeakKiB());
    return r.result;
}

int WindowPeakMode(const QString& sArchive)
{
    frmUnzip w;
    w.resize(900, 600);
    w.show();
    QApplication::processEvents();
    OpenRun r = OpenInWindow(w, sArchive);
    std::printf("items=%d maxrss_kib=%ld\n", r.lItems, PeakKiB());
    return r.bLastShown ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The engine's own figure, without Qt's window system in the process.
    if (argc == 3 && std::string_view(argv[1]) == "--engine-peak")
        return EnginePeakMode(QString::fromLocal8Bit(argv[2]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir hives;
    qputenv("CRVX_HIVE_DIR", QFile::encodeName(hives.path()));
    // The archives the window opens enter the desktop's recent files, and long calls are told
    // to the desktop: neither reaches the user's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(hives.path()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(hives.path()) + "/no-bus");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvex"));
    const QStringList vArgs = QApplication::arguments();
    if (vArgs.size() == 3 && vArgs[1] == QStringLiteral("--window-peak"))
        return WindowPeakMode(vArgs[2]);

    const QString sFolder = DataFolder();
    QString sArchive;
    if (vArgs.size() > 1) {
        sArchive = vArgs[1];
    } else {
        enginebench::GenerateMissing(QFile::encodeName(sFolder).toStdString(), false);
        sArchive = sFolder + QLatin1Char('/') + QString::fromStdString(enginebench::kListArchive);
    }
    const QStringList vParts = qEnvironmentVariable("CORVEX_APP_BENCH_PARTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto part = [&vParts](const char* sName) { return vParts.isEmpty() || vParts.contains(QLatin1String(sName)); };
    const int lRuns = qEnvironmentVariableIntValue("CORVEX_BENCH_RUNS") > 0
                          ? qEnvironmentVariableIntValue("CORVEX_BENCH_RUNS")
                          : 3;

    double dBsdtar = std::numeric_limits<double>::max();
    for (int i = 0; part("open") && i < lRuns; ++i) {
        const double d = BsdtarSeconds(sArchive);
        if (d < 0) {
            std::fprintf(stderr, "app_bench: bsdtar -tvf failed (package libarchive-tools)\n");
            return 1;
        }
        dBsdtar = std::min(dBsdtar, d);
    }

    frmUnzip w;
    w.resize(900, 600);
    w.show();
    QApplication::processEvents();
    OpenRun best;
    double dWorstGap = 0;
    if (!BestOpen(w, sArchive, part("open") ? lRuns : 1, best, dWorstGap))
        return 1;
    const int lMembers = best.lItems;

    std::printf("archive                          %s (%d members)\n", qPrintable(sArchive), lMembers);
    std::printf("runs                             %d (best of each; gaps: worst run)\n", lRuns);
    if (part("open")) {
        std::printf("-- open\n");
        std::printf("bsdtar -tvf                      %.3f s\n", dBsdtar);
        std::printf("window, answer to last item      %.3f s\n", best.dFromAnswer);
        std::printf("window, Open to last item        %.3f s (file dialog included)\n", best.dFromCommand);
        std::printf("ratio window / bsdtar            %.2f (goal <= 0.70) %s\n", best.dFromAnswer / dBsdtar,
                    Verdict(best.dFromAnswer / dBsdtar <= 0.70));
        std::printf("longest gap between paints       %.0f ms (goal <= 100 ms) %s\n", dWorstGap * 1000,
                    Verdict(dWorstGap <= 0.1));
        std::fflush(stdout);
    }

    // ---- extraction through the window against the engine alone
    const QString sOutRoot = qEnvironmentVariableIsEmpty("CORVEX_BENCH_OUT") ? QFileInfo(sArchive).absolutePath()
                                                                              : qEnvironmentVariable("CORVEX_BENCH_OUT");
    QTemporaryDir scratch(sOutRoot + QStringLiteral("/app-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "app_bench: cannot make a folder in %s: %s\n", qPrintable(sOutRoot),
                     qPrintable(scratch.errorString()));
        return 1;
    }
    const QString sOut = scratch.filePath(QStringLiteral("out"));
    double dEngine = std::numeric_limits<double>::max();
    double dEveryLine = std::numeric_limits<double>::max();
    double dWindow = std::numeric_limits<double>::max();
    double dExtractGap = 0;
    double dResize = 0;
    bool bResizeSeen = true;
    for (int i = 0; part("extract") && i < lRuns; ++i) {
        double dE = -1;
        const auto engineRun = [&] {
            dE = EngineExtractSeconds(sArchive, sOut);
            if (dE < 0) {
                std::fprintf(stderr, "app_bench: the engine alone failed to extract\n");
                std::exit(1);
            }
            dEngine = std::min(dEngine, dE);
        };
        if (i % 2 == 0)
            engineRun();
        const ExtractRun r = ExtractInWindow(w, sOut, static_cast<int>(dEngine * 400), 0);
        if (i % 2 == 1)
            engineRun();
        if (const double d = EngineEveryLineSeconds(sArchive, sOut); d >= 0)
            dEveryLine = std::min(dEveryLine, d);
        if (r.lResult != 0) {
            std::fprintf(stderr, "app_bench: the window's extraction ended with result %d\n", r.lResult);
            return 1;
        }
        dWindow = std::min(dWindow, r.dSeconds);
        dExtractGap = std::max(dExtractGap, r.dLongestGap);
        bResizeSeen = bResizeSeen && r.dResizeToPaint >= 0;
        dResize = std::max(dResize, r.dResizeToPaint);
    }
    if (part("extract")) {
        std::printf("-- extract all %d members\n", lMembers);
        std::printf("engine alone                     %.3f s\n", dEngine);
        std::printf("engine alone, every line printed %.3f s\n", dEveryLine);
        std::printf("window                           %.3f s\n", dWindow);
        std::printf("ratio window / engine            %.2f (goal <= 1.10) %s\n", dWindow / dEngine,
                    Verdict(dWindow / dEngine <= 1.10));
        std::printf("ratio window / every line        %.2f\n", dWindow / dEveryLine);
        std::printf("longest gap between paints       %.0f ms (goal <= 100 ms) %s\n", dExtractGap * 1000,
                    Verdict(dExtractGap <= 0.1));
        if (bResizeSeen)
            std::printf("resize to list painted           %.0f ms (goal <= 100 ms) %s\n", dResize * 1000,
                        Verdict(dResize <= 0.1));
        else
            std::printf("resize to list painted           not seen during the call MISSED\n");
        std::fflush(stdout);
    }

    double dStop = 0;
    bool bStopped = true;
    for (int i = 0; part("stop") && i < lRuns; ++i) {
        const ExtractRun r = ExtractInWindow(w, sOut, 0, 300);
        bStopped = bStopped && r.lResult == EngineStopped;
        dStop = std::max(dStop, r.dStopToEnd);
    }
    if (part("stop")) {
        std::printf("-- stop during the extraction, 300 ms after its start\n");
        std::printf("Stop to end of call              %.0f ms (worst; goal <= 200 ms) %s%s\n", dStop * 1000,
                    Verdict(dStop <= 0.2 && bStopped), bStopped ? "" : " (a run ended before Stop)");
        std::fflush(stdout);
    }
    const QString sBig = QFileInfo(sArchive).absolutePath() + QLatin1Char('/') + QString::fromStdString(enginebench::kBigArchive);
    if (part("stopbig") && QFileInfo::exists(sBig)) {
        OpenRun rBig;
        double dBigGap = 0;
        if (!BestOpen(w, sBig, 1, rBig, dBigGap))
            return 1;
        double dWorst = 0;
        bool bStoppedAll = true;
        bool bNothingLeft = true;
        for (int i = 0; i < lRuns; ++i) {
            const ExtractRun r = ExtractInWindow(w, sOut, 0, 500);
            bStoppedAll = bStoppedAll && r.lResult == EngineStopped;
            dWorst = std::max(dWorst, r.dStopToEnd);
            QDirIterator it(sOut, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            bNothingLeft = bNothingLeft && !it.hasNext();
        }
        std::printf("-- stop during one 1 GiB deflated member, 500 ms after the start\n");
        std::printf("Stop to end of call              %.0f ms (worst; goal <= 200 ms) %s%s\n", dWorst * 1000,
                    Verdict(dWorst <= 0.2 && bStoppedAll), bStoppedAll ? "" : " (a run ended before Stop)");
        std::printf("nothing of the member left       %s\n", Verdict(bNothingLeft));
        std::fflush(stdout);
        // The parts after this one work on the 100,000 members again.
        if (part("select") && !BestOpen(w, sArchive, 1, rBig, dBigGap))
            return 1;
    }
    if (part("select")) {
        // Half of the entries, scattered (fixed seed).
        std::vector<bool> vHalf(static_cast<size_t>(lMembers) + 1, false);
        std::vector<int32_t> vIndexes(static_cast<size_t>(lMembers));
        std::iota(vIndexes.begin(), vIndexes.end(), 1);
        std::shuffle(vIndexes.begin(), vIndexes.end(), std::mt19937(20261222));
        for (size_t i = 0; i < vIndexes.size() / 2; ++i)
            vHalf[static_cast<size_t>(vIndexes[i])] = true;
        std::printf("-- selections of %d members\n", lMembers);
        const std::pair<const char*, std::function<bool(int32_t)>> vSelections[] = {
            {"all but one", [](int32_t i) { return i != 4242; }},
            {"half, scattered", [&vHalf](int32_t i) { return vHalf[static_cast<size_t>(i)]; }}};
        for (const auto& [sName, fnSelected] : vSelections) {
            const SelectionRun r = ExtractSelection(w, sOut, fnSelected);
            std::printf("%-32s %.3f s, %d engine calls, exactly the selected files %s\n", sName, r.dSeconds,
                        r.lCalls, Verdict(r.bExact));
        }
        std::fflush(stdout);
    }
    if (!part("million") && !part("memory"))
        return 0;

    // ---- a million members
    // Ten times the members of the first archive: a million on the full data.
    const QString sMillion = ListArchive(QFileInfo(sArchive).absolutePath(), 10 * lMembers);
    double dBsdtarM = std::numeric_limits<double>::max();
    for (int i = 0; part("million") && i < lRuns; ++i)
        dBsdtarM = std::min(dBsdtarM, BsdtarSeconds(sMillion));
    OpenRun bestM;
    double dGapM = 0;
    if (part("million")) {
        if (!BestOpen(w, sMillion, lRuns, bestM, dGapM))
            return 1;
        std::printf("-- open %d members\n", bestM.lItems);
        std::printf("bsdtar -tvf                      %.3f s\n", dBsdtarM);
        std::printf("window, answer to last item      %.3f s\n", bestM.dFromAnswer);
        std::printf("ratio window / bsdtar            %.2f (goal <= 0.40) %s\n", bestM.dFromAnswer / dBsdtarM,
                    Verdict(bestM.dFromAnswer / dBsdtarM <= 0.40));
        std::printf("longest gap between paints       %.0f ms (goal <= 100 ms) %s\n", dGapM * 1000,
                    Verdict(dGapM <= 0.1));
        std::fflush(stdout);
    }
    if (!part("memory"))
        return 0;

    // ---- peak memory, each in a fresh process
    const QString sSelf = QApplication::applicationFilePath();
    std::printf("-- peak memory, window listing against the engine's own listing\n");
    for (const auto& [sPath, lGoalMiB] : {std::pair{sArchive, 64}, std::pair{sMillion, 300}}) {
        const long lWindow = ChildPeakKiB({sSelf, QStringLiteral("--window-peak"), sPath});
        const long lEngine = ChildPeakKiB({sSelf, QStringLiteral("--engine-peak"), sPath});
        if (lWindow < 0 || lEngine < 0) {
            std::printf("%-32s not measured\n", qPrintable(QFileInfo(sPath).fileName()));
            continue;
        }
        const double dAbove = static_cast<double>(lWindow - lEngine) / 1024;
        std::printf("%-32s window %.1f MiB, engine %.1f MiB, above %.1f MiB (goal <= %d MiB) %s\n",
                    qPrintable(QFileInfo(sPath).fileName()), static_cast<double>(lWindow) / 1024,
                    static_cast<double>(lEngine) / 1024, dAbove, lGoalMiB, Verdict(dAbove <= lGoalMiB));
    }
    return 0;
}
