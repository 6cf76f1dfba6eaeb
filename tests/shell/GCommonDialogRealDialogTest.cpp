// The main window's Open call of the common-dialog wrapper against the real file dialog:
// the user switches to the second filter and types a name.
#include "shell/GCommonDialog.h"

#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(GCommonDialogRealDialog, OpenUnderTheSecondFilter)
{
    guitest::Watchdog watchdog(10000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"one.zip", "readme.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    owner.show();

    QString sCaption;
    QWidget* pParent = nullptr;
    bool bReadOnlyBox = false;
    guitest::AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        sCaption = d->windowTitle();
        pParent = d->parentWidget();
        bReadOnlyBox = d->findChild<QCheckBox*>() != nullptr;
        d->setDirectory(dir.path());
        QTest::keyClick(d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")), Qt::Key_Down);
        // Both files are listed under "All Files" once the folder has been read.
        auto* pView = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(pView, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([pView] { return pView->model()->rowCount(pView->rootIndex()) == 2; }, 3000));
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("readme.txt"));
        guitest::SaveScreenshot(d, QStringLiteral("commondialog-open"));
        guitest::ClickButton(QStringLiteral("Open"))(d);
    });

    GCommonDialog cd;
    QString Filename, FileTitle, Filter = QStringLiteral("Zip Files (*.ZIP)|*.ZIP|All Files (*.*)|*.*");
    bool ReadOnly = false;
    int32_t FilterIndex = 1, flags = 0;
    ASSERT_TRUE(cd.DlgGetOpenFileName(Filename, FileTitle, true, false, ReadOnly, false, Filter, FilterIndex,
                                      QString(), QStringLiteral("Choose Zip FIle to Open"), QStringLiteral("ZIP"),
                                      static_cast<int32_t>(owner.winId()), flags, false, nullptr));
    EXPECT_EQ(sCaption, QStringLiteral("Choose Zip FIle to Open"));
    EXPECT_EQ(pParent, &owner);
    EXPECT_TRUE(bReadOnlyBox);
    EXPECT_EQ(Filename, QDir(dir.path()).filePath(QStringLiteral("readme.txt")));
    EXPECT_EQ(FileTitle, QStringLiteral("readme.txt"));
    EXPECT_EQ(FilterIndex, 2);
    EXPECT_EQ(Filter, QStringLiteral("All Files (*.*)") + QChar(0) + QStringLiteral("*.*"));
    EXPECT_FALSE(ReadOnly);
    EXPECT_TRUE(flags & 0x1000);
    EXPECT_EQ(cd.APIReturn(), 1);
    EXPECT_EQ(cd.ExtendedError(), 0);
}

TEST(GCommonDialogRealDialog, CancelledColourGivesMinusOne)
{
    guitest::Watchdog watchdog(10000);
    auto answer = guitest::AnswerNextModal(guitest::ClickButton(QStringLiteral("Cancel")));
    GCommonDialog cd;
    int32_t lColor = 0x00FF00;
    EXPECT_FALSE(cd.DlgChooseColor(lColor, false, false, false, -1));
    EXPECT_TRUE(answer->bRan);
    EXPECT_EQ(lColor, -1);
    EXPECT_EQ(cd.ExtendedError(), 0);
}

} // namespace
