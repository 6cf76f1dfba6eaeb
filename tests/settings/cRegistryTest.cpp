#include "settings/cRegistry.h"

#include "common/CorvexError.h"
#include "tests/platform/registry/TempHive.h"
#include "tests/settings/RawRegistry.h"
#include "tests/settings/ValuePrinting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

namespace {

const QString kSection = QStringLiteral("SOFTWARE\\Tarnwell\\Test");
constexpr const char* kSectionA = "SOFTWARE\\Tarnwell\\Test";
constexpr int32_t kErrSetValue = -2147194455;

QByteArray Bytes(const char* s, int n)
{
    return QByteArray(s, n);
}

std::string Str(const char* s, size_t n)
{
    return std::string(s, n);
}

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cR.SetClassKey(HKEY_CURRENT_USER);
        m_cR.SetSectionKey(kSection);
        m_cR.SetValueKey(QStringLiteral("v"));
        setenv("CRVX_SETTINGS_DIR", "/home/someone/data", 1);
        unsetenv("CRVX_NO_SUCH");
    }

    TempHive m_hive;
    cRegistry m_cR;
};

// Bytes a table row expects in the hive. Rows keep views of literals, not strings, so the
// tables copy no heap data around (and GCC's optimiser sees nothing to warn about).
struct StoredBytes {
    DWORD dwType = 0;
    std::string_view data;
    RawValue Raw() const { return RawValue{dwType, std::string(data)}; }
};

std::optional<RawValue> Raw(const std::optional<StoredBytes>& stored)
{
    return stored ? std::optional<RawValue>(stored->Raw()) : std::nullopt;
}

struct WriteCase {
    const char* label;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.label; }
    int32_t lValueType;
    RegistryValue vValue;
    int32_t lError; // 0: the write succeeds
    std::optional<StoredBytes> stored;
    RegistryValue vReadBack;
};

class WriteCases : public Settings, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteCases, StoresTheFormTheTypeAsksForAndReadsItBack)
{
    const WriteCase c = GetParam();
    m_cR.SetValueType(c.lValueType);
    if (c.lError) {
        try {
            m_cR.SetValue(c.vValue);
            FAIL() << "no error raised";
        } catch (const CorvexError& e) {
            EXPECT_EQ(e.Number(), c.lError);
            EXPECT_EQ(e.Source(), ErrorSource(QStringLiteral(".cRegistry")));
        }
        EXPECT_EQ(m_cR.ValueType(), c.lValueType);
    } else {
        m_cR.SetValue(c.vValue);
    }
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kSectionA, "v"), Raw(c.stored));
    if (!c.stored)
        return;
    m_cR.SetValueType(0);
    EXPECT_EQ(m_cR.Value(), c.vReadBack);
    EXPECT_EQ(m_cR.ValueType(), static_cast<int32_t>(c.stored->dwType));
}

INSTANTIATE_TEST_SUITE_P(Table, WriteCases, ::testing::Values(
    WriteCase{"Text", 1, QStringLiteral("abc"), 0, StoredBytes{REG_SZ, std::string_view("abc\0", 4)}, QStringLiteral("abc")},
    WriteCase{"IntegerAsText", 1, int32_t(16), 0, StoredBytes{REG_SZ, std::string_view("16\0", 3)}, QStringLiteral("16")},
    WriteCase{"NegativeExpandTypeWithoutPercent", 2, int16_t(-5), 0, StoredBytes{REG_SZ, std::string_view("-5\0", 3)}, QStringLiteral("-5")},
    WriteCase{"EmptyAsText", 1, RegistryValue(), 0, StoredBytes{REG_SZ, std::string_view("\0", 1)}, QString()},
    WriteCase{"ByteArrayAsText", 1, Bytes("hi", 2), 0, StoredBytes{REG_SZ, std::string_view("hi\0", 3)}, QStringLiteral("hi")},
    WriteCase{"Int16MinusOne", 4, int16_t(-1), 0, StoredBytes{REG_DWORD, std::string_view("\xFF\xFF\xFF\xFF", 4)}, int32_t(-1)},
    WriteCase{"BigEndianIsWrittenAsDword", 5, int32_t(258), 0, StoredBytes{REG_DWORD, std::string_view("\x02\x01\0\0", 4)}, int32_t(258)},
    WriteCase{"Binary", 3, Bytes("\x01\0\x02\xFF\x7F", 5), 0, StoredBytes{REG_BINARY, std::string_view("\x01\0\x02\xFF\x7F", 5)}, Bytes("\x01\0\x02\xFF\x7F", 5)},
    WriteCase{"EmptyBinary", 3, QByteArray(), 0, StoredBytes{REG_BINARY, ""}, QByteArray()},
    WriteCase{"TextAsBinary", 3, QStringLiteral("abc"), 26001, std::nullopt, {}},
    WriteCase{"TextAsDword", 4, QStringLiteral("abc"), kErrSetValue, std::nullopt, {}},
    WriteCase{"EmptyAsDword", 5, RegistryValue(), kErrSetValue, std::nullopt, {}},
    WriteCase{"TypeNeverSet", 0, QStringLiteral("x"), kErrSetValue, std::nullopt, {}},
    WriteCase{"MultiString", 7, QStringLiteral("a"), kErrSetValue, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.label); });

struct PercentCase {
    const char* text;
    DWORD dwStored;
    friend void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.text; }
};

class PercentRuleCases : public Settings, public ::testing::WithParamInterface<PercentCase> {};

TEST_P(PercentRuleCases, DecidesBetweenPlainAndExpandableWhicheverTextTypeIsSet)
{
    const PercentCase c = GetParam();
    for (int32_t lType : {1, 2}) {
        m_cR.SetValueType(lType);
        m_cR.SetValue(QString::fromUtf8(c.text));
        const auto raw = ReadRaw(HKEY_CURRENT_USER, kSectionA, "v");
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->dwType, c.dwStored) << c.text << " with ValueType " << lType;
        EXPECT_EQ(raw->data, std::string(c.text) + '\0');
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PercentRuleCases, ::testing::Values(
    PercentCase{"50%", REG_SZ}, PercentCase{"%%", REG_SZ}, PercentCase{"a%%b", REG_SZ},
    PercentCase{"%1", REG_SZ}, PercentCase{"%x%", REG_EXPAND_SZ}, PercentCase{"%%%", REG_EXPAND_SZ},
    PercentCase{"%WINDIR%\\x", REG_EXPAND_SZ}, PercentCase{"a%b%", REG_EXPAND_SZ}));

struct ReadCase {
    const char* label;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
    StoredBytes stored;
    RegistryValue vExpected;
    int32_t lTypeAfter; // -1: left as it was
};

class ReadCases : public Settings, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadCases, TurnsWhatOthersStoredIntoAValue)
{
    const ReadCase c = GetParam();
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSectionA, "v", c.stored.dwType, std::string(c.stored.data)));
    m_cR.SetDefault(QStringLiteral("dflt"));
    m_cR.SetValueType(99);
    EXPECT_EQ(m_cR.Value(), c.vExpected);
    EXPECT_EQ(m_cR.ValueType(), c.lTypeAfter < 0 ? 99 : c.lTypeAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadCases, ::testing::Values(
    ReadCase{"BigEndian", {REG_DWORD_BIG_ENDIAN, std::string_view("\0\0\x01\x02", 4)}, int32_t(258), 5},
    ReadCase{"DwordMachineOrder", {REG_DWORD, std::string_view("\x02\x01\0\0", 4)}, int32_t(258), 4},
    ReadCase{"TextWithoutTerminatorLosesItsLastCharacter", {REG_SZ, "abc"}, QStringLiteral("ab"), 1},
    ReadCase{"MultiStringKeepsInnerNuls", {REG_MULTI_SZ, std::string_view("a\0b\0\0", 5)}, QString::fromUtf8("a\0b\0", 4), 7},
    ReadCase{"TextOfNoBytesIsEmpty", {REG_SZ, ""}, QString(), 1},
    ReadCase{"UnicodeText", {REG_SZ, std::string_view("Grüße\0", 8)}, QStringLiteral("Grüße"), 1},
    ReadCase{"ExpandedOnRead", {REG_EXPAND_SZ, std::string_view("%CRVX_SETTINGS_DIR%\\x\0", 22)}, QStringLiteral("/home/someone/data\\x"), 2},
    ReadCase{"UnknownVariableStays", {REG_EXPAND_SZ, std::string_view("%CRVX_NO_SUCH%\0", 15)}, QStringLiteral("%CRVX_NO_SUCH%"), 2},
    ReadCase{"EmptyBinary", {REG_BINARY, ""}, QByteArray(), 3},
    ReadCase{"OtherTypeAsBytes", {11, std::string_view("\x01\0\0\0\0\0\0\x80", 8)}, Bytes("\x01\0\0\0\0\0\0\x80", 8), 11},
    ReadCase{"TypeNoneAsBytes", {REG_NONE, "z"}, Bytes("z", 1), 0},
    ReadCase{"ShortDwordReadsAsDefault", {REG_DWORD, std::string_view("\x01\0", 2)}, QStringLiteral("dflt"), -1},
    ReadCase{"LongDwordReadsAsDefault", {REG_DWORD, std::string_view("\x01\0\0\0\0", 5)}, QStringLiteral("dflt"), -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Settings, AMissingValueOrKeyReadsAsACopyOfDefault)
{
    m_cR.SetValueType(4);
    EXPECT_TRUE(m_cR.Value().IsEmpty());
    m_cR.SetDefault(int32_t(7));
    EXPECT_EQ(m_cR.Value(), RegistryValue(int32_t(7)));
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSectionA, "other", REG_SZ, Str("x\0", 2)));
    EXPECT_EQ(m_cR.Value(), RegistryValue(int32_t(7)));
    EXPECT_EQ(m_cR.ValueType(), 4);
}

TEST_F(Settings, AMultiStringCannotBeWrittenBackThroughTheTypeItWasReadWith)
{
    const std::string stored = Str("a\0b\0\0", 5);
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSectionA, "v", REG_MULTI_SZ, stored));
    const RegistryValue v = m_cR.Value();
    ASSERT_EQ(m_cR.ValueType(), 7);
    EXPECT_THROW(m_cR.SetValue(v), CorvexError);
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kSectionA, "v"), (RawValue{REG_MULTI_SZ, stored}));
}

struct FailureCase {
    const char* label;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }
    HKEY hRoot;
    const char* sSection;
    int32_t lValueType;
    std::function<void(cRegistry&)> op;
    int32_t lNumber;
    const char* sDescription;
};

class FailureCases : public Settings, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureCases, RaiseTheirNumberAndDescriptionAndChangeNoMember)
{
    const FailureCase& c = GetParam();
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, "Exists", "kept", REG_SZ, Str("x\0", 2)));
    m_cR.SetClassKey(c.hRoot);
    m_cR.SetSectionKey(QString::fromUtf8(c.sSection));
    m_cR.SetValueKey(QStringLiteral("none"));
    m_cR.SetValueType(c.lValueType);
    try {
        c.op(m_cR);
        FAIL() << "no error raised";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), c.lNumber);
        EXPECT_EQ(e.Description(), QString::fromUtf8(c.sDescription));
        EXPECT_EQ(e.Source(), ErrorSource(QStringLiteral(".cRegistry")));
    }
    EXPECT_EQ(m_cR.SectionKey(), QString::fromUtf8(c.sSection));
    EXPECT_EQ(m_cR.ValueKey(), QStringLiteral("none"));
    EXPECT_EQ(m_cR.ValueType(), c.lValueType);
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, "Exists", "kept"), (RawValue{REG_SZ, Str("x\0", 2)}));
}

INSTANTIATE_TEST_SUITE_P(Table, FailureCases, ::testing::Values(
    FailureCase{"DeleteMissingKey", HKEY_CURRENT_USER, "No\\Such", 0, [](cRegistry& r) { r.DeleteKey(); },
                26001, "Failed to delete registry Key: '-2147483647',Section: 'No\\Such"},
    FailureCase{"DeleteMissingClassesKey", HKEY_CLASSES_ROOT, ".none", 0, [](cRegistry& r) { r.DeleteKey(); },
                26001, "Failed to delete registry Key: '-2147483648',Section: '.none"},
    FailureCase{"DeleteValueOfMissingKey", HKEY_LOCAL_MACHINE, "No\\Such", 0, [](cRegistry& r) { r.DeleteValue(); },
                26001, "Failed to open key '-2147483646',Section: 'No\\Such' for delete access"},
    FailureCase{"DeleteMissingValue", HKEY_CURRENT_USER, "Exists", 0, [](cRegistry& r) { r.DeleteValue(); },
                26001, "Failed to delete registry Key: '-2147483647',Section: 'Exists',Key: 'none"},
    FailureCase{"CreateBadPath", HKEY_CURRENT_USER, "\\Bad", 0, [](cRegistry& r) { r.CreateKey(); },
                26001, "Failed to create registry Key: '\\Bad"},
    FailureCase{"WriteUnderBadPath", HKEY_CURRENT_USER, "\\Bad", 1, [](cRegistry& r) { r.SetValue(int32_t(5)); },
                26001, "Failed to set registry value Key: '-2147483647',Section: '\\Bad',Key: 'none' to value: '5'"},
    FailureCase{"WriteWithTypeNeverSet", HKEY_CURRENT_USER, "Exists", 0, [](cRegistry& r) { r.SetValue(QStringLiteral("t")); },
                kErrSetValue, "Failed to set registry value Key: '-2147483647',Section: 'Exists',Key: 'none' to value: 't'"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Settings, KeysAreCreatedTestedAndDeleted)
{
    EXPECT_FALSE(m_cR.KeyExists());
    EXPECT_TRUE(m_cR.CreateKey());
    EXPECT_TRUE(m_cR.KeyExists());
    EXPECT_TRUE(m_cR.CreateKey()); // already there
    m_cR.SetValueType(4);
    m_cR.SetValue(int32_t(1));
    EXPECT_TRUE(m_cR.DeleteValue());
    EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, kSectionA, "v"));
    EXPECT_TRUE(m_cR.DeleteKey());
    EXPECT_FALSE(m_cR.KeyExists());
}

TEST_F(Settings, ClassKeyMayBeAnyOpenKeyHandle)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Base", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    m_cR.SetClassKey(static_cast<int32_t>(reinterpret_cast<intptr_t>(h)));
    m_cR.SetSectionKey(QStringLiteral("Sub"));
    m_cR.SetValueType(1);
    m_cR.SetValue(QStringLiteral("below"));
    RegCloseKey(h);
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, "Base\\Sub", "v"), (RawValue{REG_SZ, Str("below\0", 6)}));
}

TEST_F(Settings, SectionsListWhatFitsAndEndAtANameThatDoesNot)
{
    QStringList names{QStringLiteral("stale")};
    int32_t n = -1;
    EXPECT_TRUE(m_cR.EnumerateSections(names, n)); // missing key
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(names.isEmpty());

    const std::string s254(254, 'b'), s255(255, 'a');
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, (std::string(kSectionA) + "\\" + s254).c_str(), "", REG_SZ, ""));
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, (std::string(kSectionA) + "\\Child").c_str(), "", REG_SZ, ""));
    EXPECT_TRUE(m_cR.EnumerateSections(names, n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(names, (QStringList{QString::fromStdString(s254), QStringLiteral("Child")}));

    // Listed first, the 255-character name does not fit the buffer and ends the listing.
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, (std::string(kSectionA) + "\\" + s255).c_str(), "", REG_SZ, ""));
    EXPECT_TRUE(m_cR.EnumerateSections(names, n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(Settings, ValuesListTheDefaultValueAsAnEmptyName)
{
    QStringList names;
    int32_t n = -1;
    EXPECT_TRUE(m_cR.EnumerateValues(names, n));
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSectionA, "Later", REG_SZ, ""));
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSectionA, "", REG_SZ, Str("d\0", 2)));
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSectionA, "Längster Name", REG_DWORD, "\0\0\0\0"));
    EXPECT_TRUE(m_cR.EnumerateValues(names, n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Later"), QString(), QStringLiteral("Längster Name")}));
}

TEST_F(Settings, AReadOnlyMachineHiveRefusesTheSaveWhileTheUserHiveTakesIt)
{
    ASSERT_TRUE(WriteRaw(HKEY_LOCAL_MACHINE, kSectionA, "UseFolderNames", REG_DWORD, Str("\x01\0\0\0", 4)));
    crvxreg::ResetHives();
    ASSERT_TRUE(QFile::setPermissions(TempHive::File(HKEY_LOCAL_MACHINE), QFileDevice::ReadOwner));
    crvxreg::ResetHives();

    m_cR.SetValueType(4);
    m_cR.SetValueKey(QStringLiteral("UseFolderNames"));
    m_cR.SetValue(int16_t(0));
    m_cR.SetClassKey(HKEY_LOCAL_MACHINE);
    try {
        m_cR.SetValue(int16_t(0));
        FAIL() << "the machine hive took the write";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), 26001);
        EXPECT_EQ(e.Description(), QStringLiteral("Failed to set registry value Key: '-2147483646',"
                                                  "Section: 'SOFTWARE\\Tarnwell\\Test',"
                                                  "Key: 'UseFolderNames' to value: '0'"));
    }
    EXPECT_EQ(m_cR.Value(), RegistryValue(int32_t(1)));
    EXPECT_TRUE(m_cR.KeyExists());
    EXPECT_THROW(m_cR.DeleteValue(), CorvexError);
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kSectionA, "UseFolderNames"), (RawValue{REG_DWORD, Str("\0\0\0\0", 4)}));
}

} // namespace
