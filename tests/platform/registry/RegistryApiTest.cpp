// The Reg*A functions against a real hive in a private folder.
#include "platform/registry/winreg.h"
#include "tests/platform/registry/TempHive.h"
#include "tests/platform/registry/TestKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LONG SetBytes(HKEY h, const char* sName, DWORD dwType, const std::string& data)
{
    return RegSetValueExA(h, sName, 0, dwType, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

std::vector<std::string> SubkeyNames(HKEY h)
{
    std::vector<std::string> names;
    char sz[256];
    for (DWORD i = 0; RegEnumKeyA(h, i, sz, sizeof sz) == ERROR_SUCCESS; ++i)
        names.emplace_back(sz);
    return names;
}

class RegistryApi : public ::testing::Test
{
protected:
    TempHive m_hive;
};

TEST_F(RegistryApi, OpeningAMissingKeyAnswersFileNotFoundAndNoHandle)
{
    HKEY h = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Nothing", 0, KEY_READ, &h),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(h, nullptr);
}

TEST_F(RegistryApi, CreateMakesMissingParentsAndReportsTheDisposition)
{
    Key a, b;
    DWORD disp = 0;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "SOFTWARE\\Tarnwell\\Corvex", a, KEY_ALL_ACCESS, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "software\\TARNWELL\\corvex\\", b, KEY_ALL_ACCESS, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);

    Key parent;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarnwell", 0, KEY_READ, &parent.h),
              ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(parent.h), std::vector<std::string>{"Corvex"});
}

TEST_F(RegistryApi, NamesCompareWithoutCaseAndKeepTheCaseTheyWereCreatedWith)
{
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Mixed\\ÄpfelKey", k), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(k.h, "ValueName", REG_BINARY, "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(k.h, "VALUENAME", REG_BINARY, "22"), ERROR_SUCCESS);

    Key again;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "MIXED\\äPFELkey", 0, KEY_READ, &again.h),
              ERROR_SUCCESS);
    char name[64];
    DWORD cch = sizeof name;
    BYTE data[8];
    DWORD cb = sizeof data;
    ASSERT_EQ(RegEnumValueA(again.h, 0, name, &cch, nullptr, nullptr, data, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(name, "ValueName");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), cb), "22");
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(again.h, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    Key root;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "mixed", 0, KEY_READ, &root.h), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(root.h), std::vector<std::string>{"ÄpfelKey"});
}

struct QueryCase {
    const char* label;
    friend void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.label; }
    DWORD dwType;
    std::string stored;
    bool bOfferBuffer; // false: no buffer, only the size is asked for
    DWORD cbOffered;
    LONG expected;
};

class QueryValueCases : public RegistryApi, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryValueCases, ReportsTypeAndSizeAndCopiesOnlyWhatFits)
{
    const QueryCase c = GetParam();
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Q", k), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(k.h, "v", c.dwType, c.stored), ERROR_SUCCESS);

    std::vector<BYTE> buf(64, 0xEE);
    DWORD dwType = 99;
    DWORD cb = c.cbOffered;
    EXPECT_EQ(RegQueryValueExA(k.h, "V", nullptr, &dwType, c.bOfferBuffer ? buf.data() : nullptr,
                               &cb),
              c.expected);
    EXPECT_EQ(dwType, c.dwType);
    EXPECT_EQ(cb, c.stored.size()); // the stored size, whether or not it fitted
    if (c.expected == ERROR_SUCCESS && c.bOfferBuffer) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), cb), c.stored);
    }
    if (c.expected == ERROR_MORE_DATA) {
        EXPECT_EQ(buf[0], 0xEE);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QueryValueCases, ::testing::Values(
    QueryCase{"SizeOnly", REG_SZ, std::string("abc\0", 4), false, 0, ERROR_SUCCESS},
    QueryCase{"ZeroBuffer", REG_SZ, std::string("abc\0", 4), true, 0, ERROR_MORE_DATA},
    QueryCase{"OneShort", REG_SZ, std::string("abc\0", 4), true, 3, ERROR_MORE_DATA},
    QueryCase{"Exact", REG_SZ, std::string("abc\0", 4), true, 4, ERROR_SUCCESS},
    QueryCase{"Larger", REG_MULTI_SZ, std::string("a\0b\0\0", 5), true, 64, ERROR_SUCCESS},
    QueryCase{"NoTerminatorKept", REG_SZ, "abc", true, 3, ERROR_SUCCESS},
    QueryCase{"EmptyIntoZeroBuffer", REG_BINARY, "", true, 0, ERROR_SUCCESS},
    QueryCase{"UnknownTypeKept", 0x1234u, "\x01\x02", true, 2, ERROR_SUCCESS}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryApi, MissingValueAndDeletedKeyAreReported)
{
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Gone", k), ERROR_SUCCESS);
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExA(k.h, "none", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "gone"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(k.h, "none", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    EXPECT_EQ(SetBytes(k.h, "x", REG_BINARY, "1"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(k.h), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k.h), ERROR_INVALID_HANDLE);
    k.h = nullptr;
}

TEST_F(RegistryApi, AKeyWithSubkeysIsNotDeleted)
{
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Tree\\Leaf", k), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Leaf"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED); // the hive's root
}

TEST_F(RegistryApi, SubkeyNamesMustFitTheBufferWithTheirTerminator)
{
    Key k, a, b, tooLong;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Long", k), ERROR_SUCCESS);
    const std::string s254(254, 'a'), s255(255, 'b');
    ASSERT_EQ(Create(k.h, s254.c_str(), a), ERROR_SUCCESS);
    ASSERT_EQ(Create(k.h, s255.c_str(), b), ERROR_SUCCESS);
    EXPECT_EQ(Create(k.h, std::string(256, 'c').c_str(), tooLong), ERROR_INVALID_PARAMETER);

    char buf[255];
    ASSERT_EQ(RegEnumKeyA(k.h, 0, buf, sizeof buf), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buf), s254);
    EXPECT_EQ(RegEnumKeyA(k.h, 1, buf, sizeof buf), ERROR_MORE_DATA);
    char big[256];
    ASSERT_EQ(RegEnumKeyA(k.h, 1, big, sizeof big), ERROR_SUCCESS);
    EXPECT_EQ(std::string(big), s255);
    EXPECT_EQ(RegEnumKeyA(k.h, 2, big, sizeof big), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryApi, ValuesEnumerateInCreationOrderWithTheDefaultAsEmptyName)
{
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Order", k), ERROR_SUCCESS);
    for (const char* name : {"zeta", "", "Alpha", "mid"})
        ASSERT_EQ(SetBytes(k.h, name, REG_BINARY, name), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(k.h, "ZETA", REG_BINARY, "again"), ERROR_SUCCESS); // keeps its place

    DWORD cValues = 0, cchMaxName = 0, cbMaxData = 0, cSubKeys = 9;
    ASSERT_EQ(RegQueryInfoKeyA(k.h, nullptr, nullptr, nullptr, &cSubKeys, nullptr, nullptr,
                               &cValues, &cchMaxName, &cbMaxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(cSubKeys, 0u);
    EXPECT_EQ(cValues, 4u);
    EXPECT_EQ(cchMaxName, 5u);
    EXPECT_EQ(cbMaxData, 5u);

    std::vector<std::string> names;
    char name[6];
    for (DWORD i = 0;; ++i) {
        DWORD cch = cchMaxName + 1;
        const LONG r = RegEnumValueA(k.h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS) {
            EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
            break;
        }
        names.emplace_back(name, cch);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "", "Alpha", "mid"}));

    DWORD cch = 5; // "Alpha" needs 6 with its terminator
    EXPECT_EQ(RegEnumValueA(k.h, 2, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
}

struct RightsCase {
    const char* label;
    friend void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.label; }
    REGSAM sam;
    bool bQuery, bSet, bEnumKeys, bCreateSub;
};

class AccessRightCases : public RegistryApi, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(AccessRightCases, EachCallNeedsTheRightItsKeyWasOpenedWith)
{
    const RightsCase c = GetParam();
    {
        Key setup, sub;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, "R", setup), ERROR_SUCCESS);
        ASSERT_EQ(Create(setup.h, "Sub", sub), ERROR_SUCCESS);
        ASSERT_EQ(SetBytes(setup.h, "v", REG_BINARY, "1"), ERROR_SUCCESS);
    }
    Key k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "R", 0, c.sam, &k.h), ERROR_SUCCESS);
    const auto expect = [](bool b) { return b ? ERROR_SUCCESS : ERROR_ACCESS_DENIED; };
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExA(k.h, "v", nullptr, nullptr, nullptr, &cb), expect(c.bQuery));
    EXPECT_EQ(SetBytes(k.h, "w", REG_BINARY, "2"), expect(c.bSet));
    char sz[8];
    EXPECT_EQ(RegEnumKeyA(k.h, 0, sz, sizeof sz), expect(c.bEnumKeys));
    Key made;
    EXPECT_EQ(Create(k.h, "New", made), expect(c.bCreateSub));
}

INSTANTIATE_TEST_SUITE_P(Table, AccessRightCases, ::testing::Values(
    RightsCase{"QueryValue", KEY_QUERY_VALUE, true, false, false, false},
    RightsCase{"EnumerateSubKeys", KEY_ENUMERATE_SUB_KEYS, false, false, true, false},
    RightsCase{"SetValue", KEY_SET_VALUE, false, true, false, false},
    RightsCase{"Read", KEY_READ, true, false, true, false},
    RightsCase{"SettingsWrite", 0x3F, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryApi, ClassesRootIsTheClassesKeyOfTheMachineHive)
{
    Key cls;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, ".zip", cls), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(cls.h, "", REG_SZ, std::string("Corvex.Archive\0", 15)), ERROR_SUCCESS);

    Key viaMachine;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.ZIP", 0, KEY_READ,
                            &viaMachine.h),
              ERROR_SUCCESS);
    DWORD cb = 0;
    ASSERT_EQ(RegQueryValueExA(viaMachine.h, nullptr, nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 15u);
    Key user;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Classes\\.zip", 0, KEY_READ, &user.h),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApi, MalformedPathsAreRefused)
{
    Key a, b;
    EXPECT_EQ(Create(HKEY_CURRENT_USER, "\\Lead", a), ERROR_BAD_PATHNAME);
    EXPECT_EQ(Create(HKEY_CURRENT_USER, "Two\\\\Slashes", b), ERROR_BAD_PATHNAME);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x12345678), "x", 0, KEY_READ, &h),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "V", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryApi, ValuesSurviveReopeningTheHive)
{
    {
        Key k;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Corvex", k), ERROR_SUCCESS);
        const DWORD one = 1;
        ASSERT_EQ(RegSetValueExA(k.h, "UseFolderNames", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&one), 4),
                  ERROR_SUCCESS);
    }
    crvxreg::ResetHives();
    Key k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Corvex", 0, KEY_READ, &k.h),
              ERROR_SUCCESS);
    DWORD dw = 0, cb = 4, type = 0;
    ASSERT_EQ(RegQueryValueExA(k.h, "usefoldernames", nullptr, &type,
                               reinterpret_cast<BYTE*>(&dw), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(dw, 1u);
    EXPECT_TRUE(QFile::exists(TempHive::File(HKEY_LOCAL_MACHINE)));
}

} // namespace
