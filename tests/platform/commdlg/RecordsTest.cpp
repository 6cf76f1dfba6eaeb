// The pieces around the dialogs: record checks every dialog makes before showing anything,
// memory handles, file titles, system colours and per-window values.
#include "platform/commdlg/CommDlg.h"

#include "GuiTestSupport.h"

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct RefusalCase {
    const char* pszKind;
    std::function<BOOL()> fnRun;
    DWORD dwError;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.pszKind; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, FailsWithTheErrorAndShowsNoDialog)
{
    guitest::Watchdog watchdog(5000);
    auto shown = guitest::AnswerNextModal([](QWidget* w) { guitest::ClickButton(QStringLiteral("Cancel"))(w); }, 300);
    EXPECT_EQ(GetParam().fnRun(), 0);
    EXPECT_EQ(CommDlgExtendedError(), GetParam().dwError);
    QTest::qWait(50);
    EXPECT_FALSE(shown->bRan);
}

char g_achFile[260];
COLORREF g_aCustom[16];

OPENFILENAMEA FileRecord(DWORD dwFlags)
{
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = g_achFile;
    ofn.nMaxFile = sizeof g_achFile;
    ofn.Flags = dwFlags;
    return ofn;
}

INSTANTIATE_TEST_SUITE_P(
    Records, RefusalTest,
    ::testing::Values(
        RefusalCase{"null record", [] { return GetOpenFileNameA(nullptr); }, CDERR_INITIALIZATION},
        RefusalCase{"file record size",
                    [] {
                        OPENFILENAMEA ofn = FileRecord(0);
                        ofn.lStructSize = sizeof ofn + 12; // the later, longer form
                        return GetOpenFileNameA(&ofn);
                    },
                    CDERR_STRUCTSIZE},
        RefusalCase{"file hook", [] { OPENFILENAMEA ofn = FileRecord(OFN_ENABLEHOOK); return GetSaveFileNameA(&ofn); },
                    CDERR_NOHOOK},
        RefusalCase{"file template",
                    [] { OPENFILENAMEA ofn = FileRecord(OFN_ENABLETEMPLATE); return GetOpenFileNameA(&ofn); },
                    CDERR_NOTEMPLATE},
        RefusalCase{"file without buffer",
                    [] {
                        OPENFILENAMEA ofn = FileRecord(0);
                        ofn.nMaxFile = 0;
                        return GetOpenFileNameA(&ofn);
                    },
                    CDERR_INITIALIZATION},
        RefusalCase{"colour record size",
                    [] {
                        CHOOSECOLORA cc{};
                        cc.lStructSize = 36 - 1;
                        cc.lpCustColors = g_aCustom;
                        return ChooseColorA(&cc);
                    },
                    CDERR_STRUCTSIZE},
        RefusalCase{"colour hook",
                    [] {
                        CHOOSECOLORA cc{};
                        cc.lStructSize = sizeof cc;
                        cc.lpCustColors = g_aCustom;
                        cc.Flags = CC_ENABLEHOOK;
                        return ChooseColorA(&cc);
                    },
                    CDERR_NOHOOK},
        RefusalCase{"colour without table",
                    [] {
                        CHOOSECOLORA cc{};
                        cc.lStructSize = sizeof cc;
                        return ChooseColorA(&cc);
                    },
                    CDERR_INITIALIZATION},
        RefusalCase{"print hook",
                    [] {
                        PRINTDLGA pd{};
                        pd.lStructSize = sizeof pd;
                        pd.Flags = PD_ENABLEPRINTHOOK;
                        return PrintDlgA(&pd);
                    },
                    CDERR_NOHOOK},
        RefusalCase{"print pages outside the limits",
                    [] {
                        PRINTDLGA pd{};
                        pd.lStructSize = sizeof pd;
                        pd.Flags = PD_PAGENUMS;
                        pd.nMinPage = 1;
                        pd.nMaxPage = 5;
                        pd.nFromPage = 2;
                        pd.nToPage = 6;
                        return PrintDlgA(&pd);
                    },
                    PDERR_INITFAILURE},
        RefusalCase{"page setup with both units",
                    [] {
                        PAGESETUPDLGA psd{};
                        psd.lStructSize = sizeof psd;
                        psd.Flags = PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS;
                        return PageSetupDlgA(&psd);
                    },
                    CDERR_INITIALIZATION},
        RefusalCase{"page setup hook", [] {
                        PAGESETUPDLGA psd{};
                        psd.lStructSize = sizeof psd;
                        psd.Flags = PSD_ENABLEPAGEPAINTHOOK;
                        return PageSetupDlgA(&psd);
                    },
                    CDERR_NOHOOK}));

TEST(RecordLayout, FieldsSitWhereTheDialogsReadThem)
{
    // Offsets that do not depend on the pointer size.
    EXPECT_EQ(offsetof(LOGFONTA, lfItalic), 20u);
    EXPECT_EQ(offsetof(LOGFONTA, lfFaceName), 28u);
    EXPECT_EQ(offsetof(DEVMODEA, dmFields), 40u);
    EXPECT_EQ(offsetof(DEVMODEA, dmOrientation), 44u);
    EXPECT_EQ(offsetof(DEVMODEA, dmCopies), 54u);
    EXPECT_EQ(offsetof(DEVMODEA, dmPrintQuality), 58u);
    EXPECT_EQ(offsetof(DEVMODEA, dmCollate), 68u);
    EXPECT_EQ(offsetof(DEVMODEA, dmFormName), 70u);
    EXPECT_EQ(offsetof(DEVMODEA, dmBitsPerPel), 104u);
    // Pointer-sized fields follow the pointer size.
    EXPECT_EQ(offsetof(OPENFILENAMEA, hwndOwner), sizeof(void*) == 4 ? 4u : 8u);
    EXPECT_EQ(offsetof(CHOOSECOLORA, lpCustColors), sizeof(void*) == 4 ? 16u : 32u);
}

TEST(GlobalMemory, HandlesAreLockedCountedAndFreedOnce)
{
    HGLOBAL h = GlobalAlloc(GHND, 24);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 24u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::count(p, p + 24, 0), 24);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalUnlock(h), 1); // still locked once
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalUnlock(h), 0); // not locked
    EXPECT_EQ(GlobalFree(h), nullptr);
    // A freed or foreign handle is refused, never dereferenced.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    int iLocal = 0;
    EXPECT_EQ(GlobalLock(&iLocal), nullptr);
}

struct TitleCase {
    const char* pszPath;
    WORD cchSize;
    short iExpected;
    const char* pszTitle;
};

class FileTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(FileTitleTest, TitleOrSizeNeededOrInvalid)
{
    char achTitle[64];
    std::memset(achTitle, '#', sizeof achTitle);
    EXPECT_EQ(GetFileTitleA(GetParam().pszPath, achTitle, GetParam().cchSize), GetParam().iExpected);
    if (GetParam().iExpected == 0) {
        EXPECT_STREQ(achTitle, GetParam().pszTitle);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FileTitleTest,
                         ::testing::Values(TitleCase{"/home/u/a.zip", 64, 0, "a.zip"},
                                           TitleCase{"C:\\x\\Read Me.txt", 64, 0, "Read Me.txt"},
                                           TitleCase{"a.zip", 6, 0, "a.zip"},
                                           TitleCase{"a.zip", 5, 6, ""},
                                           TitleCase{"/home/u/", 64, -1, ""},
                                           TitleCase{"/home/u/a?.zip", 64, -1, ""},
                                           TitleCase{"", 64, -1, ""}));

TEST(SysColor, ColoursComeFromThePalette)
{
    const QColor text = QApplication::palette().color(QPalette::Active, QPalette::Text);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT),
              static_cast<DWORD>(text.red() | (text.green() << 8) | (text.blue() << 16)));
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE),
              static_cast<DWORD>(face.red() | (face.green() << 8) | (face.blue() << 16)));
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(31), 0u);
}

TEST(WindowLong, ValuesBelongToTheirWindow)
{
    QWidget a, b;
    const HWND hA = reinterpret_cast<HWND>(a.winId()), hB = reinterpret_cast<HWND>(b.winId());
    EXPECT_EQ(SetWindowLongA(hA, DWL_MSGRESULT, 5), 0);
    EXPECT_EQ(SetWindowLongA(hA, DWL_MSGRESULT, 6), 5);
    EXPECT_EQ(GetWindowLongA(hA, DWL_MSGRESULT), 6);
    EXPECT_EQ(GetWindowLongA(hB, DWL_MSGRESULT), 0);
    EXPECT_EQ(SetWindowLongA(nullptr, DWL_MSGRESULT, 1), 0);
    EXPECT_EQ(SetWindowLongA(reinterpret_cast<HWND>(intptr_t(-1)), DWL_MSGRESULT, 1), 0);
}

TEST(Strings, LengthOfAnEightBitText)
{
    EXPECT_EQ(lstrlenA("abc"), 3);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

} // namespace
