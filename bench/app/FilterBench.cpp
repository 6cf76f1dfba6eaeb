// filter_bench [archive]
//
// The filter box at 1,000,000 members (offscreen): for each key typed into the box, the time
// from the key to the list painted with the rows it lets through, typing on (which narrows
// what is shown), deleting (which widens it again), a text nothing matches, and clearing the
// box. The goal is at most 100 ms for every key. The archive defaults to the app bench's
// million-member archive (list-1000000.zip in $CORVEX_BENCH_DATA, else
// ${XDG_CACHE_HOME:-~/.cache}/corvex-bench/full), made when missing. Settings go to a
// private registry folder. Not part of CTest.
#include "app/ZipListModel.h"
#include "app/frmUnzip.h"
#include "bench/app/ListArchive.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Step {
    const char* sWhat;
    int iKey;          // a key to press; 0: the text below is typed key by key
    const char* sText;
};

// Ctrl+A in the list rather than in the filter box.
constexpr int kSelectRows = -1;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir hives;
    qputenv("CRVX_HIVE_DIR", QFile::encodeName(hives.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvex"));
    const QStringList vArgs = QApplication::arguments();
    const QString sArchive = vArgs.size() > 1 ? vArgs[1] : ListArchive(DataFolder(), 1000000);

    frmUnzip w;
    w.resize(900, 600);
    w.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    w.OpenArchive(sArchive);
    // The listing runs as a call of its own: its end is when the list is whole.
    if (!QTest::qWaitFor([&w] { return !w.Busy(); }, 600000)) {
        std::fprintf(stderr, "filter_bench: the listing did not end\n");
        return 1;
    }
    std::printf("archive                     %s (%d members, listed in %.2f s)\n", qPrintable(sArchive),
                w.ListModel().Count(), static_cast<double>(clock.nsecsElapsed()) / 1e9);
    w.txtFind->setFocus();

    const Step vSteps[] = {
        {"type on", 0, "file_0012"},
        {"delete", Qt::Key_Backspace, nullptr},
        {"delete", Qt::Key_Backspace, nullptr},
        {"delete", Qt::Key_Backspace, nullptr},
        {"type on", 0, "9"},
        {"select all", Qt::Key_A, nullptr},
        {"type on", 0, "MODULE"},
        {"type on", 0, "xyz"},
        {"clear (Esc)", Qt::Key_Escape, nullptr},
        // The selection is carried over each change: every row selected is its worst case.
        {"select all rows", kSelectRows, nullptr},
        {"type on", 0, "file_00"},
        {"clear (Esc)", Qt::Key_Escape, nullptr},
    };
    double dWorst = 0;
    std::vector<double> vAll;
    for (const Step& s : vSteps) {
        std::vector<QChar> vKeys;
        if (s.sText)
            for (const char* p = s.sText; *p; ++p)
                vKeys.push_back(QLatin1Char(*p));
        const int nPresses = s.sText ? static_cast<int>(vKeys.size()) : 1;
        for (int k = 0; k < nPresses; ++k) {
            clock.restart();
            if (s.sText)
                QTest::keyClick(w.txtFind, vKeys[static_cast<size_t>(k)].toLatin1());
            else if (s.iKey == kSelectRows)
                QTest::keyClick(w.lvwZip, Qt::Key_A, Qt::ControlModifier);
            else if (s.iKey == Qt::Key_A)
                QTest::keyClick(w.txtFind, Qt::Key_A, Qt::ControlModifier);
            else if (s.iKey == Qt::Key_Escape)
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                QTest::keyClick(w.txtFind, static_cast<Qt::Key>(s.iKey));
            w.lvwZip->viewport()->repaint();
            const double dMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            vAll.push_back(dMs);
            dWorst = std::max(dWorst, dMs);
            std::printf("%-16s \"%s\"  %8d rows  %7.1f ms\n", s.sWhat, qPrintable(w.txtFind->text()),
                        w.ListModel().Count(), dMs);
        }
    }
    std::sort(vAll.begin(), vAll.end());
    std::printf("keys %zu, median %.1f ms, worst %.1f ms (goal <= 100 ms) %s\n", vAll.size(), vAll[vAll.size() / 2],
                dWorst, dWorst <= 100 ? "met" : "MISSED");
    return dWorst <= 100 ? 0 : 1;
}
