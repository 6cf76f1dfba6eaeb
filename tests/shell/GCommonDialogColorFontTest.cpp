// The colour and font methods and the custom colour table of the common-dialog wrapper, with
// the dialogs answered through the dialog functions' test answers.
#include "common/Twips.h"
#include "platform/commdlg/CommDlgAnswers.h"
#include "shell/GCommonDialog.h"

#include <gtest/gtest.h>

namespace {

class ColorFontTest : public ::testing::Test {
protected:
    commdlg::ScopedAnswers answers;
    GCommonDialog cd;
};

TEST_F(ColorFontTest, CustomColorsStartAsTheSystemColoursAndIgnoreIndexesOutside)
{
    for (int16_t i = 0; i < 16; ++i)
        EXPECT_EQ(cd.CustomColor(i), static_cast<int32_t>(GetSysColor(i))) << i;
    EXPECT_EQ(cd.CustomColor(-1), -1);
    EXPECT_EQ(cd.CustomColor(16), -1);
    cd.SetCustomColor(16, 0x123456);
    cd.SetCustomColor(-1, 0x123456);
    cd.SetCustomColor(15, 0x654321);
    EXPECT_EQ(cd.CustomColor(15), 0x654321);
    EXPECT_EQ(cd.CustomColor(16), -1);
}

TEST_F(ColorFontTest, AFirstWriteFillsTheRestOfTheTable)
{
    cd.SetCustomColor(0, 0x010203);
    EXPECT_EQ(cd.CustomColor(0), 0x010203);
    EXPECT_EQ(cd.CustomColor(1), static_cast<int32_t>(GetSysColor(1)));
}

struct ColorFlagsCase {
    bool bAny, bFull, bDisableFull;
    DWORD dwExpected;
};

class ColorFlagsTest : public ColorFontTest, public ::testing::WithParamInterface<ColorFlagsCase> {};

TEST_P(ColorFlagsTest, FlagsReachingTheDialog)
{
    CHOOSECOLORA seen{};
    commdlg::SetChooseColorAnswer([&](CHOOSECOLORA& cc, DWORD&) {
        seen = cc;
        return 0;
    });
    int32_t lColor = 0x00336699;
    cd.DlgChooseColor(lColor, GetParam().bAny, GetParam().bFull, GetParam().bDisableFull, -1, 0x10 | 0x20);
    EXPECT_EQ(seen.Flags, GetParam().dwExpected);
    EXPECT_EQ(seen.rgbResult, 0x00336699u);
    EXPECT_EQ(seen.hwndOwner, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formula, ColorFlagsTest,
                         ::testing::Values(ColorFlagsCase{false, false, false, 0x81}, ColorFlagsCase{true, false, false, 0x101},
                                           ColorFlagsCase{false, true, false, 0x83}, ColorFlagsCase{false, false, true, 0x85},
                                           ColorFlagsCase{true, true, true, 0x107}));

TEST_F(ColorFontTest, ColourDialogWorksOnTheObjectsTableInPlace)
{
    cd.SetCustomColor(3, 0x111111);
    commdlg::SetChooseColorAnswer([](CHOOSECOLORA& cc, DWORD&) {
        EXPECT_EQ(cc.lpCustColors[3], 0x111111u);
        cc.lpCustColors[3] = 0x222222;
        cc.rgbResult = 0x00ABCDEF;
        return 1;
    });
    int32_t lColor = 0;
    EXPECT_TRUE(cd.DlgChooseColor(lColor, false, false, false, -1));
    EXPECT_EQ(lColor, 0x00ABCDEF);
    EXPECT_EQ(cd.CustomColor(3), 0x222222);
    EXPECT_EQ(cd.APIReturn(), 1);
}

TEST_F(ColorFontTest, ColourCancelGivesMinusOneAndSuccessClearsAnEarlierError)
{
    commdlg::SetChooseColorAnswer([](CHOOSECOLORA&, DWORD& dwError) {
        dwError = CDERR_DIALOGFAILURE;
        return 0;
    });
    int32_t lColor = 0x123;
    EXPECT_FALSE(cd.DlgChooseColor(lColor, false, false, false, -1));
    EXPECT_EQ(lColor, -1);
    EXPECT_EQ(cd.ExtendedError(), static_cast<int32_t>(CDERR_DIALOGFAILURE));

    commdlg::SetChooseColorAnswer([](CHOOSECOLORA&, DWORD&) { return 1; });
    lColor = 0x123;
    EXPECT_TRUE(cd.DlgChooseColor(lColor, false, false, false, -1));
    EXPECT_EQ(lColor, 0x123);
    EXPECT_EQ(cd.ExtendedError(), 0);
}

struct FontFlagsCase {
    int32_t lPrinterDC, lFlagsIn, lColor, lMin, lMax;
    DWORD dwExpected;
    int32_t lPrinterDCOut; // -2: the current printer's device context
};

class FontFlagsTest : public ColorFontTest, public ::testing::WithParamInterface<FontFlagsCase> {};

TEST_P(FontFlagsTest, FlagsAndDeviceContextReachTheDialogAndTheCaller)
{
    CHOOSEFONTA seen{};
    commdlg::SetChooseFontAnswer([&](CHOOSEFONTA& cf, DWORD&) {
        seen = cf;
        return 0;
    });
    const FontFlagsCase& p = GetParam();
    StdFont font(QStringLiteral("Tahoma"), 8.25);
    int32_t lPrinterDC = p.lPrinterDC, lColor = p.lColor, lFlags = p.lFlagsIn;
    cd.DlgChooseFont(font, lPrinterDC, -1, lColor, p.lMin, p.lMax, lFlags);
    EXPECT_EQ(seen.Flags, p.dwExpected);
    // The adjusted flags reach the caller even though the dialog was cancelled.
    EXPECT_EQ(lFlags, static_cast<int32_t>(p.dwExpected));
    const int32_t lExpectedDC = p.lPrinterDCOut == -2 ? CurrentPrinter().hDC() : p.lPrinterDCOut;
    EXPECT_EQ(lPrinterDC, lExpectedDC);
    EXPECT_EQ(reinterpret_cast<intptr_t>(seen.hDC), lExpectedDC);
    if (p.lPrinterDCOut == -2) {
        EXPECT_NE(lExpectedDC, 0);
    }
    EXPECT_EQ(seen.rgbColors, static_cast<COLORREF>(p.lColor));
    EXPECT_EQ(seen.nSizeMin, p.lMin);
    EXPECT_EQ(seen.nSizeMax, p.lMax);
}

INSTANTIATE_TEST_SUITE_P(
    Formula, FontFlagsTest,
    ::testing::Values(FontFlagsCase{-1, 0, 0, 0, 0, 0x41, 0},
                      FontFlagsCase{-1, 0x2, 0, 0, 0, 0x42, -2},
                      // Any device context other than -1, 0 included, asks for printer fonts.
                      FontFlagsCase{0, 0, 0, 0, 0, 0x42, 0},
                      FontFlagsCase{1234, 0x1, 0, 0, 0, 0x43, 1234},
                      FontFlagsCase{-1, 0, 0xFF, 0, 0, 0x141, 0},
                      FontFlagsCase{-1, 0, 0, 8, 0, 0x2041, 0},
                      FontFlagsCase{-1, 0, 0, 0, 72, 0x2041, 0},
                      FontFlagsCase{-1, 0x8 | 0x10 | 0x200 | 0x4000, 0, 0, 0, 0x4041, 0}));

TEST_F(ColorFontTest, LogicalFontFromTheFontObject)
{
    ASSERT_EQ(PixelsToTwipsY(1), 15) << "the expectations below assume 96 DPI";
    LOGFONTA lf{};
    CHOOSEFONTA seen{};
    commdlg::SetChooseFontAnswer([&](CHOOSEFONTA& cf, DWORD&) {
        seen = cf;
        lf = *cf.lpLogFont;
        return 0;
    });
    StdFont font(QStringLiteral("Tahoma"), 12);
    font.SetWeight(600);
    font.SetItalic(true);
    font.SetStrikethrough(true);
    int32_t lDC = -1, lColor = 0, lFlags = 0;
    cd.DlgChooseFont(font, lDC, -1, lColor, 0, 0, lFlags);
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(seen.iPointSize, 120);
    EXPECT_EQ(lf.lfWeight, 600);
    EXPECT_EQ(lf.lfItalic, 255);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfStrikeOut, 255);
    EXPECT_EQ(QByteArray(lf.lfFaceName), QByteArray("Tahoma"));
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfCharSet, 0);

    // Halves round to the even neighbour; a long name is cut to the 32-byte field.
    font.SetSize(8.25);
    font.SetName(QString(40, QLatin1Char('N')));
    cd.DlgChooseFont(font, lDC, -1, lColor, 0, 0, lFlags);
    EXPECT_EQ(seen.iPointSize, 82);
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(QByteArray(lf.lfFaceName, 32), QByteArray(32, 'N'));
}

TEST_F(ColorFontTest, ChosenFontReachesTheFontObject)
{
    commdlg::SetChooseFontAnswer([](CHOOSEFONTA& cf, DWORD&) {
        LOGFONTA& lf = *cf.lpLogFont;
        std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
        std::memcpy(lf.lfFaceName, "DejaVu Sans", 11);
        lf.lfWeight = 700;
        lf.lfItalic = 1;
        lf.lfUnderline = 1;
        lf.lfStrikeOut = 0;
        cf.iPointSize = 125;
        cf.nFontType = BOLD_FONTTYPE | SCREEN_FONTTYPE;
        cf.rgbColors = 0x0000FF;
        cf.Flags |= 0x10000;
        return 1;
    });
    StdFont font(QStringLiteral("Tahoma"), 8.25);
    font.SetStrikethrough(true);
    int32_t lDC = -1, lColor = 0x808080, lFlags = 0;
    ASSERT_TRUE(cd.DlgChooseFont(font, lDC, -1, lColor, 0, 0, lFlags));
    EXPECT_EQ(font.Name(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(font.Size(), 12.5);
    EXPECT_TRUE(font.Bold());
    EXPECT_EQ(font.Weight(), 700);
    EXPECT_TRUE(font.Italic());
    EXPECT_TRUE(font.Underline());
    EXPECT_FALSE(font.Strikethrough());
    EXPECT_EQ(lColor, 0x0000FF);
    EXPECT_EQ(lFlags, static_cast<int32_t>(0x141 | 0x10000));
}

TEST_F(ColorFontTest, WeightOfTheLogicalFontWinsOverTheBoldType)
{
    commdlg::SetChooseFontAnswer([](CHOOSEFONTA& cf, DWORD&) {
        cf.lpLogFont->lfWeight = 300;
        cf.nFontType = BOLD_FONTTYPE;
        cf.iPointSize = 100;
        return 1;
    });
    StdFont font;
    int32_t lDC = -1, lColor = 0, lFlags = 0;
    ASSERT_TRUE(cd.DlgChooseFont(font, lDC, -1, lColor, 0, 0, lFlags));
    EXPECT_EQ(font.Weight(), 300);
    EXPECT_FALSE(font.Bold());
}

TEST_F(ColorFontTest, FontFailureLeavesFontAndColourAlone)
{
    commdlg::SetChooseFontAnswer([](CHOOSEFONTA& cf, DWORD& dwError) {
        cf.rgbColors = 0x1;
        std::memcpy(cf.lpLogFont->lfFaceName, "Other", 6);
        dwError = CFERR_MAXLESSTHANMIN;
        return 0;
    });
    StdFont font(QStringLiteral("Tahoma"), 9);
    int32_t lDC = -1, lColor = 0x808080, lFlags = 0;
    EXPECT_FALSE(cd.DlgChooseFont(font, lDC, -1, lColor, 10, 8, lFlags));
    EXPECT_EQ(font.Name(), QStringLiteral("Tahoma"));
    EXPECT_DOUBLE_EQ(font.Size(), 9.0);
    EXPECT_EQ(lColor, 0x808080);
    EXPECT_EQ(cd.ExtendedError(), static_cast<int32_t>(CFERR_MAXLESSTHANMIN));
    EXPECT_EQ(cd.APIReturn(), 0);
}

} // namespace
