// app_bench [archive]
//
// Opens a 100,000-member archive in the main window (offscreen) through the Open command,
// the file dialog answered by a timer, until the last list item has been painted; and times
// `bsdtar -tvf` listing the same archive in the same run. Each time is the best of N runs
// (CORVEX_BENCH_RUNS, default 3). Also the longest gap between two paints of the window
// while the listing works, from the dialog's answer to the last item shown.
//
// The archive defaults to list-members.zip of the engine benchmarks' data folder
// ($CORVEX_BENCH_DATA, else ${XDG_CACHE_HOME:-~/.cache}/corvex-bench/full), made when missing.
// Settings go to a private registry folder, never the user's.
#include "app/frmUnzip.h"
#include "app/ZipListModel.h"
#include "bench/engine/BenchData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

QString DataFolder()
{
    const QString sData = qEnvironmentVariable("CORVEX_BENCH_DATA");
    if (!sData.isEmpty())
        return sData;
    QString sCache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (sCache.isEmpty())
        sCache = QDir::homePath() + QStringLiteral("/.cache");
    return sCache + QStringLiteral("/corvex-bench/full");
}

// Records when any widget of one window paints.
class PaintClock : public QObject
{
public:
    PaintClock(QWidget& window, const QElapsedTimer& clock) : m_window(window), m_clock(clock) {}
    std::vector<qint64> vPaintsNs;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(pObject); w && w->window() == &m_window)
                vPaintsNs.push_back(m_clock.nsecsElapsed());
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
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

struct WindowRun {
    double dFromCommand = 0;   // Open command to the last item shown, dialog included
    double dFromAnswer = 0;    // the dialog's answer to the last item shown
    double dLongestGap = 0;    // between paints, from the answer on
    int lItems = 0;
    bool bLastShown = false;
};

WindowRun OpenInWindow(frmUnzip& w, const QString& sArchive)
{
    QElapsedTimer clock;
    clock.start();
    PaintClock paints(w, clock);
    qApp->installEventFilter(&paints);
    qint64 lAnswerNs = -1;
    // Answer the file dialog as soon as it is up.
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
    // An error box (no engine library, an unreadable archive) would wait for a click for
    // ever: show its text and close it, so the run ends with an empty list.
    QTimer errorBox;
    QObject::connect(&errorBox, &QTimer::timeout, [] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "app_bench: %s\n", qPrintable(pBox->text()));
            pBox->reject();
        }
    });
    errorBox.start(100);
    w.cmdOpen_Click();
    errorBox.stop();
    const int lLast = w.ListModel().Count() - 1;
    w.lvwZip->scrollToBottom();
    w.lvwZip->viewport()->repaint();
    const qint64 lEndNs = clock.nsecsElapsed();
    qApp->removeEventFilter(&paints);

    WindowRun r;
    r.lItems = lLast + 1;
    r.bLastShown = lLast >= 0 && w.lvwZip->viewport()->rect().intersects(
                                     w.lvwZip->visualRect(w.ListModel().index(lLast, 0)));
    r.dFromCommand = static_cast<double>(lEndNs) / 1e9;
    r.dFromAnswer = static_cast<double>(lEndNs - lAnswerNs) / 1e9;
    qint64 lPrevious = lAnswerNs;
    qint64 lGap = 0;
    for (qint64 t : paints.vPaintsNs)
        if (t > lAnswerNs) {
            lGap = std::max(lGap, t - lPrevious);
            lPrevious = t;
        }
    lGap = std::max(lGap, lEndNs - lPrevious);
    r.dLongestGap = static_cast<double>(lGap) / 1e9;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir hives;
    qputenv("CRVX_HIVE_DIR", QFile::encodeName(hives.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Corvex"));

    QString sArchive;
    if (argc > 1) {
        sArchive = QString::fromLocal8Bit(argv[1]);
    } else {
        const QString sFolder = DataFolder();
        enginebench::GenerateMissing(QFile::encodeName(sFolder).toStdString(), false);
        sArchive = sFolder + QLatin1Char('/') + QString::fromStdString(enginebench::kListArchive);
    }
    const int lRuns = std::max(1, qEnvironmentVariableIntValue("CORVEX_BENCH_RUNS") > 0
                                      ? qEnvironmentVariableIntValue("CORVEX_BENCH_RUNS")
                                      : 3);

    double dBsdtar = std::numeric_limits<double>::max();
    for (int i = 0; i < lRuns; ++i) {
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
    WindowRun best;
    best.dFromAnswer = std::numeric_limits<double>::max();
    double dWorstGap = 0;
    for (int i = 0; i < lRuns; ++i) {
        const WindowRun r = OpenInWindow(w, sArchive);
        if (!r.bLastShown || r.lItems <= 0) {
            std::fprintf(stderr, "app_bench: the list did not show its last item (%d items)\n", r.lItems);
            return 1;
        }
        dWorstGap = std::max(dWorstGap, r.dLongestGap);
        if (r.dFromAnswer < best.dFromAnswer)
            best = r;
    }

    std::printf("archive                       %s (%d members)\n", qPrintable(sArchive), best.lItems);
    std::printf("runs                          %d (best of each)\n", lRuns);
    std::printf("bsdtar -tvf                   %.3f s\n", dBsdtar);
    std::printf("window, answer to last item   %.3f s\n", best.dFromAnswer);
    std::printf("window, Open to last item     %.3f s (file dialog included)\n", best.dFromCommand);
    std::printf("ratio window / bsdtar         %.2f (goal <= 1.00) %s\n", best.dFromAnswer / dBsdtar,
                best.dFromAnswer / dBsdtar <= 1.0 ? "met" : "MISSED");
    std::printf("longest gap between paints    %.0f ms (worst run; goal <= 250 ms) %s\n", dWorstGap * 1000,
                dWorstGap <= 0.25 ? "met" : "MISSED");
    return 0;
}
