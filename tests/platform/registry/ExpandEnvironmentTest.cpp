#include "platform/registry/winreg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct ExpandCase {
    const char* label;
    friend void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.label; }
    const char* source;
    const char* expanded;
};

class ExpandCases : public ::testing::TestWithParam<ExpandCase>
{
protected:
    static void SetUpTestSuite()
    {
        setenv("CRVX_EXPAND_DIR", "/srv/data", 1);
        setenv("CRVX_EMPTY", "", 1);
        unsetenv("CRVX_UNSET");
    }
};

TEST_P(ExpandCases, ReplacesKnownNamesAndLeavesTheRestAsWritten)
{
    const ExpandCase c = GetParam();
    const DWORD need = ExpandEnvironmentStringsA(c.source, nullptr, 0);
    ASSERT_EQ(need, std::string(c.expanded).size() + 1);

    std::vector<char> shortBuf(need - 1, 'x');
    EXPECT_EQ(ExpandEnvironmentStringsA(c.source, shortBuf.data(), need - 1), need);
    EXPECT_EQ(std::string(shortBuf.begin(), shortBuf.end()), std::string(need - 1, 'x'));

    std::vector<char> buf(need, 'x');
    ASSERT_EQ(ExpandEnvironmentStringsA(c.source, buf.data(), need), need);
    EXPECT_STREQ(buf.data(), c.expanded);
}

INSTANTIATE_TEST_SUITE_P(Table, ExpandCases, ::testing::Values(
    ExpandCase{"Plain", "C:\\x", "C:\\x"},
    ExpandCase{"Known", "%CRVX_EXPAND_DIR%\\x", "/srv/data\\x"},
    ExpandCase{"NameIgnoresCase", "%crvx_expand_dir%", "/srv/data"},
    ExpandCase{"Unknown", "%CRVX_UNSET%", "%CRVX_UNSET%"},
    ExpandCase{"UnknownThenKnown", "%CRVX_UNSET%CRVX_EXPAND_DIR%", "%CRVX_UNSET/srv/data"},
    ExpandCase{"EmptyValue", "a%CRVX_EMPTY%b", "ab"},
    ExpandCase{"DoublePercent", "%%", "%%"},
    ExpandCase{"LonePercent", "50%", "50%"},
    ExpandCase{"Unclosed", "%CRVX_EXPAND_DIR", "%CRVX_EXPAND_DIR"},
    ExpandCase{"Twice", "%CRVX_EXPAND_DIR%%CRVX_EXPAND_DIR%", "/srv/data/srv/data"},
    ExpandCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
