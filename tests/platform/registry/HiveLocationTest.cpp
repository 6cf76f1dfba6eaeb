// Where the hives live, from the environment.
#include "platform/registry/hives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears one environment variable for the length of a test.
class EnvOverride
{
public:
    EnvOverride(const char* sName, std::optional<std::string> value) : m_sName(sName)
    {
        if (const char* s = std::getenv(sName))
            m_old = s;
        if (value)
            setenv(sName, value->c_str(), 1);
        else
            unsetenv(sName);
    }
    ~EnvOverride()
    {
        if (m_old)
            setenv(m_sName, m_old->c_str(), 1);
        else
            unsetenv(m_sName);
        crvxreg::ResetHives();
    }

private:
    const char* m_sName;
    std::optional<std::string> m_old;
};

struct LocationCase {
    const char* label;
    friend void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.label; }
    std::optional<std::string> hiveDir, xdg, home;
    std::string user, machine;
};

class HiveLocationCases : public ::testing::TestWithParam<LocationCase> {};

TEST_P(HiveLocationCases, FollowTheEnvironment)
{
    const LocationCase& c = GetParam();
    EnvOverride a("CRVX_HIVE_DIR", c.hiveDir), b("XDG_CONFIG_HOME", c.xdg), d("HOME", c.home);
    EXPECT_EQ(crvxreg::HiveFilePath(HKEY_CURRENT_USER), c.user);
    EXPECT_EQ(crvxreg::HiveFilePath(HKEY_LOCAL_MACHINE), c.machine);
    EXPECT_EQ(crvxreg::HiveFilePath(HKEY_CLASSES_ROOT), c.machine);
}

INSTANTIATE_TEST_SUITE_P(Table, HiveLocationCases, ::testing::Values(
    LocationCase{"OneFolderForAll", "/t/h", "/x", "/home/u", "/t/h/user.hive", "/t/h/machine.hive"},
    LocationCase{"ConfigHome", std::nullopt, "/x", "/home/u", "/x/corvex/user.hive", "/var/lib/corvex/machine.hive"},
    LocationCase{"EmptyHiveDirIsUnset", "", "/x", "/home/u", "/x/corvex/user.hive", "/var/lib/corvex/machine.hive"},
    LocationCase{"RelativeConfigHomeIgnored", std::nullopt, "rel", "/home/u", "/home/u/.config/corvex/user.hive", "/var/lib/corvex/machine.hive"},
    LocationCase{"DefaultConfigHome", std::nullopt, std::nullopt, "/home/u", "/home/u/.config/corvex/user.hive", "/var/lib/corvex/machine.hive"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HiveLocation, TheUserHiveFolderIsMadePrivateOnFirstUse)
{
    QTemporaryDir dir(qEnvironmentVariable("CORVEX_TEST_WORK", QDir::tempPath())
                      + QStringLiteral("/xdg-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    EnvOverride a("CRVX_HIVE_DIR", std::nullopt);
    EnvOverride b("XDG_CONFIG_HOME", QFile::encodeName(dir.path()).toStdString());
    crvxreg::ResetHives();

    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Tarnwell\\Corvex", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);
    const QFileInfo folder(dir.path() + QStringLiteral("/corvex"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath() + QStringLiteral("/user.hive")));
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

} // namespace
