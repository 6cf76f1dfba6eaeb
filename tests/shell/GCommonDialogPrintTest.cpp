// The print and page-setup methods of the common-dialog wrapper, with the dialogs answered
// through the dialog functions' test answers.
#include "common/CorvexError.h"
#include "platform/commdlg/CommDlgAnswers.h"
#include "shell/GCommonDialog.h"

#include <gtest/gtest.h>

namespace {

// Runs the print and page-setup methods against scripted dialogs and checks the record going in
// and the parameters and printer settings coming out. Answers either copy the record and cancel,
// which suits the tests of flags and units, or fill in results and return 1. Printer settings
// travel back in a device-mode memory block built by DevModeHandle, and the wrapper passes them on
// to a cPrinter, played here by RecordingPrinter. Each block handed to the wrapper in a successful
// answer is the wrapper's to free, so a test must not free it again.
HGLOBAL DevModeHandle(int16_t iCopies, int16_t iCollate, int16_t iOrientation, int16_t iPaper, int16_t iQuality)
{
    // Zeroing also leaves dmFields at 0. The tests still expect the values below to arrive, so
    // they rely on the wrapper reading them without asking which fields are marked valid.
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmCopies = iCopies;
    dm.dmCollate = iCollate;
    dm.dmOrientation = iOrientation;
    dm.dmPaperSize = iPaper;
    dm.dmPrintQuality = iQuality;
    // GHND gives movable, zeroed memory, so the handle is not an address and has to be locked
    // before the copy.
    HGLOBAL h = GlobalAlloc(GHND, sizeof dm);
    std::memcpy(GlobalLock(h), &dm, sizeof dm);
    GlobalUnlock(h);
    return h;
}

// Records what each setter received; one setter may refuse its value.
class RecordingPrinter : public cPrinter
{
public:
    QStringList asCalls;
    QString sRefuse;

    void SetCopies(int16_t i) override { Call(QStringLiteral("Copies"), i); }
    void SetOrientation(int16_t i) override { Call(QStringLiteral("Orientation"), i); }
    void SetPaperSize(int16_t i) override { Call(QStringLiteral("PaperSize"), i); }
    void SetPrintQuality(int16_t i) override { Call(QStringLiteral("PrintQuality"), i); }

private:
    void Call(const QString& sName, int16_t i)
    {
        // Logged before the refusal is thrown, so a refused call still counts in asCalls.
        asCalls.append(sName + QLatin1Char('=') + QString::number(i));
        if (sName == sRefuse)
            throw CorvexError(380, QStringLiteral("test"), QStringLiteral("Invalid property value"));
    }
};

// Starts from defaults that add no optional flag. Run hands the fields to the wrapper, which
// writes the results of an accepted dialog back into them.
struct PrintCall {
    int32_t hdc = 0;
    // 1 stands for a page range and 2 for the selection. Other values set no range bit.
    int32_t PrintRange = 0;
    bool DisablePageNumbers = false;
    int32_t FromPage = 0;
    int32_t ToPage = 0;
    bool DisableSelection = false;
    int16_t Copies = 1;
    // Worded the opposite way to its Disable neighbours: here false is what adds a flag, so true
    // is the neutral default.
    bool ShowPrintToFile = true;
    bool DisablePrintToFile = false;
    bool PrintToFile = false;
    bool Collate = false;
    bool PreventWarning = false;
    int32_t Owner = -1;
    cPrinter* Printer = nullptr;
    int32_t flags = 0;

    bool Run(GCommonDialog& cd)
    {
        return cd.DlgPrintDlg(hdc, PrintRange, DisablePageNumbers, FromPage, ToPage, DisableSelection, Copies,
                              ShowPrintToFile, DisablePrintToFile, PrintToFile, Collate, PreventWarning, Owner,
                              Printer, flags);
    }
};

class PrintTest : public ::testing::Test {
protected:
    commdlg::ScopedAnswers answers;
    GCommonDialog cd;
};

// The flag tests expect these bits in every print record, whatever the caller asks for, so each
// expected value is built on top of them.
constexpr DWORD kAlways = 0x40000 | 0x100; // device-mode copies and collation, return a DC

struct PrintFlagsCase {
    const char* pszName;
    std::function<void(PrintCall&)> fnSet;
    DWORD dwExpected;
};

// GoogleTest finds this function by argument type and uses it to name a case. It has to stay in
// the namespace of PrintFlagsCase for that to work.
void PrintTo(const PrintFlagsCase& c, std::ostream* os) { *os << c.pszName; }

class PrintFlagsTest : public PrintTest, public ::testing::WithParamInterface<PrintFlagsCase> {};

TEST_P(PrintFlagsTest, FlagsReachingTheDialog)
{
    PRINTDLGA seen{};
    commdlg::SetPrintDlgAnswer([&](PRINTDLGA& pd, DWORD&) {
        // Returning 0 ends the call as a cancel, after the record has been copied for the check.
        seen = pd;
        return 0;
    });
    PrintCall c;
    // Each case edits a call that already holds the defaults, so its expected value shows the
    // effect of just that edit.
    GetParam().fnSet(c);
    c.Run(cd);
    EXPECT_EQ(seen.Flags, GetParam().dwExpected) << GetParam().pszName;
}

// In the hook row 0x1000 to 0x8000 are dropped while 0x400 passes through. In the last row the
// caller's own 0x80000 and 0x100000 survive even though the matching bool parameters do not ask
// for them: the parameters add bits and do not clear any.
INSTANTIATE_TEST_SUITE_P(
    Formula, PrintFlagsTest,
    ::testing::Values(
        PrintFlagsCase{"defaults", [](PrintCall&) {}, kAlways},
        PrintFlagsCase{"no page numbers", [](PrintCall& c) { c.DisablePageNumbers = true; }, kAlways | 0x8},
        PrintFlagsCase{"no print to file", [](PrintCall& c) { c.DisablePrintToFile = true; }, kAlways | 0x80000},
        PrintFlagsCase{"no selection", [](PrintCall& c) { c.DisableSelection = true; }, kAlways | 0x4},
        PrintFlagsCase{"print to file", [](PrintCall& c) { c.PrintToFile = true; }, kAlways | 0x20},
        PrintFlagsCase{"hidden print to file", [](PrintCall& c) { c.ShowPrintToFile = false; }, kAlways | 0x100000},
        PrintFlagsCase{"no warning", [](PrintCall& c) { c.PreventWarning = true; }, kAlways | 0x80},
        PrintFlagsCase{"collate", [](PrintCall& c) { c.Collate = true; }, kAlways | 0x10},
        PrintFlagsCase{"pages", [](PrintCall& c) { c.PrintRange = 1; }, kAlways | 0x2},
        PrintFlagsCase{"selection", [](PrintCall& c) { c.PrintRange = 2; }, kAlways | 0x1},
        PrintFlagsCase{"other range", [](PrintCall& c) { c.PrintRange = 3; }, kAlways},
        PrintFlagsCase{"hooks and templates",
                       [](PrintCall& c) { c.flags = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x400; }, kAlways | 0x400},
        PrintFlagsCase{"asked-for bits",
                       [](PrintCall& c) { c.flags = 0x40000 | 0x80000 | 0x100000; }, kAlways | 0x80000 | 0x100000}));

TEST_F(PrintTest, RecordCarriesPagesAndLimits)
{
    PRINTDLGA seen{};
    commdlg::SetPrintDlgAnswer([&](PRINTDLGA& pd, DWORD&) {
        seen = pd;
        return 0;
    });
    PrintCall c;
    c.FromPage = 2;
    c.ToPage = 32767;
    c.Run(cd);
    EXPECT_EQ(seen.lStructSize, sizeof(PRINTDLGA));
    EXPECT_EQ(seen.nFromPage, 2);
    // 32767 is the largest page number accepted from a caller, although the upper limit given to
    // the dialog is 0xFFFF.
    EXPECT_EQ(seen.nToPage, 32767);
    EXPECT_EQ(seen.nMinPage, 1);
    EXPECT_EQ(seen.nMaxPage, 0xFFFF);
    // The print dialog passes -1 on as the owner handle.
    EXPECT_EQ(reinterpret_cast<intptr_t>(seen.hwndOwner), -1);
}

TEST_F(PrintTest, PageNumbersBeyond16BitsOverflowBeforeAnyDialog)
{
    int iCalls = 0;
    commdlg::SetPrintDlgAnswer([&](PRINTDLGA&, DWORD&) { return ++iCalls, 0; });
    // 32768 and -32769 are the first values outside the signed 16-bit range on either side. Each
    // pair has one bad page, so both From and To are checked.
    for (const auto& [lFrom, lTo] : {std::pair{32768, 1}, std::pair{1, 32768}, std::pair{-32769, 1}}) {
        PrintCall c;
        c.FromPage = lFrom;
        c.ToPage = lTo;
        try {
            c.Run(cd);
            // Reached only if nothing was thrown. Without it a call that is wrongly accepted would
            // skip the catch block and pass.
            ADD_FAILURE() << lFrom << "-" << lTo << " accepted";
        } catch (const CorvexError& e) {
            EXPECT_EQ(e.Number(), 6);
        }
    }
    EXPECT_EQ(iCalls, 0);
}

TEST_F(PrintTest, SuccessWithDeviceModeCopies)
{
    commdlg::SetPrintDlgAnswer([](PRINTDLGA& pd, DWORD&) {
        // A made-up handle that is only compared as a number. It fits into the 32-bit hdc
        // parameter.
        pd.hDC = reinterpret_cast<HDC>(intptr_t(0x4242));
        // With the collate bit cleared, the wrapper has to turn to the device mode. That block
        // says 4 copies and collated, and those values are expected back instead of the 1 in
        // nCopies.
        pd.Flags = (pd.Flags & ~PD_COLLATE) | PD_PAGENUMS | PD_PRINTTOFILE;
        pd.nFromPage = 3;
        pd.nToPage = 7;
        pd.nCopies = 1;
        pd.hDevMode = DevModeHandle(4, DMCOLLATE_TRUE, DMORIENT_LANDSCAPE, DMPAPER_LETTER, 600);
        return 1;
    });
    RecordingPrinter printer;
    PrintCall c;
    c.Printer = &printer;
    ASSERT_TRUE(c.Run(cd));
    EXPECT_EQ(c.hdc, 0x4242);
    EXPECT_EQ(c.PrintRange, 1);
    EXPECT_EQ(c.FromPage, 3);
    EXPECT_EQ(c.ToPage, 7);
    EXPECT_TRUE(c.PrintToFile);
    EXPECT_TRUE(c.Collate);
    EXPECT_EQ(c.Copies, 4);
    // The log fixes the order of the setters too: copies, orientation, paper size, print quality.
    EXPECT_EQ(printer.asCalls,
              QStringList({QStringLiteral("Copies=4"), QStringLiteral("Orientation=2"), QStringLiteral("PaperSize=1"),
                           QStringLiteral("PrintQuality=600")}));
}

// The reverse of the previous case: with PD_COLLATE set the record wins, giving 5 copies and
// collation although the device mode says 2 and no collation. No printer is passed, which the
// wrapper accepts.
TEST_F(PrintTest, CollateFlagTakesCopiesFromTheRecord)
{
    commdlg::SetPrintDlgAnswer([](PRINTDLGA& pd, DWORD&) {
        pd.Flags |= PD_COLLATE | PD_SELECTION;
        pd.nCopies = 5;
        pd.hDevMode = DevModeHandle(2, DMCOLLATE_FALSE, DMORIENT_PORTRAIT, DMPAPER_A4, -4);
        return 1;
    });
    PrintCall c;
    ASSERT_TRUE(c.Run(cd));
    EXPECT_TRUE(c.Collate);
    EXPECT_EQ(c.Copies, 5);
    EXPECT_EQ(c.PrintRange, 2);
    EXPECT_FALSE(c.PrintToFile);
}

TEST_F(PrintTest, APrinterRefusingASettingDoesNotFailTheDialog)
{
    commdlg::SetPrintDlgAnswer([](PRINTDLGA& pd, DWORD&) {
        pd.hDevMode = DevModeHandle(1, 0, 7, DMPAPER_A4, 300);
        return 1;
    });
    RecordingPrinter printer;
    printer.sRefuse = QStringLiteral("Orientation");
    PrintCall c;
    c.Printer = &printer;
    EXPECT_TRUE(c.Run(cd));
    // All four setters were tried. The second one threw, so the exception must have been caught
    // around that single setting, or the last two calls would be absent.
    EXPECT_EQ(printer.asCalls.size(), 4);
}

TEST_F(PrintTest, TheDialogsMemoryHandlesAreReleased)
{
    HGLOBAL hDevMode = nullptr, hDevNames = nullptr;
    commdlg::SetPrintDlgAnswer([&](PRINTDLGA& pd, DWORD&) {
        // The handles are kept outside the record as well, because the test needs them after the
        // call to ask whether they still lock.
        pd.hDevMode = hDevMode = DevModeHandle(1, 0, 1, DMPAPER_A4, 300);
        pd.hDevNames = hDevNames = GlobalAlloc(GHND, 16);
        return 1;
    });
    PrintCall c;
    ASSERT_TRUE(c.Run(cd));
    // Locking a freed handle gives null, so null here means the wrapper released the block.
    EXPECT_EQ(GlobalLock(hDevMode), nullptr);
    EXPECT_EQ(GlobalLock(hDevNames), nullptr);
}

TEST_F(PrintTest, CancelChangesNoParameter)
{
    commdlg::SetPrintDlgAnswer([](PRINTDLGA& pd, DWORD& dwError) {
        // The answer changes the record even though it cancels, so a wrapper that copied results
        // back without looking at the return value would fail below.
        pd.Flags = 0;
        pd.nCopies = 9;
        dwError = PDERR_NODEFAULTPRN;
        return 0;
    });
    PrintCall c;
    c.hdc = 77;
    c.PrintRange = 1;
    c.FromPage = 2;
    c.ToPage = 4;
    c.Copies = 3;
    c.Collate = true;
    c.PrintToFile = true;
    EXPECT_FALSE(c.Run(cd));
    EXPECT_EQ(c.hdc, 77);
    EXPECT_EQ(c.PrintRange, 1);
    EXPECT_EQ(c.FromPage, 2);
    EXPECT_EQ(c.ToPage, 4);
    EXPECT_EQ(c.Copies, 3);
    EXPECT_TRUE(c.Collate);
    EXPECT_TRUE(c.PrintToFile);
    // The error code is the one thing that gets through from a cancelled print dialog.
    EXPECT_EQ(cd.ExtendedError(), static_cast<int32_t>(PDERR_NODEFAULTPRN));
}

// ---- Page setup ---------------------------------------------------------------------------------

struct Margins {
    float fLeft = 0, fMinLeft = 0, fRight = 0, fMinRight = 0, fTop = 0, fMinTop = 0, fBottom = 0, fMinBottom = 0;
};

struct PageCall {
    Margins m;
    bool DisableMargins = false, DisableOrientation = false, DisablePaper = false, DisablePrinter = false;
    int32_t PaperSize = 0, Orientation = 0, PrintQuality = 0;
    // 0 selects a scale of 1000 to the unit, while a nonzero value selects 100.
    int32_t Units = 0;
    cPrinter* Printer = nullptr;

    bool Run(GCommonDialog& cd)
    {
        return cd.DlgPageSetupDlg2(-1, DisableMargins, DisableOrientation, DisablePaper, DisablePrinter, m.fLeft,
                                   m.fMinLeft, m.fRight, m.fMinRight, m.fTop, m.fMinTop, m.fBottom, m.fMinBottom,
                                   PaperSize, Orientation, PrintQuality, Units, Printer);
    }
};

// dwExpected leaves out the two margin bits, which the test adds itself because they are sent in
// each case.
struct PageFlagsCase {
    bool bMargins, bOrientation, bPaper, bPrinter;
    int32_t lUnits;
    DWORD dwExpected;
};

class PageFlagsTest : public PrintTest, public ::testing::WithParamInterface<PageFlagsCase> {};

TEST_P(PageFlagsTest, FlagsCarryUnitsAndTheCallersMargins)
{
    PAGESETUPDLGA seen{};
    commdlg::SetPageSetupDlgAnswer([&](PAGESETUPDLGA& psd, DWORD&) {
        seen = psd;
        return 0;
    });
    const PageFlagsCase& p = GetParam();
    PageCall c;
    c.DisableMargins = p.bMargins;
    c.DisableOrientation = p.bOrientation;
    c.DisablePaper = p.bPaper;
    c.DisablePrinter = p.bPrinter;
    c.Units = p.lUnits;
    c.Run(cd);
    EXPECT_EQ(seen.Flags, p.dwExpected | PSD_MARGINS | PSD_MINMARGINS);
}

// Units 0 gives 0x4, while 1 and -3 both give 0x8, so the wrapper must test for nonzero and not
// for 1. Disabling margins adds 0x10 to the unit bit, giving 0x14.
INSTANTIATE_TEST_SUITE_P(Formula, PageFlagsTest,
                         ::testing::Values(PageFlagsCase{false, false, false, false, 0, 0x4},
                                           PageFlagsCase{false, false, false, false, 1, 0x8},
                                           PageFlagsCase{false, false, false, false, -3, 0x8},
                                           PageFlagsCase{true, false, false, false, 0, 0x14},
                                           PageFlagsCase{false, true, false, false, 0, 0x104},
                                           PageFlagsCase{false, false, true, false, 0, 0x204},
                                           PageFlagsCase{false, false, false, true, 0, 0x24}));

struct UnitCase {
    int32_t lUnits;
    float fMargin;
    LONG lRecord;
};

class PageUnitsTest : public PrintTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(PageUnitsTest, MarginsInRecordUnits)
{
    PAGESETUPDLGA seen{};
    commdlg::SetPageSetupDlgAnswer([&](PAGESETUPDLGA& psd, DWORD&) {
        seen = psd;
        return 0;
    });
    PageCall c;
    c.Units = GetParam().lUnits;
    // One field from each rectangle is set and the left margin stays 0, so a value written to the
    // wrong side or rectangle is noticed.
    c.m.fTop = GetParam().fMargin;
    c.m.fMinBottom = GetParam().fMargin;
    c.Run(cd);
    EXPECT_EQ(seen.rtMargin.top, GetParam().lRecord);
    EXPECT_EQ(seen.rtMinMargin.bottom, GetParam().lRecord);
    EXPECT_EQ(seen.rtMargin.left, 0);
}

INSTANTIATE_TEST_SUITE_P(Conversion, PageUnitsTest,
                         ::testing::Values(UnitCase{0, 1.5f, 1500}, UnitCase{1, 25.4f, 2540},
                                           // Halves go to the even neighbour.
                                           UnitCase{1, 0.125f, 12}, UnitCase{1, 0.375f, 38},
                                           UnitCase{0, 0.0f, 0}));

TEST_F(PrintTest, PageSetupReturnsMarginsAndDeviceMode)
{
    commdlg::SetPageSetupDlgAnswer([](PAGESETUPDLGA& psd, DWORD&) {
        // Listed in RECT order, so 750 is the top and 1250 the right margin. With units 0 they are
        // divided by 1000, giving 0.75 and 1.25.
        psd.rtMargin = {1000, 750, 1250, 500};
        psd.rtMinMargin = {100, 200, 300, 400};
        psd.hDevMode = DevModeHandle(2, 0, DMORIENT_LANDSCAPE, DMPAPER_LETTER, 300);
        return 1;
    });
    RecordingPrinter printer;
    PageCall c;
    c.Printer = &printer;
    ASSERT_TRUE(c.Run(cd));
    EXPECT_FLOAT_EQ(c.m.fLeft, 1.0f);
    EXPECT_FLOAT_EQ(c.m.fTop, 0.75f);
    EXPECT_FLOAT_EQ(c.m.fRight, 1.25f);
    EXPECT_FLOAT_EQ(c.m.fBottom, 0.5f);
    EXPECT_FLOAT_EQ(c.m.fMinLeft, 0.1f);
    EXPECT_FLOAT_EQ(c.m.fMinBottom, 0.4f);
    EXPECT_EQ(c.PaperSize, DMPAPER_LETTER);
    EXPECT_EQ(c.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(c.PrintQuality, 300);
    // Page setup has no copies parameter, so the device mode's 2 copies reach only the printer.
    EXPECT_EQ(printer.asCalls.first(), QStringLiteral("Copies=2"));
    // Unlike the file dialogs, page setup leaves APIReturn at 0 even on success. Callers have to
    // use the method's own return value.
    EXPECT_EQ(cd.APIReturn(), 0);
}

TEST_F(PrintTest, PageSetupCancelKeepsParametersAndResultsStayZero)
{
    commdlg::SetPageSetupDlgAnswer([](PAGESETUPDLGA& psd, DWORD& dwError) {
        psd.rtMargin = {1, 2, 3, 4};
        dwError = CDERR_DIALOGFAILURE;
        return 0;
    });
    PageCall c;
    c.m.fTop = 2.0f;
    c.PaperSize = 5;
    EXPECT_FALSE(c.Run(cd));
    EXPECT_FLOAT_EQ(c.m.fTop, 2.0f);
    EXPECT_EQ(c.PaperSize, 5);
    EXPECT_EQ(cd.APIReturn(), 0);
    // The answer reported an error, yet ExtendedError stays 0. For page setup a failure looks the
    // same as a cancel, unlike in the print dialog.
    EXPECT_EQ(cd.ExtendedError(), 0);
}

TEST_F(PrintTest, WholeUnitPageSetupPassesTheCallersMarginsAndRoundsHalvesToEven)
{
    PAGESETUPDLGA seen{};
    commdlg::SetPageSetupDlgAnswer([&](PAGESETUPDLGA& psd, DWORD&) {
        // Copied before the margins are replaced, so seen keeps the caller's values: a left margin
        // of 1 arrives as 1000.
        seen = psd;
        psd.rtMargin = {1499, 2500, 3500, 500};
        return 1;
    });
    int32_t lLeft = 1, lMinLeft = 0, lRight = 2, lMinRight = 0, lTop = 3, lMinTop = 1, lBottom = 4, lMinBottom = 0;
    int32_t lPaper = 0, lOrientation = 0, lQuality = 0;
    ASSERT_TRUE(cd.DlgPageSetupDlg(-1, false, false, false, false, lLeft, lMinLeft, lRight, lMinRight, lTop, lMinTop,
                                   lBottom, lMinBottom, lPaper, lOrientation, lQuality, 0, nullptr));
    EXPECT_EQ(seen.rtMargin.left, 1000);
    EXPECT_EQ(seen.rtMargin.right, 2000);
    EXPECT_EQ(seen.rtMargin.top, 3000);
    EXPECT_EQ(seen.rtMargin.bottom, 4000);
    EXPECT_EQ(seen.rtMinMargin.top, 1000);
    // The returned values are divided by 1000 and rounded to whole units. Halves go to the even
    // neighbour, so 2.5 drops to 2 while 3.5 rises to 4, and 0.5 becomes 0.
    EXPECT_EQ(lLeft, 1);   // 1.499
    EXPECT_EQ(lTop, 2);    // 2.5
    EXPECT_EQ(lRight, 4);  // 3.5
    EXPECT_EQ(lBottom, 0); // 0.5
}

} // namespace
