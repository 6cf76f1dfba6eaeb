// The overwrite and password prompts, asked the way the archive object's events ask them.
#include "AppTestFixture.h"

#include "app/frmOverwrite.h"
#include "app/frmPassword.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace {

enum class Close { Yes, No, Cancel, Enter, Esc, CloseBox };

struct OverwriteCase {
    const char* sName;
    Close eClose;
    bool bAllFiles;
    int32_t eExpected;
};

void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.sName; }

void CloseOverwrite(frmOverwrite* pDlg, Close eClose)
{
    switch (eClose) {
    case Close::Yes: pDlg->cmdYes->click(); break;
    case Close::No: pDlg->cmdNo->click(); break;
    case Close::Cancel: pDlg->cmdCancel->click(); break;
    case Close::Enter: QTest::keyClick(pDlg, Qt::Key_Return); break;
    case Close::Esc: QTest::keyClick(pDlg, Qt::Key_Escape); break;
    case Close::CloseBox: pDlg->close(); break;
    }
}

class OverwriteAnswerTest : public AppTest, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P(OverwriteAnswerTest, MapsTheClosingButtonAndTheCheckBox)
{
    const OverwriteCase c = GetParam();
    QString sQuestion;
    bool bWasDialog = false;
    auto answer = AnswerDialog<frmOverwrite>([&](frmOverwrite* pDlg) {
        bWasDialog = true;
        sQuestion = pDlg->lblCaption->text();
        pDlg->chkAllFiles->setChecked(c.bAllFiles);
        CloseOverwrite(pDlg, c.eClose);
    });
    int32_t eResponse = OverwriteNo;
    Window().OverWritePrompt(QStringLiteral("C:\\out\\a.txt"), eResponse);
    ASSERT_TRUE(answer->bRan);
    EXPECT_TRUE(bWasDialog);
    EXPECT_EQ(answer->sWindowTitle, QStringLiteral("File Exists"));
    EXPECT_EQ(sQuestion, QStringLiteral("Do you want to overwrite the existing copy of C:\\out\\a.txt?"));
    EXPECT_EQ(eResponse, c.eExpected);
}

INSTANTIATE_TEST_SUITE_P(
    OverwritePrompt, OverwriteAnswerTest,
    ::testing::Values(OverwriteCase{"YesClear", Close::Yes, false, OverwriteYes},
                      OverwriteCase{"YesAll", Close::Yes, true, OverwriteAll},
                      OverwriteCase{"NoClear", Close::No, false, OverwriteNo},
                      OverwriteCase{"NoAll", Close::No, true, OverwriteNone},
                      OverwriteCase{"CancelClear", Close::Cancel, false, OverwriteNone},
                      OverwriteCase{"CancelAll", Close::Cancel, true, OverwriteNone},
                      OverwriteCase{"EnterMeansNo", Close::Enter, false, OverwriteNo},
                      OverwriteCase{"EnterAll", Close::Enter, true, OverwriteNone},
                      OverwriteCase{"EscClear", Close::Esc, false, OverwriteNone},
                      OverwriteCase{"CloseBoxClear", Close::CloseBox, false, OverwriteNone},
                      OverwriteCase{"CloseBoxAll", Close::CloseBox, true, OverwriteNone}),
    [](const ::testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.sName); });

class PromptTest : public AppTest
{
};

TEST_F(PromptTest, OverwriteDialogReportsEachWayOfClosing)
{
    // The raw dialog values behind the table: Cancel answers "all", the close box nothing.
    struct {
        Close eClose;
        int32_t lResponse;
        bool bApplyToAll;
    } const vCases[] = {{Close::Yes, frmOverwrite::IDYES, true},
                        {Close::No, frmOverwrite::IDNO, true},
                        {Close::Cancel, frmOverwrite::IDCANCEL, true},
                        {Close::CloseBox, frmOverwrite::IDCANCEL, false}};
    for (const auto& c : vCases) {
        frmOverwrite dlg(&Window());
        EXPECT_EQ(dlg.Response(), frmOverwrite::IDCANCEL);
        EXPECT_FALSE(dlg.ApplyToAll());
        auto answer = guitest::AnswerNextModal([&](QWidget*) {
            dlg.chkAllFiles->setChecked(c.eClose != Close::CloseBox);
            CloseOverwrite(&dlg, c.eClose);
        });
        dlg.exec();
        ASSERT_TRUE(answer->bRan);
        EXPECT_EQ(dlg.Response(), c.lResponse) << static_cast<int>(c.eClose);
        EXPECT_EQ(dlg.ApplyToAll(), c.bApplyToAll) << static_cast<int>(c.eClose);
    }
}

TEST_F(PromptTest, OverwriteDialogLayout)
{
    frmOverwrite dlg(&Window());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("File Exists"));
    EXPECT_EQ(dlg.lblCaption->text(), QStringLiteral("x"));
    EXPECT_TRUE(dlg.lblCaption->wordWrap());
    EXPECT_EQ(dlg.cmdYes->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(dlg.cmdNo->text(), QStringLiteral("&No"));
    EXPECT_EQ(dlg.cmdCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dlg.chkAllFiles->text(), QStringLiteral("&Apply to All Files"));
    EXPECT_FALSE(dlg.chkAllFiles->isChecked());
    EXPECT_TRUE(dlg.cmdNo->isDefault());
    EXPECT_FALSE(dlg.cmdYes->isDefault());
    EXPECT_EQ(dlg.font().family(), QStringLiteral("Tahoma"));
    EXPECT_DOUBLE_EQ(dlg.font().pointSizeF(), 8.25);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()); // fixed border

    dlg.SetTheCaption(QStringLiteral("Do you want to overwrite the existing copy of /tmp/a very long "
                                     "folder name/that wraps over more than one line/a.txt?"));
    auto answer = guitest::AnswerNextModal([&](QWidget* w) {
        guitest::SaveScreenshot(w, QStringLiteral("frmOverwrite"));
        dlg.cmdNo->click();
    });
    dlg.exec();
    ASSERT_TRUE(answer->bRan);
}

struct PasswordCase {
    const char* sName;
    const char* sTyped;
    const char* sExpected;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.sName; }

class PasswordAnswerTest : public AppTest, public ::testing::WithParamInterface<PasswordCase>
{
};

TEST_P(PasswordAnswerTest, HandsOnTheTrimmedPassword)
{
    const PasswordCase c = GetParam();
    auto answer = AnswerDialog<frmPassword>([&](frmPassword* pDlg) {
        pDlg->txtPassword->insert(QString::fromUtf8(c.sTyped));
        QTest::keyClick(pDlg->txtPassword, Qt::Key_Return); // Enter is OK
    });
    QString sPassword;
    bool bCancel = false;
    Window().PasswordRequest(sPassword, bCancel);
    ASSERT_TRUE(answer->bRan);
    EXPECT_EQ(answer->sWindowTitle, QStringLiteral("Enter Password"));
    EXPECT_EQ(sPassword, QString::fromUtf8(c.sExpected));
    EXPECT_FALSE(bCancel);
}

INSTANTIATE_TEST_SUITE_P(PasswordPrompt, PasswordAnswerTest,
                         ::testing::Values(PasswordCase{"Plain", "s3cret", "s3cret"},
                                           PasswordCase{"BlanksAround", "  pass word  ", "pass word"},
                                           PasswordCase{"TabsStay", "\tpw\t", "\tpw\t"},
                                           PasswordCase{"NonAscii", "p\xc3\xa4ssw\xc3\xb6rt", "p\xc3\xa4ssw\xc3\xb6rt"}),
                         [](const ::testing::TestParamInfo<PasswordCase>& info) {
                             return std::string(info.param.sName);
                         });

TEST_F(PromptTest, BlankPasswordIsRefusedUntilCancelled)
{
    QString sHint;
    QString sHintTitle;
    QMessageBox::Icon eHintIcon = QMessageBox::NoIcon;
    bool bStillOpen = false;
    QString sTextAfter;
    bool bFocusBack = false;
    auto answer = AnswerDialog<frmPassword>([&](frmPassword* pDlg) {
        QTest::keyClicks(pDlg->txtPassword, QStringLiteral("   "));
        auto hint = AnswerMessageBox(eHintIcon, QStringLiteral("frmPassword-blank"));
        pDlg->cmdOK->click();
        sHint = hint->sText;
        sHintTitle = hint->sWindowTitle;
        bStillOpen = pDlg->isVisible() && hint->bRan;
        sTextAfter = pDlg->txtPassword->text();
        bFocusBack = pDlg->focusWidget() == pDlg->txtPassword;
        QTest::keyClick(pDlg, Qt::Key_Escape);
    });
    QString sPassword = QStringLiteral("as it came");
    bool bCancel = false;
    Window().PasswordRequest(sPassword, bCancel);
    ASSERT_TRUE(answer->bRan);
    EXPECT_EQ(sHint, QStringLiteral("Please enter a password."));
    EXPECT_TRUE(sHintTitle.isEmpty()); // the application's title shows instead
    EXPECT_EQ(eHintIcon, QMessageBox::Information);
    EXPECT_TRUE(bStillOpen);
    EXPECT_EQ(sTextAfter, QStringLiteral("   "));
    EXPECT_TRUE(bFocusBack);
    EXPECT_TRUE(bCancel);
    EXPECT_EQ(sPassword, QStringLiteral("as it came"));
}

TEST_F(PromptTest, PasswordCancelAndCloseBoxLeaveThePassword)
{
    for (const bool bCloseBox : {false, true}) {
        auto answer = AnswerDialog<frmPassword>([&](frmPassword* pDlg) {
            QTest::keyClicks(pDlg->txtPassword, QStringLiteral("typed"));
            if (bCloseBox)
                pDlg->close();
            else
                pDlg->cmdCancel->click();
        });
        QString sPassword;
        bool bCancel = false;
        Window().PasswordRequest(sPassword, bCancel);
        ASSERT_TRUE(answer->bRan);
        EXPECT_TRUE(bCancel) << bCloseBox;
        EXPECT_TRUE(sPassword.isEmpty()) << bCloseBox;
    }
}

TEST_F(PromptTest, PasswordDialogLayout)
{
    frmPassword dlg(&Window());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Enter Password"));
    EXPECT_TRUE(dlg.Cancelled());
    EXPECT_TRUE(dlg.Password().isEmpty());
    EXPECT_EQ(dlg.lblPassword->text(), QStringLiteral("Password:"));
    EXPECT_EQ(dlg.lblInfo->text(),
              QStringLiteral("Note: the password will be applied to files you subsequently extract from this "
                             "archive, and will be automatically cleated when the archive is closed."));
    EXPECT_EQ(dlg.cmdOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.cmdCancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(dlg.cmdOK->isDefault());
    EXPECT_EQ(dlg.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                  dlg.txtPassword),
              '*');
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_EQ(dlg.font().family(), QStringLiteral("Tahoma"));

    // At most 254 characters go in.
    QTest::keyClicks(dlg.txtPassword, QString(300, QLatin1Char('k')));
    EXPECT_EQ(dlg.txtPassword->text().size(), 254);

    auto answer = guitest::AnswerNextModal([&](QWidget* w) {
        guitest::SaveScreenshot(w, QStringLiteral("frmPassword"));
        dlg.cmdOK->click();
    });
    dlg.exec();
    ASSERT_TRUE(answer->bRan);
    EXPECT_FALSE(dlg.Cancelled());
    EXPECT_EQ(dlg.Password(), QString(254, QLatin1Char('k')));
}

} // namespace
