#include "common/OleDate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DateCase {
    int y, mo, d, h, mi;
    double expected;
};

class OleDateCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(OleDateCases, FormsTheAutomationValue)
{
    const DateCase c = GetParam();
    OleDate date = 0;
    ASSERT_TRUE(OleDateFromYmd(c.y, c.mo, c.d, date));
    date = OleDateAddTime(date, OleTimeFraction(c.h, c.mi, 0));
    EXPECT_NEAR(date, c.expected, 1e-9);
    const QDateTime back = OleDateToDateTime(date);
    EXPECT_EQ(back, QDateTime(QDate(c.y, c.mo, c.d), QTime(c.h, c.mi)));
}

INSTANTIATE_TEST_SUITE_P(Table, OleDateCases, ::testing::Values(
    DateCase{1899, 12, 30, 0, 0, 0.0},
    DateCase{1899, 12, 31, 12, 0, 1.5},
    DateCase{1900, 1, 1, 0, 0, 2.0},
    DateCase{1999, 3, 14, 13, 5, 36233.0 + (13 * 60 + 5) / 1440.0},
    DateCase{1899, 12, 29, 6, 0, -1.25},      // before the epoch the fraction keeps the sign
    DateCase{1800, 1, 1, 18, 0, -36522.75},
    DateCase{2107, 12, 31, 23, 59, 75971.0 + (23 * 60 + 59) / 1440.0}));

TEST(OleDate, RejectsImpossibleDays)
{
    OleDate date = 42;
    EXPECT_FALSE(OleDateFromYmd(1999, 2, 30, date));
    EXPECT_FALSE(OleDateFromYmd(1999, 0, 1, date));
    EXPECT_FALSE(OleDateFromYmd(1999, 13, 1, date));
    EXPECT_EQ(date, 42);
}

TEST(OleDate, ValuesBeyondAnyCalendarGiveNoDate)
{
    EXPECT_FALSE(OleDateToDateTime(std::nan("")).isValid());
    EXPECT_FALSE(OleDateToDateTime(1e300).isValid());
    EXPECT_FALSE(OleDateToDateTime(-1e300).isValid());
    EXPECT_TRUE(OleDateToDateTime(2958465.5).isValid()); // 31 December 9999, noon
}

} // namespace
