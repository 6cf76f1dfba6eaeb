// GetOpenFileNameA and GetSaveFileNameA against the real file dialog, driven offscreen: the
// record's flags, filter, title and folder reach the dialog, and the choice comes back in the
// record's buffer forms.
#include "platform/commdlg/CommDlg.h"

#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

#define BL(s) QByteArray(s, sizeof(s) - 1)

const QByteArray kFilter = BL("Zip Files (*.ZIP)\0*.ZIP\0Text (*.txt;*.log)\0*.txt;*.log\0\0");

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.zip", "b.zip", "notes.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        sDir = dir.path().toLocal8Bit();
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kFilter.constData();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = achFile;
        ofn.nMaxFile = sizeof achFile;
        ofn.lpstrFileTitle = achTitle;
        ofn.nMaxFileTitle = sizeof achTitle;
        ofn.lpstrInitialDir = sDir.constData();
    }
    void TearDown() override { guitest::RejectOpenModals(); }

    // The file dialog of the running call, from inside an answer.
    static QFileDialog* Dialog(QWidget* w)
    {
        auto* d = qobject_cast<QFileDialog*>(w);
        EXPECT_NE(d, nullptr) << "not a file dialog: " << w->metaObject()->className();
        return d;
    }

    static void TypeName(QFileDialog* d, const QString& sName)
    {
        auto* pEdit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(pEdit, nullptr);
        pEdit->setText(sName);
    }

    QString Path(const char* pszName) const { return QDir::toNativeSeparators(dir.filePath(QString::fromLatin1(pszName))); }

    guitest::Watchdog watchdog{10000};
    QTemporaryDir dir;
    QByteArray sDir;
    char achFile[260] = {};
    char achTitle[260] = {};
    OPENFILENAMEA ofn{};
};

TEST_F(FileDialogTest, ChoosingUnderTheSecondFilter)
{
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    ofn.lpstrTitle = "Pick one";
    QString sTitle, sDirShown, sFilterShown;
    QStringList asFilters;
    auto answer = guitest::AnswerNextModal([&](QWidget* w) {
        QFileDialog* d = Dialog(w);
        if (!d)
            return;
        sTitle = d->windowTitle();
        sDirShown = d->directory().absolutePath();
        auto* pTypes = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; pTypes && i < pTypes->count(); ++i)
            asFilters.append(pTypes->itemText(i));
        QTest::keyClick(pTypes, Qt::Key_Down); // the second filter
        sFilterShown = d->selectedNameFilter();
        TypeName(d, QStringLiteral("notes.txt"));
        guitest::SaveScreenshot(d, QStringLiteral("commdlg-open-file"));
        guitest::ClickButton(QStringLiteral("Open"))(d);
    });
    ASSERT_EQ(GetOpenFileNameA(&ofn), 1);
    EXPECT_TRUE(answer->bRan);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(sTitle, QStringLiteral("Pick one"));
    EXPECT_EQ(sDirShown, QDir(dir.path()).absolutePath());
    EXPECT_EQ(asFilters, QStringList({QStringLiteral("Zip Files (*.ZIP)"), QStringLiteral("Text (*.txt;*.log)")}));
    EXPECT_EQ(sFilterShown, QStringLiteral("Text (*.txt;*.log)"));
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    const QByteArray sPath = Path("notes.txt").toLocal8Bit();
    EXPECT_EQ(QByteArray(achFile), sPath);
    EXPECT_EQ(QByteArray(achTitle), QByteArray("notes.txt"));
    EXPECT_EQ(ofn.nFileOffset, sPath.size() - 9);
    EXPECT_EQ(ofn.nFileExtension, sPath.size() - 3);
}

// The names the dialog lists, once its folder has been read.
QStringList ListedNames(QFileDialog* d)
{
    auto* pView = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!pView)
        return {};
    const auto rows = [pView] { return pView->model()->rowCount(pView->rootIndex()); };
    if (!QTest::qWaitFor([&] { return rows() > 0; }, 3000))
        return {};
    QTest::qWait(100); // the folder is read in steps
    QStringList asNames;
    for (int i = 0; i < rows(); ++i)
        asNames.append(pView->model()->index(i, 0, pView->rootIndex()).data().toString());
    asNames.sort();
    return asNames;
}

struct ListingCase {
    DWORD nFilterIndex;
    QStringList asExpected;
};

class FilterListingTest : public FileDialogTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(FilterListingTest, PatternsMatchAsTheyDoOnWindows)
{
    QFile readme(dir.filePath(QStringLiteral("README")));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();
    const QByteArray sFilter = BL("Zip Files (*.ZIP)\0*.ZIP\0All Files (*.*)\0*.*\0\0");
    ofn.lpstrFilter = sFilter.constData();
    ofn.nFilterIndex = GetParam().nFilterIndex;
    ofn.Flags = OFN_HIDEREADONLY;
    QStringList asListed;
    guitest::AnswerNextModal([&](QWidget* w) {
        if (QFileDialog* d = Dialog(w)) {
            asListed = ListedNames(d);
            d->reject();
        }
    });
    EXPECT_EQ(GetOpenFileNameA(&ofn), 0);
    EXPECT_EQ(asListed, GetParam().asExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterListingTest,
    ::testing::Values(
        // Upper-case patterns match lower-case names.
        ListingCase{1, {QStringLiteral("a.zip"), QStringLiteral("b.zip")}},
        ListingCase{2, {QStringLiteral("README"), QStringLiteral("a.zip"), QStringLiteral("b.zip"), QStringLiteral("notes.txt")}}));

TEST_F(FileDialogTest, MultiSelectGivesFolderAndNamesSeparatedByNuls)
{
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    guitest::AnswerNextModal([&](QWidget* w) {
        if (QFileDialog* d = Dialog(w)) {
            TypeName(d, QStringLiteral("\"a.zip\" \"b.zip\""));
            guitest::ClickButton(QStringLiteral("Open"))(d);
        }
    });
    ASSERT_EQ(GetOpenFileNameA(&ofn), 1);
    const QByteArray sFolder = QDir::toNativeSeparators(dir.path()).toLocal8Bit();
    const QByteArray sExpected = sFolder + BL("\0a.zip\0b.zip\0\0");
    EXPECT_EQ(QByteArray(achFile, sExpected.size()), sExpected);
    EXPECT_EQ(ofn.nFileOffset, sFolder.size() + 1);
    EXPECT_EQ(ofn.nFileExtension, 0);
}

TEST_F(FileDialogTest, ATooSmallBufferFailsAndTellsTheSizeNeeded)
{
    ofn.Flags = OFN_HIDEREADONLY;
    ofn.nMaxFile = 8;
    guitest::AnswerNextModal([&](QWidget* w) {
        if (QFileDialog* d = Dialog(w)) {
            TypeName(d, QStringLiteral("a.zip"));
            guitest::ClickButton(QStringLiteral("Open"))(d);
        }
    });
    EXPECT_EQ(GetOpenFileNameA(&ofn), 0);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD wNeeded = 0;
    std::memcpy(&wNeeded, achFile, sizeof wNeeded);
    EXPECT_EQ(wNeeded, Path("a.zip").toLocal8Bit().size() + 1);
}

TEST_F(FileDialogTest, MustExistRefusesAMissingFile)
{
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    bool bOpenForMissing = true, bOpenForExisting = false;
    guitest::AnswerNextModal([&](QWidget* w) {
        QFileDialog* d = Dialog(w);
        if (!d)
            return;
        QAbstractButton* pOpen = guitest::FindButton(d, QStringLiteral("Open"));
        ASSERT_NE(pOpen, nullptr);
        TypeName(d, QStringLiteral("missing.zip"));
        bOpenForMissing = pOpen->isEnabled();
        pOpen->click();
        TypeName(d, QStringLiteral("a.zip"));
        bOpenForExisting = pOpen->isEnabled();
        d->reject();
    });
    EXPECT_EQ(GetOpenFileNameA(&ofn), 0);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_FALSE(bOpenForMissing);
    EXPECT_TRUE(bOpenForExisting);
}

TEST_F(FileDialogTest, WithoutMustExistANewNameIsTaken)
{
    ofn.Flags = OFN_HIDEREADONLY;
    guitest::AnswerNextModal([&](QWidget* w) {
        if (QFileDialog* d = Dialog(w)) {
            TypeName(d, QStringLiteral("new.zip"));
            guitest::ClickButton(QStringLiteral("Open"))(d);
        }
    });
    ASSERT_EQ(GetOpenFileNameA(&ofn), 1);
    EXPECT_EQ(QByteArray(achFile), Path("new.zip").toLocal8Bit());
}

struct ReadOnlyCase {
    DWORD dwFlags;
    bool bBoxShown;
    bool bCheck;       // tick (or untick) it
    bool bReturned;    // OFN_READONLY in the returned flags
};

class ReadOnlyBoxTest : public FileDialogTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyBoxTest, BoxFollowsTheFlags)
{
    ofn.Flags = GetParam().dwFlags;
    bool bShown = false, bInitiallyChecked = false;
    guitest::AnswerNextModal([&](QWidget* w) {
        QFileDialog* d = Dialog(w);
        if (!d)
            return;
        auto* pBox = d->findChild<QCheckBox*>(QStringLiteral("readOnlyCheck"));
        bShown = pBox && pBox->isVisible();
        if (pBox) {
            bInitiallyChecked = pBox->isChecked();
            pBox->setChecked(GetParam().bCheck);
            guitest::SaveScreenshot(d, QStringLiteral("commdlg-open-readonly"));
        }
        TypeName(d, QStringLiteral("a.zip"));
        guitest::ClickButton(QStringLiteral("Open"))(d);
    });
    ASSERT_EQ(GetOpenFileNameA(&ofn), 1);
    EXPECT_EQ(bShown, GetParam().bBoxShown);
    if (bShown) {
        EXPECT_EQ(bInitiallyChecked, (GetParam().dwFlags & OFN_READONLY) != 0);
    }
    EXPECT_EQ((ofn.Flags & OFN_READONLY) != 0, GetParam().bReturned);
}

INSTANTIATE_TEST_SUITE_P(Flags, ReadOnlyBoxTest,
                         ::testing::Values(ReadOnlyCase{0, true, true, true},
                                           ReadOnlyCase{OFN_READONLY, true, false, false},
                                           ReadOnlyCase{OFN_READONLY, true, true, true},
                                           ReadOnlyCase{OFN_HIDEREADONLY, false, true, false},
                                           // Hidden, the box leaves the caller's flag as it was.
                                           ReadOnlyCase{OFN_HIDEREADONLY | OFN_READONLY, false, false, true}));

struct OverwriteCase {
    DWORD dwFlags;
    bool bPrompted;
};

class OverwritePromptTest : public FileDialogTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwritePromptTest, ExistingFileAsksOnlyWhenTheFlagSaysSo)
{
    ofn.Flags = GetParam().dwFlags | OFN_HIDEREADONLY;
    std::shared_ptr<guitest::ModalAnswer> prompt;
    guitest::AnswerNextModal([&](QWidget* w) {
        QFileDialog* d = Dialog(w);
        if (!d)
            return;
        TypeName(d, QStringLiteral("a.zip"));
        prompt = guitest::AnswerNextModal(guitest::ClickButton(QStringLiteral("Yes")), 1500);
        guitest::ClickButton(QStringLiteral("Save"))(d);
    });
    ASSERT_EQ(GetSaveFileNameA(&ofn), 1);
    ASSERT_TRUE(prompt);
    // A prompt that was not asked for has no time to appear: the dialog has already returned.
    QTest::qWait(GetParam().bPrompted ? 0 : 100);
    EXPECT_EQ(prompt->bRan, GetParam().bPrompted);
    EXPECT_EQ(QByteArray(achFile), Path("a.zip").toLocal8Bit());
}

INSTANTIATE_TEST_SUITE_P(Flags, OverwritePromptTest,
                         ::testing::Values(OverwriteCase{OFN_OVERWRITEPROMPT, true}, OverwriteCase{0, false}));

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionToANameWithout)
{
    ofn.Flags = OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "txt";
    QString sCaption;
    guitest::AnswerNextModal([&](QWidget* w) {
        if (QFileDialog* d = Dialog(w)) {
            sCaption = d->windowTitle();
            TypeName(d, QStringLiteral("report"));
            guitest::SaveScreenshot(d, QStringLiteral("commdlg-save-file"));
            guitest::ClickButton(QStringLiteral("Save"))(d);
        }
    });
    ASSERT_EQ(GetSaveFileNameA(&ofn), 1);
    EXPECT_EQ(sCaption, QStringLiteral("Save As"));
    const QByteArray sPath = Path("report.txt").toLocal8Bit();
    EXPECT_EQ(QByteArray(achFile), sPath);
    EXPECT_EQ(ofn.nFileExtension, sPath.size() - 3);
    EXPECT_FALSE(ofn.Flags & OFN_EXTENSIONDIFFERENT);
}

TEST_F(FileDialogTest, AnInitialNameIsOfferedInTheNameBox)
{
    ofn.Flags = OFN_HIDEREADONLY;
    std::strcpy(achFile, "b.zip");
    QString sOffered;
    guitest::AnswerNextModal([&](QWidget* w) {
        if (QFileDialog* d = Dialog(w)) {
            auto* pEdit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_TRUE(QTest::qWaitFor([pEdit] { return !pEdit->text().isEmpty(); }, 2000));
            sOffered = pEdit->text();
            guitest::ClickButton(QStringLiteral("Open"))(d);
        }
    });
    ASSERT_EQ(GetOpenFileNameA(&ofn), 1);
    EXPECT_EQ(sOffered, QStringLiteral("b.zip"));
    EXPECT_EQ(QByteArray(achFile), Path("b.zip").toLocal8Bit());
}

} // namespace

namespace {

// A name typed without an extension in the open dialog, with the default extension "ZIP", on
// a file system that tells letter cases apart.
struct ExtensionCase {
    const char* label;
    friend void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.label; }
    std::vector<const char*> files; // in the folder besides a.zip, b.zip and notes.txt
    const char* typed;
    const char* opened; // nullptr: "not found", the dialog stays until cancelled
};

class DefaultExtensionCaseTest : public FileDialogTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(DefaultExtensionCaseTest, IsFoundInAnyLetterCaseBeforeNotFound)
{
    const ExtensionCase& c = GetParam();
    for (const char* name : c.files) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "ZIP";
    bool bOpenEnabled = false;
    std::shared_ptr<guitest::ModalAnswer> pNotFound;
    guitest::AnswerNextModal([&](QWidget* w) {
        QFileDialog* d = Dialog(w);
        if (!d)
            return;
        TypeName(d, QString::fromLatin1(c.typed));
        QAbstractButton* pOpen = guitest::FindButton(d, QStringLiteral("Open"));
        ASSERT_NE(pOpen, nullptr);
        QTest::qWait(50); // the button follows the name after the dialog's own check
        bOpenEnabled = pOpen->isEnabled();
        // Only where a message is due: an answer left waiting would take the next dialog.
        if (!c.opened)
            pNotFound = guitest::AnswerNextModal(guitest::ClickButton(QStringLiteral("OK")), 1500);
        // Return in the name box, as a user ends typing; the button may be disabled. A "not
        // found" message where none is due keeps the dialog open until the watchdog ends it.
        QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
        if (d->isVisible()) {
            (void)QTest::qWaitFor([&] { return pNotFound && pNotFound->bRan; }, 1500);
            d->reject();
        }
    });
    const BOOL bResult = GetOpenFileNameA(&ofn);
    if (c.opened) {
        ASSERT_EQ(bResult, 1);
        EXPECT_TRUE(bOpenEnabled);
        EXPECT_EQ(QByteArray(achFile), Path(c.opened).toLocal8Bit());
    } else {
        EXPECT_EQ(bResult, 0);
        EXPECT_FALSE(bOpenEnabled);
        ASSERT_TRUE(pNotFound && pNotFound->bRan);
        EXPECT_TRUE(pNotFound->sText.contains(QStringLiteral("not found"))) << pNotFound->sText.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultExtensionCaseTest, ::testing::Values(
    ExtensionCase{"LowerCaseOnDisk", {"twelve.zip"}, "twelve", "twelve.zip"},
    ExtensionCase{"MixedCaseOnDisk", {"Twelve.Zip"}, "twelve", "Twelve.Zip"},
    ExtensionCase{"ExactCaseWins", {"twelve.zip", "twelve.ZIP"}, "twelve", "twelve.ZIP"},
    ExtensionCase{"TypedWithItsExtension", {"twelve.zip"}, "twelve.zip", "twelve.zip"},
    ExtensionCase{"OtherNameIsNotTaken", {"twelves.zip"}, "twelve", nullptr},
    ExtensionCase{"Missing", {}, "twelve", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
