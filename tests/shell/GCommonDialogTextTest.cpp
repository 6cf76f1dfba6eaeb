// The text rules behind the common-dialog wrapper: filter conversion and selection, NUL cuts,
// byte arrays and the dialog error raiser.
#include "common/CorvexError.h"
#include "shell/GCommonDialogInternal.h"

#include <gtest/gtest.h>

using namespace commondialog;

namespace {
// A text with embedded NULs, from a string literal.
#define ZL(s) QString::fromLatin1(s, sizeof(s) - 1)

const QString kZipFilter = QStringLiteral("Zip Files (*.ZIP)|*.ZIP|All Files (*.*)|*.*");

struct ConvertCase {
    QString sFilter;
    QString sExpected;
};

class ConvertFilterTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertFilterTest, SeparatorsBecomeNulsAndTwoMoreEndIt)
{
    EXPECT_EQ(ConvertFilter(GetParam().sFilter), GetParam().sExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ConvertFilterTest,
    ::testing::Values(ConvertCase{kZipFilter, ZL("Zip Files (*.ZIP)\0*.ZIP\0All Files (*.*)\0*.*\0\0")},
                      ConvertCase{QStringLiteral("Text: plain|*.txt"), ZL("Text\0 plain\0*.txt\0\0")},
                      ConvertCase{QStringLiteral("a||b"), ZL("a\0\0b\0\0")},
                      ConvertCase{QString(), ZL("\0\0")}));

TEST(ConvertFilter, TakesUpTo32767CharactersAndOverflowsBeyond)
{
    EXPECT_EQ(ConvertFilter(QString(32767, QLatin1Char('x'))).size(), 32769);
    try {
        ConvertFilter(QString(32768, QLatin1Char('x')));
        FAIL() << "no error raised";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), 6);
        EXPECT_EQ(e.Description(), QStringLiteral("Overflow"));
    }
}

struct PartCase {
    QString sFilter;
    int32_t lIndex;
    QString sExpected;
};

class FilterPartTest : public ::testing::TestWithParam<PartCase> {};

TEST_P(FilterPartTest, GivesTheChosenPair)
{
    EXPECT_EQ(FilterPart(GetParam().sFilter, GetParam().lIndex), GetParam().sExpected);
}

const QString kConverted = ZL("Zip Files (*.ZIP)\0*.ZIP\0All Files (*.*)\0*.*\0\0");

INSTANTIATE_TEST_SUITE_P(
    Pairs, FilterPartTest,
    ::testing::Values(PartCase{kConverted, 1, ZL("Zip Files (*.ZIP)\0*.ZIP")},
                      PartCase{kConverted, 2, ZL("All Files (*.*)\0*.*")},
                      // Behind the last pair only the closing NUL is left, then nothing.
                      PartCase{kConverted, 3, ZL("\0")},
                      PartCase{kConverted, 4, QString()},
                      PartCase{kConverted, 0, QString()},
                      PartCase{kConverted, -1, QString()},
                      PartCase{QString(), 1, QString()},
                      PartCase{QStringLiteral("no separators"), 1, QString()},
                      // An unterminated pattern runs to the end of the text.
                      PartCase{ZL("A\0a"), 1, ZL("A\0a")}));

TEST(StrZ, CutsAtTheFirstNul)
{
    EXPECT_EQ(StrZ(ZL("abc\0def\0")), QStringLiteral("abc"));
    EXPECT_EQ(StrZ(ZL("\0abc")), QString());
    EXPECT_EQ(StrZ(QStringLiteral("whole")), QStringLiteral("whole"));
}

TEST(StringToBytes, AnEmptyArrayTakesTheWholeText)
{
    QByteArray ab;
    StringToBytes(ab, QStringLiteral("Grüße"));
    EXPECT_EQ(ab, QByteArray("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(BytesToString(ab), QStringLiteral("Grüße"));
}

TEST(StringToBytes, AnArrayKeepsItsLengthPaddedWithNulsOrCut)
{
    QByteArray abLong(6, 'x');
    StringToBytes(abLong, QStringLiteral("ab"));
    EXPECT_EQ(abLong, QByteArray("ab\0\0\0\0", 6));

    QByteArray abShort(3, 'x');
    StringToBytes(abShort, QStringLiteral("abcdef"));
    EXPECT_EQ(abShort, QByteArray("abc"));

    // Padding counts characters; the 8-bit form may be longer and is cut to the array.
    QByteArray abMulti(2, 'x');
    StringToBytes(abMulti, QStringLiteral("ü"));
    EXPECT_EQ(abMulti, QByteArray("\xC3\xBC"));
}

struct RaiseCase {
    int32_t lErr;
    int32_t lNumber;
    const char* pszComponent;
    bool bEmptyDescription;
};

class RaiseDlgErrorTest : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(RaiseDlgErrorTest, NumberAndSourceDependOnTheRange)
{
    const RaiseCase& c = GetParam();
    try {
        RaiseDlgError(c.lErr);
        FAIL() << "no error raised";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), c.lNumber);
        EXPECT_EQ(e.Source(), ErrorSource(QString::fromLatin1(c.pszComponent)));
        EXPECT_EQ(e.Description().isEmpty(), c.bEmptyDescription);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RaiseDlgErrorTest,
    ::testing::Values(RaiseCase{5, 5, ".DlgError", false}, RaiseCase{1000, 1000, ".DlgError", false},
                      RaiseCase{1001, static_cast<int32_t>(0x800403E9u), ".CommonDialog", true},
                      RaiseCase{0x3003, static_cast<int32_t>(0x80043003u), ".CommonDialog", true}));

} // namespace
