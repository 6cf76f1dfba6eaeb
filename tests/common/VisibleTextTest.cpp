// Hidden characters of a name become visible marks; everything else stays as it is. On a
// terminal, controls are written out instead.
#include "common/VisibleText.h"

#include <gtest/gtest.h>

namespace {

// Runs one table of names through two marking functions and compares each result exactly with the
// expected text, then checks which extension is reported for a stored name. A row carries its
// label, input, expected output and the function to call, so a new case needs only a new row. Rows
// that name no function go to VisibleText, and the terminal rows name TerminalText.
struct MarkCase {
    const char* sLabel;
    const char16_t* sIn;
    const char16_t* sOut;
    QString (*pMark)(const QString&) = &VisibleText;
};

class VisibleTextTest : public ::testing::TestWithParam<MarkCase>
{
};

TEST_P(VisibleTextTest, MarksHiddenCharacters)
{
    const MarkCase& c = GetParam();
    // fromUtf16 without a length reads up to the terminating zero, so a row cannot contain U+0000.
    EXPECT_EQ(c.pMark(QString::fromUtf16(c.sIn)), QString::fromUtf16(c.sOut));
}

// The labels become test names, so they must be unique and hold only letters, digits or
// underscores. The lone surrogate literals are split before "b" because the hex escape would
// otherwise take it in as a digit. U+E0041 occupies two UTF-16 units, yet must give a single mark.
INSTANTIATE_TEST_SUITE_P(
    Names, VisibleTextTest,
    ::testing::Values(
        MarkCase{"Plain", u"report 2024.txt", u"report 2024.txt"},
        MarkCase{"MarkupStaysText", u"a<b>c.txt", u"a<b>c.txt"},
        MarkCase{"RightToLeftOverride", u"invoice\u202Efdp.exe", u"invoice\u2039U+202E\u203Afdp.exe"},
        MarkCase{"EveryBidiControl", u"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
                 u"\u2039U+202A\u203A\u2039U+202B\u203A\u2039U+202C\u203A\u2039U+202D\u203A\u2039U+2066\u203A"
                 u"\u2039U+2067\u203A\u2039U+2068\u203A\u2039U+2069\u203A\u2039U+200E\u203A\u2039U+200F\u203A"
                 u"\u2039U+061C\u203A"},
        MarkCase{"ZeroWidthAndBom", u"a\u200Bb\u2060c\uFEFF", u"a\u2039U+200B\u203Ab\u2039U+2060\u203Ac\u2039U+FEFF\u203A"},
        MarkCase{"SoftHyphen", u"pay\u00ADroll", u"pay\u2039U+00AD\u203Aroll"},
        MarkCase{"Controls", u"a\tb\nc\u0085", u"a\u2039U+0009\u203Ab\u2039U+000A\u203Ac\u2039U+0085\u203A"},
        MarkCase{"LineSeparator", u"a\u2028b", u"a\u2039U+2028\u203Ab"},
        MarkCase{"Fillers", u"\u3164\u115F.txt", u"\u2039U+3164\u203A\u2039U+115F\u203A.txt"},
        MarkCase{"VariationSelector", u"x\uFE0F", u"x\u2039U+FE0F\u203A"},
        MarkCase{"TagCharacterBeyondBmp", u"a\U000E0041", u"a\u2039U+E0041\u203A"},
        MarkCase{"LoneSurrogate", u"a\xD800" u"b", u"a\u2039U+D800\u203Ab"},
        MarkCase{"VisibleNonAscii", u"\u00E4\u6F22\u0416 \U0001F600.txt", u"\u00E4\u6F22\u0416 \U0001F600.txt"},
        MarkCase{"TerminalLineControls", u"two\nlines\r\t.txt", u"two\\nlines\\r\\t.txt", &TerminalText},
        MarkCase{"TerminalEscapeSequence", u"a\x1b[2J\u007F\u0085", u"a\\x1b[2J\\x7f\\x85", &TerminalText},
        MarkCase{"TerminalRightToLeftOverride", u"invoice\u202Efdp.exe", u"invoice\u2039U+202E\u203Afdp.exe",
                 &TerminalText},
        MarkCase{"TerminalFillers", u"\u3164.txt", u"\u2039U+3164\u203A.txt", &TerminalText},
        MarkCase{"TerminalLoneSurrogate", u"a\xD800" u"b", u"a\u2039U+D800\u203Ab", &TerminalText},
        MarkCase{"TerminalVisibleNonAscii", u"\u00E4 \U0001F600", u"\u00E4 \U0001F600", &TerminalText}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.sLabel); });

// The override makes the first name display as "invoiceexe.pdf", while the stored characters end
// in ".exe". The result is in upper case with its dot, and is empty when the last path component
// has no dot, as in "v1.2/readme", where the dot belongs to the folder.
TEST(RealExtensionTest, IsTheStoredNamesLastExtension)
{
    EXPECT_EQ(RealExtension(QString::fromUtf16(u"invoice\u202Efdp.exe")), QStringLiteral(".EXE"));
    EXPECT_EQ(RealExtension(QStringLiteral("archive.tar.gz")), QStringLiteral(".GZ"));
    EXPECT_EQ(RealExtension(QStringLiteral("readme")), QString());
    EXPECT_EQ(RealExtension(QStringLiteral("v1.2/readme")), QString());
}

} // namespace
