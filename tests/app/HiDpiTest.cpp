// The windows at the scale factor this run was started with (QT_SCALE_FACTOR 1, 1.5 or 2 on
// a 1280x900 screen, see CMakeLists.txt): every top-level window lies within the screen, the
// folder tree's text is in a face that scales, file icons carry the screen's pixels, and at
// scale 1 the main window's size is that of the whole window, frame included. Screenshots of
// each window are saved as hidpi-x<scale>-<window>.
#include "AppTestFixture.h"

#include "dialogs/frmExtractTo.h"
#include "platform/folderbrowse/tarnFolderBrowse.h"
#include "shell/cImageList.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>

namespace {

qreal Scale()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

QString ShotName(const char* pWindow)
{
    return QStringLiteral("hidpi-x%1-%2").arg(QString::number(Scale()).replace(u'.', u'_'), QString::fromLatin1(pWindow));
}

// Every shown top-level window, frame included, within the available area of its screen.
void ExpectAllWindowsOnScreen(const char* pWhen)
{
    int nShown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        ++nShown;
        const QRect area = w->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << pWhen << ": " << w->metaObject()->className() << " at " << w->frameGeometry().x() << ','
            << w->frameGeometry().y() << ' ' << w->frameGeometry().width() << 'x' << w->frameGeometry().height()
            << " outside " << area.width() << 'x' << area.height();
    }
    EXPECT_GT(nShown, 0) << pWhen;
}

class HiDpiTest : public AppTest
{
protected:
    // The window settles once the window system's frame is in.
    frmUnzip& Settled()
    {
        frmUnzip& w = Window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(100);
        return w;
    }
};

TEST_F(HiDpiTest, TheMainWindowFitsTheScreenAndIconsAreSharp)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size() * Scale(), QSize(1280, 900))
        << "run with the 1280x900 screen of CMakeLists.txt";
    frmUnzip& w = Settled();
    testzip::Archive zip;
    zip.Add(testzip::File("notes.txt", "text"));
    zip.Add(testzip::File("picture.png", "png"));
    Open(w, WriteArchive(QStringLiteral("icons.zip"), zip));
    ExpectAllWindowsOnScreen("main window");
    guitest::SaveScreenshot(&w, ShotName("frmUnzip"));

    if (Scale() == 1.0) {
        // The form's size is the whole window's; the offscreen platform gives windows a frame.
        EXPECT_EQ(w.frameGeometry().size(), QSize(TwipsToPixelsX(8685), TwipsToPixelsY(5940)));
        EXPECT_NE(w.frameGeometry().size(), w.size()) << "no frame to take the size from";
    }
    // The list asks for a type's icon when it first draws a row of that type, which the view
    // does once its delayed layout has run.
    const cListImage* pText = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (pText = w.ilsIcons16.ListImages().Find(QStringLiteral(".TXT"))); }, 10000));
    ASSERT_NE(pText, nullptr);
    const QImage image = pText->Picture().Image();
    EXPECT_EQ(image.size(), (QSizeF(16, 16) * Scale()).toSize()) << "icons drawn at the screen's pixels";
    EXPECT_EQ(image.devicePixelRatio(), Scale());
    const QPixmap drawn = pText->Icon().pixmap(QSize(16, 16), Scale());
    EXPECT_EQ(drawn.size(), image.size());
}

TEST_F(HiDpiTest, TheExtractDialogFitsAndItsTreeTextScales)
{
    frmUnzip& w = Settled();
    frmExtractTo oDialog(&w);
    w.setEnabled(false);
    tarnFolderBrowse oBrowse;
    oBrowse.FolderBrowser().SetInitialFolder(QDir::homePath());
    oBrowse.FolderBrowser().SetOptionFlag(true);
    bool bChecked = false;
    QTimer::singleShot(200, [&] {
        bChecked = true;
        ExpectAllWindowsOnScreen("extract dialog");
        auto* pTree = oDialog.findChild<QWidget*>(QStringLiteral("picCapture"))->findChild<QTreeWidget*>();
        EXPECT_NE(pTree, nullptr);
        if (pTree) {
            const QFontInfo info(pTree->font());
            if (Scale() != 1.0) {
                EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(info.family())) << info.family().toStdString();
            }
        }
        guitest::SaveScreenshot(&oDialog, ShotName("frmExtractTo"));
        oDialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    guitest::Watchdog oWatchdog(8000);
    oBrowse.CaptureBrowse(oDialog);
    EXPECT_TRUE(bChecked);
}

// The modal windows the main window opens: checked while each is shown, then closed.
struct ModalCase {
    const char* pName;
    std::function<void(frmUnzip&)> fnOpen;
};

void PrintTo(const ModalCase& c, std::ostream* pOut) { *pOut << c.pName; }

class HiDpiModalTest : public HiDpiTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(HiDpiModalTest, FitsTheScreen)
{
    frmUnzip& w = Settled();
    const char* pName = GetParam().pName;
    auto answer = guitest::AnswerNextModal([pName](QWidget* m) {
        QTest::qWait(50);
        ExpectAllWindowsOnScreen(pName);
        guitest::SaveScreenshot(m, ShotName(pName));
        m->close();
    });
    GetParam().fnOpen(w);
    EXPECT_TRUE(answer->bRan);
}

INSTANTIATE_TEST_SUITE_P(Windows, HiDpiModalTest, ::testing::Values(
    ModalCase{"about", [](frmUnzip& w) { w.mnuHelp_Click(0); }},
    ModalCase{"frmOverwrite", [](frmUnzip& w) {
        int32_t eResponse = 0;
        w.OverWritePrompt(QStringLiteral("/a/rather/long/path/to/an/existing/file/in/a/folder.txt"), eResponse);
    }},
    ModalCase{"frmPassword", [](frmUnzip& w) {
        QString sPassword;
        bool bCancel = false;
        w.PasswordRequest(sPassword, bCancel);
    }}),
    [](const auto& info) { return std::string(info.param.pName); });

} // namespace
