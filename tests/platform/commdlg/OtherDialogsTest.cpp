// ChooseColorA, ChooseFontA, PrintDlgA and PageSetupDlgA against the real dialogs, driven
// offscreen, and cancel for every dialog kind.
#include "platform/commdlg/CommDlg.h"
#include "platform/commdlg/PrinterDC.h"

#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DialogTest : public ::testing::Test {
protected:
    void TearDown() override { guitest::RejectOpenModals(); }
    guitest::Watchdog watchdog{10000};
};

template <class T>
T* As(QWidget* w)
{
    auto* d = qobject_cast<T*>(w);
    EXPECT_NE(d, nullptr) << "unexpected window " << w->metaObject()->className();
    return d;
}

// ---- Colour ---------------------------------------------------------------------------------

TEST_F(DialogTest, ColourPickedFromTheBasicColours)
{
    COLORREF aCustom[16] = {};
    aCustom[0] = 0x00112233;
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = 0x000000FF;
    cc.lpCustColors = aCustom;
    cc.Flags = CC_RGBINIT | CC_SOLIDCOLOR | CC_PREVENTFULLOPEN;
    QColor initial, custom0;
    bool bPickerVisible = true, bDefineEnabled = true;
    guitest::AnswerNextModal([&](QWidget* w) {
        auto* d = As<QColorDialog>(w);
        if (!d)
            return;
        initial = d->currentColor();
        custom0 = QColorDialog::customColor(0);
        for (QWidget* c : d->findChildren<QWidget*>())
            if (QByteArray(c->metaObject()->className()).endsWith("QColorPicker"))
                bPickerVisible = c->isVisible();
        if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("defineCustomColors")))
            bDefineEnabled = b->isEnabled();
        // The basic colours are the first well; pick the cell in row 1, column 2.
        QWidget* pWell = nullptr;
        for (QWidget* c : d->findChildren<QWidget*>())
            if (QByteArray(c->metaObject()->className()).endsWith("QWellArray") && !pWell)
                pWell = c;
        ASSERT_NE(pWell, nullptr);
        const int iCellW = pWell->width() / 8, iCellH = pWell->height() / 6;
        QTest::mouseClick(pWell, Qt::LeftButton, {}, QPoint(2 * iCellW + iCellW / 2, 1 * iCellH + iCellH / 2));
        guitest::SaveScreenshot(d, QStringLiteral("commdlg-color"));
        guitest::ClickButton(QStringLiteral("OK"))(d);
    });
    ASSERT_EQ(ChooseColorA(&cc), 1);
    EXPECT_EQ(initial, QColor(255, 0, 0));
    EXPECT_EQ(custom0, QColor(0x33, 0x22, 0x11));
    EXPECT_FALSE(bPickerVisible);
    EXPECT_FALSE(bDefineEnabled);
    const QColor expected = QColorDialog::standardColor(1 + 2 * 6);
    EXPECT_EQ(cc.rgbResult, static_cast<COLORREF>(expected.red() | (expected.green() << 8) | (expected.blue() << 16)));
    EXPECT_EQ(aCustom[0], 0x00112233u);
}

TEST_F(DialogTest, FullOpenShowsThePicker)
{
    COLORREF aCustom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = aCustom;
    cc.Flags = CC_FULLOPEN | CC_ANYCOLOR;
    bool bPickerVisible = false;
    guitest::AnswerNextModal([&](QWidget* w) {
        auto* d = As<QColorDialog>(w);
        if (!d)
            return;
        for (QWidget* c : d->findChildren<QWidget*>())
            if (QByteArray(c->metaObject()->className()).endsWith("QColorPicker"))
                bPickerVisible = c->isVisible();
        d->setCurrentColor(QColor(10, 20, 30));
        guitest::ClickButton(QStringLiteral("OK"))(d);
    });
    ASSERT_EQ(ChooseColorA(&cc), 1);
    EXPECT_TRUE(bPickerVisible);
    EXPECT_EQ(cc.rgbResult, 0x001E140Au);
}

TEST_F(DialogTest, DefineCustomColorsOpensThePicker)
{
    COLORREF aCustom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = aCustom;
    bool bBefore = true, bAfter = false;
    guitest::AnswerNextModal([&](QWidget* w) {
        QWidget* pPicker = nullptr;
        for (QWidget* c : w->findChildren<QWidget*>())
            if (QByteArray(c->metaObject()->className()).endsWith("QColorPicker"))
                pPicker = c;
        ASSERT_NE(pPicker, nullptr);
        bBefore = pPicker->isVisible();
        guitest::ClickButton(QStringLiteral("Define Custom Colors >>"))(w);
        bAfter = pPicker->isVisible();
        guitest::ClickButton(QStringLiteral("Cancel"))(w);
    });
    EXPECT_EQ(ChooseColorA(&cc), 0);
    EXPECT_FALSE(bBefore);
    EXPECT_TRUE(bAfter);
}

// ---- Font -----------------------------------------------------------------------------------

struct FontRun {
    LOGFONTA lf{};
    CHOOSEFONTA cf{};
    FontRun(DWORD dwFlags, const char* pszFace, LONG lHeight)
    {
        std::strncpy(lf.lfFaceName, pszFace, sizeof lf.lfFaceName - 1);
        lf.lfHeight = lHeight;
        lf.lfWeight = FW_NORMAL;
        cf.lStructSize = sizeof cf;
        cf.lpLogFont = &lf;
        cf.Flags = dwFlags;
    }
};

void SetSize(QFontDialog* d, int iPoints)
{
    QFont f = d->currentFont();
    f.setPointSize(iPoints);
    d->setCurrentFont(f);
}

TEST_F(DialogTest, FontChosenWithEffectsAndColour)
{
    FontRun r(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS, "DejaVu Sans", -16);
    r.cf.rgbColors = 0x00000080; // maroon
    double dInitialSize = 0;
    bool bEffectsShown = false;
    QString sInitialColor;
    guitest::AnswerNextModal([&](QWidget* w) {
        auto* d = As<QFontDialog>(w);
        if (!d)
            return;
        dInitialSize = d->currentFont().pointSizeF();
        for (QGroupBox* g : d->findChildren<QGroupBox*>())
            if (g->title() == QLatin1String("Effects"))
                bEffectsShown = g->isVisible();
        auto* pColor = d->findChild<QComboBox*>(QStringLiteral("textColor"));
        ASSERT_NE(pColor, nullptr);
        sInitialColor = pColor->currentText();
        pColor->setCurrentIndex(pColor->findText(QStringLiteral("Blue")));
        QFont f(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
        f.setUnderline(true);
        d->setCurrentFont(f);
        guitest::SaveScreenshot(d, QStringLiteral("commdlg-font"));
        guitest::ClickButton(QStringLiteral("OK"))(d);
    });
    ASSERT_EQ(ChooseFontA(&r.cf), 1);
    EXPECT_DOUBLE_EQ(dInitialSize, 12.0);
    EXPECT_TRUE(bEffectsShown);
    EXPECT_EQ(sInitialColor, QStringLiteral("Maroon"));
    EXPECT_EQ(r.cf.rgbColors, 0x00FF0000u);
    EXPECT_EQ(r.cf.iPointSize, 140);
    EXPECT_EQ(r.lf.lfHeight, -19);
    EXPECT_EQ(r.lf.lfWeight, FW_BOLD);
    EXPECT_NE(r.lf.lfUnderline, 0);
    EXPECT_TRUE(r.cf.nFontType & BOLD_FONTTYPE);
    EXPECT_TRUE(r.cf.nFontType & SCREEN_FONTTYPE);
    EXPECT_EQ(QByteArray(r.lf.lfFaceName), QByteArray("DejaVu Sans"));
}

TEST_F(DialogTest, FontWithoutEffectsKeepsUnderlineAndColour)
{
    FontRun r(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, "DejaVu Sans", -13);
    r.lf.lfUnderline = 1;
    r.cf.rgbColors = 0x00123456;
    bool bEffectsShown = true;
    guitest::AnswerNextModal([&](QWidget* w) {
        auto* d = As<QFontDialog>(w);
        if (!d)
            return;
        for (QGroupBox* g : d->findChildren<QGroupBox*>())
            if (g->title() == QLatin1String("Effects"))
                bEffectsShown = g->isVisible();
        QFont f = d->currentFont();
        f.setUnderline(false);
        d->setCurrentFont(f);
        guitest::ClickButton(QStringLiteral("OK"))(d);
    });
    ASSERT_EQ(ChooseFontA(&r.cf), 1);
    EXPECT_FALSE(bEffectsShown);
    EXPECT_EQ(r.lf.lfUnderline, 1);
    EXPECT_EQ(r.cf.rgbColors, 0x00123456u);
}

TEST_F(DialogTest, FontSizeOutsideTheLimitsIsRefusedOnOk)
{
    FontRun r(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE, "DejaVu Sans", -16);
    r.cf.nSizeMin = 8;
    r.cf.nSizeMax = 20;
    std::shared_ptr<guitest::ModalAnswer> warning;
    bool bStillOpen = false;
    guitest::AnswerNextModal([&](QWidget* w) {
        auto* d = As<QFontDialog>(w);
        if (!d)
            return;
        SetSize(d, 36);
        warning = guitest::AnswerNextModal([&, d](QWidget* box) {
            guitest::ClickButton(QStringLiteral("OK"))(box);
            bStillOpen = d->isVisible();
            SetSize(d, 18);
            guitest::ClickButton(QStringLiteral("OK"))(d);
        });
        guitest::ClickButton(QStringLiteral("OK"))(d);
    });
    ASSERT_EQ(ChooseFontA(&r.cf), 1);
    ASSERT_TRUE(warning && warning->bRan);
    EXPECT_EQ(warning->sText, QStringLiteral("Size must be between 8 and 20 points."));
    EXPECT_TRUE(bStillOpen);
    EXPECT_EQ(r.cf.iPointSize, 180);
}

struct FontRefusalCase {
    DWORD dwFlags;
    INT nMin, nMax;
    DWORD dwError;
};

class FontRefusalTest : public DialogTest, public ::testing::WithParamInterface<FontRefusalCase> {};

TEST_P(FontRefusalTest, FailsWithoutShowingADialog)
{
    FontRun r(GetParam().dwFlags, "DejaVu Sans", -16);
    r.cf.nSizeMin = GetParam().nMin;
    r.cf.nSizeMax = GetParam().nMax;
    auto shown = guitest::AnswerNextModal([](QWidget* w) { guitest::ClickButton(QStringLiteral("Cancel"))(w); }, 300);
    EXPECT_EQ(ChooseFontA(&r.cf), 0);
    EXPECT_EQ(CommDlgExtendedError(), GetParam().dwError);
    QTest::qWait(50);
    EXPECT_FALSE(shown->bRan);
}

INSTANTIATE_TEST_SUITE_P(Records, FontRefusalTest,
                         ::testing::Values(FontRefusalCase{CF_SCREENFONTS | CF_LIMITSIZE, 20, 8, CFERR_MAXLESSTHANMIN},
                                           // Printer fonts alone with no printer device context.
                                           FontRefusalCase{CF_PRINTERFONTS, 0, 0, CFERR_NOFONTS},
                                           FontRefusalCase{CF_SCREENFONTS | CF_ENABLEHOOK, 0, 0, CDERR_NOHOOK},
                                           FontRefusalCase{CF_SCREENFONTS | CF_ENABLETEMPLATE, 0, 0, CDERR_NOTEMPLATE}));

// ---- Print and page setup ----------------------------------------------------------------------

DEVMODEA LockedDevMode(HGLOBAL h)
{
    DEVMODEA dm{};
    EXPECT_TRUE(commdlg::ReadDevModeHandle(h, dm));
    return dm;
}

// Without a printer the dialog prints to a file; it refuses a folder as that file.
void SetOutputFile(QWidget* pDialog)
{
    if (auto* pFile = pDialog->findChild<QLineEdit*>(QStringLiteral("filename")))
        pFile->setText(QDir(qEnvironmentVariable("CORVEX_TEST_WORK", QDir::tempPath())).filePath(QStringLiteral("print.pdf")));
}

TEST_F(DialogTest, PrintWithAPageRangeAndCopies)
{
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_PAGENUMS | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
    pd.nFromPage = 2;
    pd.nToPage = 3;
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    int iFromShown = 0;
    bool bRangeChecked = false;
    guitest::AnswerNextModal([&](QWidget* w) {
        auto* pFrom = w->findChild<QSpinBox*>(QStringLiteral("from"));
        auto* pTo = w->findChild<QSpinBox*>(QStringLiteral("to"));
        auto* pCopies = w->findChild<QSpinBox*>(QStringLiteral("copies"));
        auto* pRange = w->findChild<QRadioButton*>(QStringLiteral("printRange"));
        ASSERT_TRUE(pFrom && pTo && pCopies && pRange);
        iFromShown = pFrom->value();
        bRangeChecked = pRange->isChecked();
        pTo->setValue(5);
        pFrom->setValue(4);
        pCopies->setValue(3);
        SetOutputFile(w);
        if (QAbstractButton* pOptions = guitest::FindButton(w, QStringLiteral("Options >>")))
            pOptions->click();
        guitest::SaveScreenshot(w, QStringLiteral("commdlg-print"));
        guitest::ClickButton(QStringLiteral("Print"))(w);
    });
    ASSERT_EQ(PrintDlgA(&pd), 1) << CommDlgExtendedError();
    EXPECT_EQ(iFromShown, 2);
    EXPECT_TRUE(bRangeChecked);
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_EQ(pd.nFromPage, 4);
    EXPECT_EQ(pd.nToPage, 5);
    EXPECT_EQ(pd.nCopies, 1);
    ASSERT_NE(pd.hDevMode, nullptr);
    EXPECT_EQ(LockedDevMode(pd.hDevMode).dmCopies, 3);
    QPrinter* pPrinter = commdlg::PrinterFromDC(pd.hDC);
    ASSERT_NE(pPrinter, nullptr);
    EXPECT_EQ(pPrinter->copyCount(), 3);
    EXPECT_EQ(DeleteDC(pd.hDC), 1);
    EXPECT_EQ(commdlg::PrinterFromDC(pd.hDC), nullptr);
    EXPECT_EQ(GlobalFree(pd.hDevMode), nullptr);
    EXPECT_EQ(GlobalFree(pd.hDevNames), nullptr);
}

TEST_F(DialogTest, PrintWithoutDeviceModeCopiesReturnsThemInTheRecord)
{
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_COLLATE | PD_NOPAGENUMS | PD_NOSELECTION;
    pd.nCopies = 2;
    bool bRangeShown = true, bCollate = false;
    int iCopiesShown = 0;
    guitest::AnswerNextModal([&](QWidget* w) {
        SetOutputFile(w);
        if (auto* pRange = w->findChild<QRadioButton*>(QStringLiteral("printRange")))
            bRangeShown = pRange->isVisible();
        if (auto* pCopies = w->findChild<QSpinBox*>(QStringLiteral("copies")))
            iCopiesShown = pCopies->value();
        if (auto* pCollate = w->findChild<QAbstractButton*>(QStringLiteral("collate")))
            bCollate = pCollate->isChecked();
        guitest::ClickButton(QStringLiteral("Print"))(w);
    });
    ASSERT_EQ(PrintDlgA(&pd), 1);
    EXPECT_FALSE(bRangeShown);
    EXPECT_EQ(iCopiesShown, 2);
    EXPECT_TRUE(bCollate);
    EXPECT_EQ(pd.nCopies, 2);
    EXPECT_TRUE(pd.Flags & PD_COLLATE);
    EXPECT_EQ(pd.hDC, nullptr);
    EXPECT_EQ(LockedDevMode(pd.hDevMode).dmCopies, 1);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

struct PageUnitsCase {
    DWORD dwUnits;
    RECT rtMargin;
    const char* pszTopShown; // the top margin as the dialog shows it
};

class PageSetupTest : public DialogTest, public ::testing::WithParamInterface<PageUnitsCase> {};

TEST_P(PageSetupTest, StartsFromTheMarginsInTheGivenUnits)
{
    PAGESETUPDLGA psd{};
    psd.lStructSize = sizeof psd;
    psd.Flags = GetParam().dwUnits | PSD_MARGINS | PSD_DISABLEORIENTATION;
    psd.rtMargin = GetParam().rtMargin;
    QString sTopShown;
    bool bOrientationEnabled = true, bMarginsEnabled = false;
    guitest::AnswerNextModal([&](QWidget* w) {
        auto* pTop = w->findChild<QDoubleSpinBox*>(QStringLiteral("topMargin"));
        ASSERT_NE(pTop, nullptr);
        sTopShown = pTop->text();
        bMarginsEnabled = pTop->isEnabled();
        if (auto* pLandscape = w->findChild<QRadioButton*>(QStringLiteral("landscape")))
            bOrientationEnabled = pLandscape->isEnabled();
        guitest::SaveScreenshot(w, QStringLiteral("commdlg-page-setup"));
        guitest::ClickButton(QStringLiteral("OK"))(w);
    });
    ASSERT_EQ(PageSetupDlgA(&psd), 1) << CommDlgExtendedError();
    EXPECT_EQ(sTopShown, QString::fromLatin1(GetParam().pszTopShown));
    EXPECT_TRUE(bMarginsEnabled);
    EXPECT_FALSE(bOrientationEnabled);
    EXPECT_EQ(psd.rtMargin.left, GetParam().rtMargin.left);
    EXPECT_EQ(psd.rtMargin.top, GetParam().rtMargin.top);
    EXPECT_EQ(psd.rtMargin.right, GetParam().rtMargin.right);
    EXPECT_EQ(psd.rtMargin.bottom, GetParam().rtMargin.bottom);
    EXPECT_GT(psd.ptPaperSize.x, 0);
    ASSERT_NE(psd.hDevMode, nullptr);
    EXPECT_GT(LockedDevMode(psd.hDevMode).dmPaperSize, 0);
    GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);
}

INSTANTIATE_TEST_SUITE_P(Units, PageSetupTest,
                         ::testing::Values(PageUnitsCase{PSD_INTHOUSANDTHSOFINCHES, {500, 1000, 750, 1250}, "1.00in"},
                                           PageUnitsCase{PSD_INHUNDREDTHSOFMILLIMETERS, {1000, 2540, 1500, 2000}, "25.40mm"}));

TEST_F(DialogTest, PageSetupKeepsMarginsAboveTheirMinimum)
{
    PAGESETUPDLGA psd{};
    psd.lStructSize = sizeof psd;
    psd.Flags = PSD_INHUNDREDTHSOFMILLIMETERS | PSD_MARGINS | PSD_MINMARGINS | PSD_DISABLEMARGINS;
    psd.rtMargin = {500, 500, 500, 500};
    psd.rtMinMargin = {1000, 0, 0, 0};
    bool bMarginsEnabled = true;
    guitest::AnswerNextModal([&](QWidget* w) {
        if (auto* pLeft = w->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin")))
            bMarginsEnabled = pLeft->isEnabled();
        guitest::ClickButton(QStringLiteral("OK"))(w);
    });
    ASSERT_EQ(PageSetupDlgA(&psd), 1);
    EXPECT_FALSE(bMarginsEnabled);
    EXPECT_EQ(psd.rtMargin.left, 1000);
    EXPECT_EQ(psd.rtMargin.top, 500);
    EXPECT_EQ(psd.rtMinMargin.left, 1000);
    GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);
}

// ---- Cancel ---------------------------------------------------------------------------------------

struct CancelCase {
    const char* pszKind;
    std::function<BOOL()> fnRun;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.pszKind; }

class CancelTest : public DialogTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, CancelGivesZeroAndNoError)
{
    auto answer = guitest::AnswerNextModal(guitest::ClickButton(QStringLiteral("Cancel")));
    EXPECT_EQ(GetParam().fnRun(), 0);
    EXPECT_TRUE(answer->bRan);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

char g_achFile[260];
COLORREF g_aCustom[16];
LOGFONTA g_lf;

INSTANTIATE_TEST_SUITE_P(
    Kinds, CancelTest,
    ::testing::Values(CancelCase{"open",
                                 [] {
                                     OPENFILENAMEA ofn{};
                                     ofn.lStructSize = sizeof ofn;
                                     ofn.lpstrFile = g_achFile;
                                     ofn.nMaxFile = sizeof g_achFile;
                                     return GetOpenFileNameA(&ofn);
                                 }},
                      CancelCase{"save",
                                 [] {
                                     OPENFILENAMEA ofn{};
                                     ofn.lStructSize = sizeof ofn;
                                     ofn.lpstrFile = g_achFile;
                                     ofn.nMaxFile = sizeof g_achFile;
                                     return GetSaveFileNameA(&ofn);
                                 }},
                      CancelCase{"colour",
                                 [] {
                                     CHOOSECOLORA cc{};
                                     cc.lStructSize = sizeof cc;
                                     cc.lpCustColors = g_aCustom;
                                     return ChooseColorA(&cc);
                                 }},
                      CancelCase{"font",
                                 [] {
                                     CHOOSEFONTA cf{};
                                     cf.lStructSize = sizeof cf;
                                     cf.lpLogFont = &g_lf;
                                     cf.Flags = CF_SCREENFONTS;
                                     return ChooseFontA(&cf);
                                 }},
                      CancelCase{"print",
                                 [] {
                                     PRINTDLGA pd{};
                                     pd.lStructSize = sizeof pd;
                                     return PrintDlgA(&pd);
                                 }},
                      CancelCase{"page setup", [] {
                                     PAGESETUPDLGA psd{};
                                     psd.lStructSize = sizeof psd;
                                     return PageSetupDlgA(&psd);
                                 }}));

} // namespace
