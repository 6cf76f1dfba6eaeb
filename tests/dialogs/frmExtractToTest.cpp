// The "Extract To Folder..." dialog with the real folder-browser component, driven as the
// main window drives it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GuiTestSupport.h"
#include "common/Twips.h"
#include "dialogs/StartFolder.h"
#include "dialogs/frmExtractTo.h"
#include "platform/folderbrowse/tarnFolderBrowse.h"
#include "settings/cMRU.h"

inline void PrintTo(const QString& sText, std::ostream* pOut)
{
    *pOut << '"' << sText.toStdString() << '"';
}

namespace {

template <class T> T* Control(QWidget* pDialog, const char* pName)
{
    return pDialog->findChild<T*>(QString::fromLatin1(pName));
}

QTreeWidget* Tree(QWidget* pDialog)
{
    QWidget* pCapture = Control<QWidget>(pDialog, "picCapture");
    return pCapture ? pCapture->findChild<QTreeWidget*>() : nullptr;
}

QTreeWidgetItem* FindItem(QTreeWidget* pTree, const QString& sPath)
{
    for (QTreeWidgetItemIterator it(pTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == sPath)
            return *it;
    return nullptr;
}

bool FontIsInstalled(const QString& sFamily)
{
    return QFile::exists(QStringLiteral("/usr/share/wine/fonts/") + sFamily.toLower() + QStringLiteral(".ttf"));
}

class ExtractToTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setApplicationName(QStringLiteral("Corvex"));
        ASSERT_TRUE(m_oDir.isValid());
        m_sRoot = QDir::cleanPath(m_oDir.path());
        for (const char* p : {"one", "two/inner", "three"})
            ASSERT_TRUE(QDir(m_sRoot).mkpath(QString::fromLatin1(p)));
        m_oOwner.setWindowTitle(QStringLiteral("Unzip Tester"));
        m_oOwner.resize(640, 480);
        m_oOwner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_oOwner));
    }

    void TearDown() override { guitest::RejectOpenModals(); }

    QString Path(const char* pRelative) const { return m_sRoot + QLatin1Char('/') + QString::fromLatin1(pRelative); }

    // The main window's side: disable itself, hand the dialog to a fresh browse object and
    // wait until it has closed. fnDuring runs while the dialog is open; a safety timer
    // closes a dialog that a failing test leaves open.
    void Run(frmExtractTo& oDialog, const QString& sInitial, std::function<void()> fnDuring)
    {
        m_oOwner.setEnabled(false);
        tarnFolderBrowse oBrowse;
        tarnBrowseSettings& oSettings = oBrowse.FolderBrowser();
        oSettings.SethWndOwner(m_oOwner.winId());
        oSettings.SetInitialFolder(sInitial);
        oSettings.SetOptionFlag(true);
        oSettings.SetOptionText(QString());
        QTimer::singleShot(0, [&] { fnDuring(); });
        QTimer oSafety;
        oSafety.setSingleShot(true);
        QObject::connect(&oSafety, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the dialog was left open";
            guitest::RejectOpenModals();
            oDialog.close();
        });
        oSafety.start(10000);
        guitest::Watchdog oWatchdog(8000);
        oBrowse.CaptureBrowse(oDialog);
        EXPECT_TRUE(oSafety.isActive()) << "the browse ended only through the safety timer";
        EXPECT_FALSE(oDialog.isVisible());
        EXPECT_TRUE(m_oOwner.isEnabled());
    }

    void Click(frmExtractTo& oDialog, const char* pButton)
    {
        auto* pButtonWidget = Control<QPushButton>(&oDialog, pButton);
        ASSERT_NE(pButtonWidget, nullptr) << pButton;
        pButtonWidget->click();
    }

    QTemporaryDir m_oDir;
    QString m_sRoot;
    QWidget m_oOwner;
};

struct ControlCase {
    const char* pName;
    const char* pText;
    int iLeft, iTop, iWidth, iHeight;
};

TEST_F(ExtractToTest, ControlsCaptionsAndPlaces)
{
    frmExtractTo oDialog(&m_oOwner);
    EXPECT_EQ(oDialog.windowTitle(), QStringLiteral("Extract To Folder..."));
    EXPECT_EQ(oDialog.size(), QSize(TwipsToPixelsX(7245), TwipsToPixelsY(3930)));
    EXPECT_EQ(oDialog.minimumSize(), oDialog.maximumSize());
    const Qt::WindowFlags eFlags = oDialog.windowFlags();
    EXPECT_FALSE(eFlags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(eFlags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(eFlags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(oDialog.parentWidget(), &m_oOwner);
    EXPECT_FALSE(oDialog.windowIcon().isNull());

    const ControlCase vCases[] = {
        {"lblExtractTo", "Extract To:", 120, 60, 2415, 195},
        {"cboExtractTo", "Combo1", 60, 300, 2115, 315},
        {"cmdPick", nullptr, 2220, 300, 315, 315},
        {"chkUseFolderNames", "&Use Folder Names", 60, 780, 2475, 255},
        {"chkOverwritePrompt", "&Overwrite Prompt", 60, 1020, 2475, 255},
        {"Label1", "Label1", 60, 3180, 2535, 675},
        {"imgTARN", nullptr, 75, 3255, 2490, 495},
        {"lblFolder", "Folder/Dirs", 2640, 60, 2895, 195},
        {"picCapture", nullptr, 2640, 300, 3255, 3555},
        {"cmdExtract", "&Extract To", 6000, 60, 1215, 375},
        {"cmdCancel", "Cancel", 6000, 480, 1215, 375},
        {"cmdNewFolder", "&New Folder...", 6000, 3480, 1215, 375},
    };
    for (const ControlCase& c : vCases) {
        SCOPED_TRACE(c.pName);
        QWidget* pControl = Control<QWidget>(&oDialog, c.pName);
        ASSERT_NE(pControl, nullptr);
        EXPECT_EQ(pControl->geometry(), TwipsRect(c.iLeft, c.iTop, c.iWidth, c.iHeight));
        if (!c.pText)
            continue;
        QString sText;
        if (auto* pButton = qobject_cast<QAbstractButton*>(pControl))
            sText = pButton->text();
        else if (auto* pLabel = qobject_cast<QLabel*>(pControl))
            sText = pLabel->text();
        else if (auto* pCombo = qobject_cast<QComboBox*>(pControl))
            sText = pCombo->currentText();
        EXPECT_EQ(sText, QString::fromLatin1(c.pText));
    }

    auto* pCombo = Control<QComboBox>(&oDialog, "cboExtractTo");
    EXPECT_TRUE(pCombo->isEditable());
    EXPECT_EQ(pCombo->count(), 0);

    auto* pPick = Control<QPushButton>(&oDialog, "cmdPick");
    if (FontIsInstalled(QStringLiteral("Marlett"))) {
        EXPECT_EQ(pPick->text(), QStringLiteral("4"));
        EXPECT_EQ(QFontInfo(pPick->font()).family(), QStringLiteral("Marlett"));
    } else {
        EXPECT_EQ(pPick->text(), QString(QChar(0x25BA)));
    }

    auto* pLabel1 = Control<QLabel>(&oDialog, "Label1");
    EXPECT_EQ(pLabel1->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(pLabel1->autoFillBackground());
    EXPECT_EQ(pLabel1->frameShape(), QFrame::Box);
    auto* pLogo = Control<QLabel>(&oDialog, "imgTARN");
    EXPECT_FALSE(pLogo->pixmap().isNull());
    // The logo lies above its backdrop.
    EXPECT_GT(oDialog.children().indexOf(pLogo), oDialog.children().indexOf(pLabel1));

    EXPECT_DOUBLE_EQ(oDialog.font().pointSizeF(), 8.25);
    if (FontIsInstalled(QStringLiteral("Tahoma"))) {
        EXPECT_EQ(QFontInfo(oDialog.font()).family(), QStringLiteral("Tahoma"));
    }
    EXPECT_EQ(pLabel1->font().family(), QStringLiteral("MS Sans Serif"));
    if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf"))) {
        EXPECT_EQ(QFontInfo(pLabel1->font()).family(), QStringLiteral("MS Sans Serif"));
    }
    EXPECT_EQ(Control<QWidget>(&oDialog, "picCapture")->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(Control<QFrame>(&oDialog, "picCapture")->frameShape(), QFrame::StyledPanel);
}

TEST_F(ExtractToTest, ShowsItselfWithTheTreeAndTheOwnerDisabled)
{
    frmExtractTo oDialog(&m_oOwner);
    Run(oDialog, Path("two"), [&] {
        EXPECT_TRUE(oDialog.isVisible());
        EXPECT_FALSE(oDialog.isModal());
        EXPECT_TRUE(oDialog.isEnabled());
        // Centred on the owner; a real window system may shift it for its frames.
        const QPoint oOffset = oDialog.geometry().center() - m_oOwner.geometry().center();
        if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
            EXPECT_LE(oOffset.manhattanLength(), 2);
        } else {
            EXPECT_TRUE(m_oOwner.geometry().contains(oDialog.geometry().center()));
        }
        EXPECT_FALSE(m_oOwner.isEnabled());
        EXPECT_EQ(Control<QFrame>(&oDialog, "picCapture")->frameShape(), QFrame::NoFrame);
        QTreeWidget* pTree = Tree(&oDialog);
        ASSERT_NE(pTree, nullptr);
        EXPECT_TRUE(pTree->isEnabled());
        // OptionFlag opens the starting folder.
        QTreeWidgetItem* pStart = FindItem(pTree, Path("two"));
        ASSERT_NE(pStart, nullptr);
        EXPECT_TRUE(pStart->isExpanded());
        guitest::SaveScreenshot(&oDialog, QStringLiteral("frmExtractTo"));
        Click(oDialog, "cmdCancel");
    });
}

struct MruCase {
    const char* pName;
    QStringList vAdded; // in the order of Add: the last is item 1
    QStringList vListed;
};

void PrintTo(const MruCase& c, std::ostream* pOut) { *pOut << c.pName; }

class ExtractToMruTest : public ExtractToTest, public ::testing::WithParamInterface<MruCase> {};

TEST_P(ExtractToMruTest, RecentFoldersFillTheList)
{
    cMRU cTheMRU;
    for (const QString& s : GetParam().vAdded)
        cTheMRU.Add(s);
    frmExtractTo oDialog(&m_oOwner);
    oDialog.LoadMRU(cTheMRU);
    Run(oDialog, Path("one"), [&] {
        auto* pCombo = Control<QComboBox>(&oDialog, "cboExtractTo");
        QStringList vListed;
        for (int i = 0; i < pCombo->count(); ++i)
            vListed << pCombo->itemText(i);
        EXPECT_EQ(vListed, GetParam().vListed);
        // Filling the list leaves the edit part to the tree's selection.
        EXPECT_EQ(pCombo->currentText(), Path("one"));
        Click(oDialog, "cmdCancel");
    });
}

INSTANTIATE_TEST_SUITE_P(Lists, ExtractToMruTest, ::testing::Values(
    MruCase{"Empty", {}, {}},
    MruCase{"One", {"/a"}, {"/a"}},
    MruCase{"Three", {"/a", "/b", "/c"}, {"/c", "/b", "/a"}},
    MruCase{"Repeated", {"/a", "/b", "/a"}, {"/a", "/b"}}),
    [](const auto& info) { return std::string(info.param.pName); });

TEST_F(ExtractToTest, StartsInTheInitialFolderWithTheCaretAtTheEnd)
{
    frmExtractTo oDialog(&m_oOwner);
    Run(oDialog, Path("two/inner"), [&] {
        EXPECT_EQ(oDialog.SelectedFolder(), Path("two/inner"));
        QLineEdit* pEdit = Control<QComboBox>(&oDialog, "cboExtractTo")->lineEdit();
        ASSERT_NE(pEdit, nullptr);
        EXPECT_EQ(pEdit->text(), Path("two/inner"));
        EXPECT_EQ(pEdit->cursorPosition(), pEdit->text().size());
        EXPECT_FALSE(pEdit->hasSelectedText());
        Click(oDialog, "cmdExtract");
    });
    EXPECT_FALSE(oDialog.Cancelled());
    EXPECT_EQ(oDialog.SelectedFolder(), Path("two/inner"));
}

TEST_F(ExtractToTest, AClickInTheTreeIsReported)
{
    frmExtractTo oDialog(&m_oOwner);
    Run(oDialog, m_sRoot, [&] {
        QTreeWidget* pTree = Tree(&oDialog);
        ASSERT_NE(pTree, nullptr);
        QTreeWidgetItem* pThree = FindItem(pTree, Path("three"));
        ASSERT_NE(pThree, nullptr);
        pTree->scrollToItem(pThree);
        QCoreApplication::processEvents(); // the view lays its items out later
        ASSERT_FALSE(pTree->visualItemRect(pThree).isEmpty());
        QTest::mouseClick(pTree->viewport(), Qt::LeftButton, {}, pTree->visualItemRect(pThree).topLeft() + QPoint(8, 4));
        EXPECT_EQ(oDialog.SelectedFolder(), Path("three"));
        EXPECT_EQ(Control<QComboBox>(&oDialog, "cboExtractTo")->currentText(), Path("three"));
        Click(oDialog, "cmdExtract");
    });
    EXPECT_EQ(oDialog.SelectedFolder(), Path("three"));
}

// How the folder in the box reaches the result: chosen in the tree, picked with the arrow
// button, typed or chosen from the list and left unpicked, missing, or relative.
struct ResultCase {
    const char* pName;
    const char* pTyped;      // put into the box; nullptr: nothing typed, a tree click instead
    bool bPick;              // press the arrow button before Extract To
    bool bPickMessage;       // the arrow button says the folder does not exist
    const char* pResult;     // relative to the test folder
};

void PrintTo(const ResultCase& c, std::ostream* pOut) { *pOut << c.pName; }

class ExtractToResultTest : public ExtractToTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ExtractToResultTest, TheBoxsFolderIsWhereFilesGo)
{
    const ResultCase& c = GetParam();
    cMRU cTheMRU;
    cTheMRU.Add(Path("three"));
    frmExtractTo oDialog(&m_oOwner);
    oDialog.LoadMRU(cTheMRU);
    std::shared_ptr<guitest::ModalAnswer> pMessage;
    Run(oDialog, Path("one"), [&] {
        auto* pCombo = Control<QComboBox>(&oDialog, "cboExtractTo");
        QTreeWidget* pTree = Tree(&oDialog);
        ASSERT_NE(pTree, nullptr);
        if (c.pTyped == nullptr) {
            pTree->setCurrentItem(FindItem(pTree, Path("two")));
        } else if (QString::fromLatin1(c.pTyped) == QLatin1String("<list>")) {
            pCombo->setCurrentIndex(0); // the recent folder
        } else {
            pCombo->setEditText(QString::fromLatin1(c.pTyped).replace(QStringLiteral("<root>"), m_sRoot));
        }
        if (c.bPick) {
            pMessage = guitest::AnswerNextModal(guitest::ClickButton(QStringLiteral("OK")), 2000);
            Click(oDialog, "cmdPick");
            (void)QTest::qWaitFor([&] { return pMessage->bRan; }, c.bPickMessage ? 3000 : 100);
            EXPECT_EQ(pMessage->bRan, c.bPickMessage);
            if (c.bPickMessage) {
                EXPECT_EQ(pMessage->sWindowTitle, QStringLiteral("Corvex"));
                EXPECT_TRUE(pMessage->sText.contains(Path(c.pResult))) << pMessage->sText.toStdString();
                EXPECT_EQ(oDialog.SelectedFolder(), Path("one")) << "a missing folder changes no selection";
            } else {
                EXPECT_EQ(oDialog.SelectedFolder(), Path(c.pResult));
            }
        }
        Click(oDialog, "cmdExtract");
    });
    EXPECT_FALSE(oDialog.Cancelled());
    EXPECT_EQ(oDialog.SelectedFolder(), Path(c.pResult));
    EXPECT_FALSE(QFileInfo::exists(Path("missing"))) << "the dialog makes no folder of its own";
}

INSTANTIATE_TEST_SUITE_P(Folders, ExtractToResultTest, ::testing::Values(
    ResultCase{"ClickedInTheTree", nullptr, false, false, "two"},
    ResultCase{"TypedAndPicked", "<root>/three", true, false, "three"},
    ResultCase{"TypedNotPicked", "<root>/two/inner", false, false, "two/inner"},
    ResultCase{"RecentNotPicked", "<list>", false, false, "three"},
    ResultCase{"MissingNotPicked", "<root>/missing", false, false, "missing"},
    ResultCase{"MissingPicked", "<root>/missing", true, true, "missing"},
    ResultCase{"RelativeNotPicked", "../two/inner", false, false, "two/inner"},
    ResultCase{"RelativePicked", "../three", true, false, "three"}),
    [](const auto& info) { return std::string(info.param.pName); });

TEST_F(ExtractToTest, StartsWithTheFocusInTheBoxAndItsTextSelected)
{
    frmExtractTo oDialog(&m_oOwner);
    Run(oDialog, Path("two"), [&] {
        auto* pCombo = Control<QComboBox>(&oDialog, "cboExtractTo");
        (void)QTest::qWaitFor([&] { return pCombo->hasFocus() || oDialog.focusWidget() == pCombo; }, 1000);
        EXPECT_EQ(oDialog.focusWidget(), pCombo);
        EXPECT_EQ(pCombo->lineEdit()->selectedText(), Path("two"));
        Click(oDialog, "cmdCancel");
    });
}

// An empty or blank box is no folder: Extract To waits for one, and a folder enables it.
class ExtractToEmptyBoxTest : public ExtractToTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExtractToEmptyBoxTest, KeepsExtractToDisabled)
{
    frmExtractTo oDialog(&m_oOwner);
    bool bEnabledWithFolder = false;
    Run(oDialog, Path("one"), [&] {
        auto* pCombo = Control<QComboBox>(&oDialog, "cboExtractTo");
        auto* pExtract = Control<QPushButton>(&oDialog, "cmdExtract");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pCombo->currentText() == Path("one"); }, 3000));
        bEnabledWithFolder = pExtract->isEnabled();
        pCombo->setEditText(QString::fromLatin1(GetParam()));
        EXPECT_FALSE(pExtract->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(&oDialog, "cmdPick")->isEnabled());
        // Neither the button nor Enter (the pick button's) does anything now.
        pExtract->click();
        QTest::keyClick(pCombo, Qt::Key_Return);
        EXPECT_TRUE(oDialog.isVisible());
        Click(oDialog, "cmdCancel");
    });
    EXPECT_TRUE(bEnabledWithFolder);
    EXPECT_TRUE(oDialog.Cancelled());
}

INSTANTIATE_TEST_SUITE_P(Boxes, ExtractToEmptyBoxTest, ::testing::Values("", "   "),
                         [](const auto& info) { return *info.param ? std::string("Blank") : std::string("Empty"); });

TEST_F(ExtractToTest, ARecentFolderChosenFromTheListMovesTheTreeAndNewFolderWorksThere)
{
    cMRU cTheMRU;
    cTheMRU.Add(Path("three"));
    frmExtractTo oDialog(&m_oOwner);
    oDialog.LoadMRU(cTheMRU);
    QString sInputDefault;
    Run(oDialog, Path("one"), [&] {
        auto* pCombo = Control<QComboBox>(&oDialog, "cboExtractTo");
        QTreeWidget* pTree = Tree(&oDialog);
        ASSERT_NE(pTree, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return oDialog.SelectedFolder() == Path("one"); }, 3000));
        // The user goes down the list with the keyboard, as with the mouse: the box takes the
        // recent folder and the tree follows.
        pCombo->setFocus();
        QTest::keyClick(pCombo, Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([&] { return oDialog.SelectedFolder() == Path("three"); }, 3000));
        ASSERT_NE(pTree->currentItem(), nullptr);
        EXPECT_EQ(pTree->currentItem()->data(0, Qt::UserRole).toString(), Path("three"));
        EXPECT_EQ(pCombo->currentText(), Path("three"));
        auto pInput = guitest::AnswerNextModal([&](QWidget* pModal) {
            auto* pDialog = qobject_cast<QInputDialog*>(pModal);
            ASSERT_NE(pDialog, nullptr);
            sInputDefault = pDialog->textValue();
            pDialog->setTextValue(QStringLiteral("fresh"));
            pDialog->accept();
        });
        Click(oDialog, "cmdNewFolder");
        EXPECT_TRUE(pInput->bRan);
        Click(oDialog, "cmdExtract");
    });
    EXPECT_EQ(sInputDefault, Path("three"));
    EXPECT_TRUE(QFileInfo(Path("three/fresh")).isDir());
    EXPECT_FALSE(oDialog.Cancelled());
    EXPECT_EQ(oDialog.SelectedFolder(), Path("three/fresh"));
}

struct NewFolderCase {
    const char* pName;
    const char* pAnswer;  // nullptr: Cancel in the input box; relative to the test folder
    bool bExpectMessage;
    bool bExpectSelected; // the answer becomes the selected folder
    const char* pTyped = nullptr; // typed as it stands instead; pAnswer is then where it goes
};

void PrintTo(const NewFolderCase& c, std::ostream* pOut) { *pOut << c.pName; }

class ExtractToNewFolderTest : public ExtractToTest, public ::testing::WithParamInterface<NewFolderCase> {};

TEST_P(ExtractToNewFolderTest, NewFolder)
{
    const NewFolderCase& c = GetParam();
    const QString sAnswer = c.pAnswer == nullptr ? QString() : (*c.pAnswer ? Path(c.pAnswer) : QString());
    frmExtractTo oDialog(&m_oOwner);
    QString sInputTitle, sInputLabel, sInputDefault;
    std::shared_ptr<guitest::ModalAnswer> pMessage;
    Run(oDialog, Path("one"), [&] {
        auto pInput = guitest::AnswerNextModal([&](QWidget* pModal) {
            auto* pDialog = qobject_cast<QInputDialog*>(pModal);
            ASSERT_NE(pDialog, nullptr);
            sInputTitle = pDialog->windowTitle();
            sInputLabel = pDialog->labelText();
            sInputDefault = pDialog->textValue();
            if (c.pAnswer == nullptr) {
                pDialog->reject();
                return;
            }
            pMessage = guitest::AnswerNextModal(guitest::ClickButton(QStringLiteral("OK")), 2000);
            pDialog->setTextValue(c.pTyped ? QString::fromLatin1(c.pTyped) : sAnswer);
            pDialog->accept();
        });
        Click(oDialog, "cmdNewFolder");
        // The message box, if any, opens right after the input box closes.
        (void)QTest::qWaitFor([&] { return pMessage && pMessage->bRan; }, c.bExpectMessage ? 3000 : 100);
        EXPECT_TRUE(pInput->bRan);
        Click(oDialog, "cmdExtract");
    });
    EXPECT_EQ(sInputTitle, QStringLiteral("Corvex"));
    EXPECT_EQ(sInputLabel, QStringLiteral("Please enter the folder name."));
    EXPECT_EQ(sInputDefault, Path("one"));
    EXPECT_EQ(pMessage && pMessage->bRan, c.bExpectMessage);
    if (c.bExpectMessage) {
        EXPECT_EQ(pMessage->sWindowTitle, QStringLiteral("Corvex"));
        EXPECT_TRUE(pMessage->sText.startsWith(QStringLiteral("An error occurred: "))) << pMessage->sText.toStdString();
        EXPECT_GT(pMessage->sText.size(), QStringLiteral("An error occurred: ").size());
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("newsub"))) << "made in the working folder";
    if (c.bExpectSelected) {
        EXPECT_TRUE(QFileInfo(sAnswer).isDir());
        EXPECT_EQ(oDialog.SelectedFolder(), sAnswer);
    } else {
        EXPECT_EQ(oDialog.SelectedFolder(), Path("one"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExtractToNewFolderTest, ::testing::Values(
    NewFolderCase{"New", "one/fresh", false, true},
    NewFolderCase{"Existing", "two", true, false},
    NewFolderCase{"MissingParent", "nowhere/fresh", true, false},
    NewFolderCase{"Empty", "", false, false},
    NewFolderCase{"Cancelled", nullptr, false, false},
    NewFolderCase{"PlainNameInTheSelectedFolder", "one/newsub", false, true, "newsub"}),
    [](const auto& info) { return std::string(info.param.pName); });

TEST_F(ExtractToTest, ExistingFolderMessageCarriesTheSystemsDescription)
{
    frmExtractTo oDialog(&m_oOwner);
    std::shared_ptr<guitest::ModalAnswer> pMessage;
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    Run(oDialog, Path("one"), [&] {
        guitest::AnswerNextModal([&](QWidget* pModal) {
            pMessage = guitest::AnswerNextModal([&](QWidget* pBox) {
                if (auto* pMessageBox = qobject_cast<QMessageBox*>(pBox))
                    eIcon = pMessageBox->icon();
                guitest::ClickButton(QStringLiteral("OK"))(pBox);
            });
            auto* pInput = qobject_cast<QInputDialog*>(pModal);
            pInput->setTextValue(Path("two"));
            pInput->accept();
        });
        Click(oDialog, "cmdNewFolder");
        (void)QTest::qWaitFor([&] { return pMessage && pMessage->bRan; }, 3000);
        Click(oDialog, "cmdCancel");
    });
    ASSERT_TRUE(pMessage && pMessage->bRan);
    EXPECT_EQ(pMessage->sText, QStringLiteral("An error occurred: File exists"));
    EXPECT_EQ(eIcon, QMessageBox::Warning);
}

struct CloseCase {
    const char* pName;
    std::function<void(frmExtractTo&)> fnClose;
    bool bCancelled;
};

void PrintTo(const CloseCase& c, std::ostream* pOut) { *pOut << c.pName; }

class ExtractToCloseTest : public ExtractToTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ExtractToCloseTest, EveryWayOutEndsTheBrowseAndGivesTheOwnerBack)
{
    frmExtractTo oDialog(&m_oOwner);
    oDialog.SetOverwritePrompt(true);
    oDialog.SetUseFolderNames(false);
    Run(oDialog, Path("two"), [&] {
        auto* pOverwrite = Control<QCheckBox>(&oDialog, "chkOverwritePrompt");
        auto* pFolders = Control<QCheckBox>(&oDialog, "chkUseFolderNames");
        EXPECT_TRUE(pOverwrite->isChecked());
        EXPECT_FALSE(pFolders->isChecked());
        pOverwrite->click();
        pFolders->click();
        EXPECT_FALSE(oDialog.OverwritePrompt());
        EXPECT_TRUE(oDialog.UseFolderNames());
        GetParam().fnClose(oDialog);
    });
    EXPECT_EQ(oDialog.Cancelled(), GetParam().bCancelled);
    EXPECT_EQ(oDialog.SelectedFolder(), Path("two"));
    EXPECT_FALSE(oDialog.OverwritePrompt());
    EXPECT_TRUE(oDialog.UseFolderNames());
    (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == &m_oOwner; }, 1000);
    EXPECT_EQ(QApplication::activeWindow(), &m_oOwner);
}

INSTANTIATE_TEST_SUITE_P(Ways, ExtractToCloseTest, ::testing::Values(
    CloseCase{"ExtractTo", [](frmExtractTo& d) { d.findChild<QPushButton*>("cmdExtract")->click(); }, false},
    CloseCase{"Cancel", [](frmExtractTo& d) { d.findChild<QPushButton*>("cmdCancel")->click(); }, true},
    CloseCase{"CloseBox", [](frmExtractTo& d) { d.close(); }, true},
    CloseCase{"EscInTheTree", [](frmExtractTo& d) { QTest::keyClick(Tree(&d), Qt::Key_Escape); }, true},
    CloseCase{"EscInTheDialog", [](frmExtractTo& d) {
        QTest::keyClick(d.findChild<QPushButton*>("cmdNewFolder"), Qt::Key_Escape); }, true}),
    [](const auto& info) { return std::string(info.param.pName); });

} // namespace

namespace {

struct StartCase {
    const char* pName;
    QFile::Permissions ePermissions; // of the program's folder; empty: no such folder
    bool bHome;                      // the browse starts in the home folder
};

void PrintTo(const StartCase& c, std::ostream* pOut) { *pOut << c.pName; }

class StartFolderTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartFolderTest, AProgramFolderTheUserCannotWriteGivesTheHomeFolder)
{
    const StartCase& c = GetParam();
    QTemporaryDir oDir;
    ASSERT_TRUE(oDir.isValid());
    const QString sProgram = oDir.filePath(QStringLiteral("bin"));
    if (c.ePermissions) {
        ASSERT_TRUE(QDir().mkdir(sProgram));
        ASSERT_TRUE(QFile::setPermissions(sProgram, c.ePermissions));
    }
    EXPECT_EQ(ExtractStartFolder(sProgram), c.bHome ? QDir::homePath() : sProgram);
    QFile::setPermissions(sProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Folders, StartFolderTest, ::testing::Values(
    StartCase{"Writable", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, false},
    StartCase{"ReadOnly", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther, true},
    StartCase{"Missing", {}, true}),
    [](const auto& info) { return std::string(info.param.pName); });

// An installed program's folder is the system's, also where the user may write it (root may
// write /usr/bin).
class InstalledStartFolderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InstalledStartFolderTest, GivesTheHomeFolder)
{
    EXPECT_EQ(ExtractStartFolder(QString::fromLatin1(GetParam())), QDir::homePath());
}

INSTANTIATE_TEST_SUITE_P(Prefixes, InstalledStartFolderTest,
                         ::testing::Values("/usr/bin", "/usr/local/bin", "/opt/corvex/bin", "/bin", "/usr"),
                         [](const auto& info) {
                             QString s = QString::fromLatin1(info.param);
                             return s.replace(QLatin1Char('/'), QLatin1Char('_')).toStdString();
                         });

} // namespace
