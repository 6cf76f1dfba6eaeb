#include "settings/RegistryValue.h"

#include "common/CorvexError.h"
#include "tests/settings/ValuePrinting.h"

#include <gtest/gtest.h>

namespace {

struct ToIntCase {
    const char* label;
    friend void PrintTo(const ToIntCase& c, std::ostream* os) { *os << c.label; }
    RegistryValue v;
    int32_t lExpected;
    int32_t lError; // 0: converts
};

class ToInt32Cases : public ::testing::TestWithParam<ToIntCase> {};

TEST_P(ToInt32Cases, ConvertsNumbersAndRefusesTheRest)
{
    const ToIntCase& c = GetParam();
    if (!c.lError) {
        EXPECT_EQ(c.v.ToInt32(), c.lExpected);
        return;
    }
    try {
        c.v.ToInt32();
        FAIL() << "converted";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), c.lError);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ToInt32Cases, ::testing::Values(
    ToIntCase{"Empty", RegistryValue(), 0, 0},
    ToIntCase{"Int16KeepsSign", int16_t(-1), -1, 0},
    ToIntCase{"Int32", int32_t(-2147483647 - 1), -2147483647 - 1, 0},
    ToIntCase{"DecimalText", QStringLiteral("12"), 12, 0},
    ToIntCase{"SpacesAndSign", QStringLiteral(" -7 "), -7, 0},
    ToIntCase{"HalfRoundsToEven", QStringLiteral("2.5"), 2, 0},
    ToIntCase{"OtherHalfRoundsUp", QStringLiteral("3.5"), 4, 0},
    ToIntCase{"EmptyText", QString(), 0, 13},
    ToIntCase{"Word", QStringLiteral("twelve"), 0, 13},
    ToIntCase{"Exponent", QStringLiteral("1e3"), 0, 13},
    ToIntCase{"TooBig", QStringLiteral("2147483648"), 0, 6},
    ToIntCase{"Bytes", QByteArray("\x01", 1), 0, 13}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RegistryValue, TextFormsOfEachKind)
{
    EXPECT_EQ(RegistryValue().ToText(), QString());
    EXPECT_EQ(RegistryValue(int16_t(-12)).ToText(), QStringLiteral("-12"));
    EXPECT_EQ(RegistryValue(int32_t(258)).ToText(), QStringLiteral("258"));
    EXPECT_EQ(RegistryValue(QByteArray("ab")).ToText(), QStringLiteral("ab"));
    EXPECT_NE(RegistryValue(int16_t(1)), RegistryValue(int32_t(1))); // kinds differ
}

} // namespace
