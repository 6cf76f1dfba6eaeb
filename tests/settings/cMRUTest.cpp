#include "settings/cMRU.h"

#include "common/CorvexError.h"
#include "settings/cRegistry.h"
#include "tests/platform/registry/TempHive.h"
#include "tests/settings/RawRegistry.h"
#include "tests/settings/ValuePrinting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kKey = "SOFTWARE\\Tarnwell\\Corvex\\FileOpenMRU";

QStringList Items(const cMRU& m)
{
    QStringList s;
    for (int32_t i = 1; i <= m.Count(); ++i)
        s << m.Item(i);
    return s;
}

std::string Sz(const std::string& s)
{
    return s + '\0';
}

std::string Dword(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST(cMRU, ANewListIsEmptyWithRoomForSixteen)
{
    const cMRU m;
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.MaxCount(), 16);
}

struct AddCase {
    const char* label;
    friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.label; }
    int32_t lMaxCount;
    QStringList adds;
    QStringList expected;
};

class AddCases : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddCases, PutsTheItemFirstMovingAnEqualOneUp)
{
    const AddCase& c = GetParam();
    cMRU m;
    m.SetMaxCount(c.lMaxCount);
    for (const QString& s : c.adds)
        m.Add(s);
    EXPECT_EQ(Items(m), c.expected);
}

QStringList Numbered(int n)
{
    QStringList s;
    for (int i = 1; i <= n; ++i)
        s << QString::number(i);
    return s;
}

QStringList NewestFirst(int from, int to)
{
    QStringList s;
    for (int i = to; i >= from; --i)
        s << QString::number(i);
    return s;
}

INSTANTIATE_TEST_SUITE_P(Table, AddCases, ::testing::Values(
    AddCase{"NewestFirst", 16, {"A", "B", "C"}, {"C", "B", "A"}},
    AddCase{"PresentMovesUp", 16, {"A", "B", "C", "B"}, {"B", "C", "A"}},
    AddCase{"FirstStaysFirst", 16, {"A", "B", "C", "C"}, {"C", "B", "A"}},
    AddCase{"CaseCounts", 16, {"a.zip", "A.ZIP"}, {"A.ZIP", "a.zip"}},
    AddCase{"EmptyTextTaken", 16, {"", "x"}, {"x", ""}},
    AddCase{"FullDropsTheOldest", 16, Numbered(17), NewestFirst(2, 17)},
    AddCase{"SmallCapacity", 3, {"A", "B", "C", "D", "B"}, {"B", "D", "C"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(cMRU, IndexAndCapacityOutsideTheirRangeRaise)
{
    cMRU m;
    m.Add(QStringLiteral("x"));
    for (int32_t n : {0, 2, -1})
        EXPECT_THROW(m.Item(n), CorvexError) << n;
    for (int32_t n : {0, -5})
        EXPECT_THROW(m.SetMaxCount(n), CorvexError) << n;
    EXPECT_EQ(m.MaxCount(), 16);
    try {
        m.Item(5);
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), 9);
    }
}

class MruStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cR.SetClassKey(HKEY_CURRENT_USER);
        m_cR.SetSectionKey(QString::fromUtf8(kKey));
        setenv("CRVX_MRU_DIR", "/srv/archives", 1);
    }
    std::optional<RawValue> Raw(const char* sName) { return ReadRaw(HKEY_CURRENT_USER, kKey, sName); }

    TempHive m_hive;
    cRegistry m_cR;
};

TEST_F(MruStore, SerialiseWritesCapacityAsDwordCountAsTextAndTheItems)
{
    cMRU m;
    for (const char* s : {"e", "d", "%CRVX_MRU_DIR%\\c", "b", "a"})
        m.Add(QString::fromUtf8(s));
    m.SetMaxCount(3);
    EXPECT_EQ(Items(m), (QStringList{"a", "b", "%CRVX_MRU_DIR%\\c"}));
    m.Serialise(m_cR);

    EXPECT_EQ(Raw("MaxCount"), (RawValue{REG_DWORD, Dword(3)}));
    EXPECT_EQ(Raw("Count"), (RawValue{REG_SZ, Sz("3")}));
    EXPECT_EQ(Raw("Item1"), (RawValue{REG_SZ, Sz("a")}));
    EXPECT_EQ(Raw("Item3"), (RawValue{REG_EXPAND_SZ, Sz("%CRVX_MRU_DIR%\\c")}));
    EXPECT_FALSE(Raw("Item4"));
    EXPECT_EQ(m_cR.ValueKey(), QStringLiteral("Item3"));

    cMRU back;
    back.DeSerialise(m_cR);
    EXPECT_EQ(back.MaxCount(), 3);
    EXPECT_EQ(Items(back), (QStringList{"a", "b", "/srv/archives\\c"}));
}

TEST_F(MruStore, AnEmptyListWritesOnlyItsCapacityAndCount)
{
    cMRU().Serialise(m_cR);
    EXPECT_EQ(Raw("MaxCount"), (RawValue{REG_DWORD, Dword(16)}));
    EXPECT_EQ(Raw("Count"), (RawValue{REG_SZ, Sz("0")}));
    EXPECT_FALSE(Raw("Item1"));
}

TEST_F(MruStore, ItemsLeftBehindByALongerListAreIgnored)
{
    cMRU m;
    for (const char* s : {"5", "4", "3", "2", "1"})
        m.Add(QString::fromUtf8(s));
    m.Serialise(m_cR);
    m.SetMaxCount(2);
    m.Serialise(m_cR);
    EXPECT_EQ(Raw("Item5"), (RawValue{REG_SZ, Sz("5")}));

    cMRU back;
    back.DeSerialise(m_cR);
    EXPECT_EQ(Items(back), (QStringList{"1", "2"}));
}

struct StoredValue {
    std::string sName;
    DWORD dwType;
    std::string data;
};

struct LoadCase {
    const char* label;
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }
    std::vector<StoredValue> stored;
    int32_t lMaxCount;
    QStringList expected;
};

class LoadCases : public MruStore, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCases, DeSerialiseAcceptsBothFormsAndKeepsWithinCapacity)
{
    const LoadCase& c = GetParam();
    for (const StoredValue& v : c.stored)
        ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kKey, v.sName.c_str(), v.dwType, v.data));
    cMRU m;
    m.Add(QStringLiteral("before"));
    m.DeSerialise(m_cR);
    EXPECT_EQ(m.MaxCount(), c.lMaxCount);
    EXPECT_EQ(Items(m), c.expected);
}

std::vector<StoredValue> TwentyItems()
{
    std::vector<StoredValue> v{{"MaxCount", REG_DWORD, Dword(10)}, {"Count", REG_SZ, Sz("20")}};
    for (int i = 1; i <= 20; ++i)
        v.push_back({"Item" + std::to_string(i), REG_SZ, Sz(std::to_string(i))});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Table, LoadCases, ::testing::Values(
    LoadCase{"NothingStored", {}, 16, {}},
    LoadCase{"ZeroCapacity", {{"MaxCount", REG_DWORD, Dword(0)}, {"Count", REG_SZ, Sz("1")}, {"Item1", REG_SZ, Sz("a")}}, 16, {"a"}},
    LoadCase{"NegativeCapacity", {{"MaxCount", REG_DWORD, Dword(0xFFFFFFFD)}}, 16, {}},
    LoadCase{"CountAboveCapacity", TwentyItems(), 10, Numbered(10)},
    LoadCase{"CountAsDword", {{"MaxCount", REG_DWORD, Dword(4)}, {"Count", REG_DWORD, Dword(2)}, {"Item1", REG_SZ, Sz("x")}, {"Item2", REG_SZ, Sz("y")}}, 4, {"x", "y"}},
    LoadCase{"CapacityAsText", {{"MaxCount", REG_SZ, Sz("5")}, {"Count", REG_SZ, Sz("1")}, {"Item1", REG_SZ, Sz("x")}}, 5, {"x"}},
    LoadCase{"MissingItemIsEmpty", {{"Count", REG_SZ, Sz("3")}, {"Item1", REG_SZ, Sz("a")}, {"Item3", REG_SZ, Sz("c")}}, 16, {"a", "", "c"}},
    LoadCase{"ZeroCount", {{"Count", REG_SZ, Sz("0")}, {"Item1", REG_SZ, Sz("a")}}, 16, {}},
    LoadCase{"NegativeCount", {{"Count", REG_SZ, Sz("-2")}}, 16, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MruStore, ANonNumericCountIsAnErrorThatKeepsWhatWasReadBefore)
{
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kKey, "MaxCount", REG_DWORD, Dword(2)));
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kKey, "Count", REG_SZ, Sz("many")));
    cMRU m;
    for (const char* s : {"c", "b", "a"})
        m.Add(QString::fromUtf8(s));
    try {
        m.DeSerialise(m_cR);
        FAIL() << "no conversion error";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), 13);
    }
    EXPECT_EQ(m.MaxCount(), 2);
    EXPECT_EQ(Items(m), (QStringList{"a", "b"})); // within the capacity that was read
}

} // namespace
