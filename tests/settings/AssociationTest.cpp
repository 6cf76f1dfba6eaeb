#include "settings/cRegistry.h"

#include "common/CorvexError.h"
#include "tests/platform/registry/TempHive.h"
#include "tests/settings/RawRegistry.h"
#include "tests/settings/ValuePrinting.h"

#include <gtest/gtest.h>

namespace {

std::string Sz(const std::string& s)
{
    return s + '\0';
}

class Associations : public ::testing::Test
{
protected:
    std::string Default(const std::string& sKey)
    {
        const auto v = ReadRaw(HKEY_CLASSES_ROOT, sKey.c_str(), "");
        return v ? v->data : std::string("<none>");
    }
    int ValuesUnderClassesRoot() { return CountValuesBelow(HKEY_CLASSES_ROOT, ""); }

    TempHive m_hive;
    cRegistry m_cR;
};

struct ExePathCase {
    const char* label;
    friend void PrintTo(const ExePathCase& c, std::ostream* os) { *os << c.label; }
    const char* sExePath;
    const char* sP;
};

class ExePathCases : public Associations, public ::testing::WithParamInterface<ExePathCase> {};

TEST_P(ExePathCases, TheCommandQuotesThePathOnce)
{
    const ExePathCase& c = GetParam();
    m_cR.CreateEXEAssociation(QString::fromUtf8(c.sExePath), QStringLiteral("Corvex.Archive"),
                              QStringLiteral("Corvex archive"), QStringLiteral("zip"));
    EXPECT_EQ(Default("Corvex.Archive\\shell\\open\\command"), Sz(std::string(c.sP) + " \"%1\""));
}

INSTANTIATE_TEST_SUITE_P(Table, ExePathCases, ::testing::Values(
    ExePathCase{"Bare", "C:\\Apps\\x.exe", "\"C:\\Apps\\x.exe\""},
    ExePathCase{"AlreadyQuoted", "\"C:\\Apps\\x.exe\"", "\"C:\\Apps\\x.exe\""},
    ExePathCase{"SpacesAround", "  C:\\Apps\\x.exe  ", "\"C:\\Apps\\x.exe\""},
    ExePathCase{"Empty", "", "\""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Associations, WithoutOptionsExactlyFourValuesAreWritten)
{
    m_cR.CreateEXEAssociation(QStringLiteral("/opt/corvex/corvex"), QStringLiteral("Corvex.Archive"),
                              QStringLiteral("Corvex archive"), QStringLiteral("zip"), QString(),
                              false, QString(), false, QString(), false, QString(), -1);
    EXPECT_EQ(ValuesUnderClassesRoot(), 4);
    EXPECT_EQ(Default(".zip"), Sz("Corvex.Archive"));
    EXPECT_EQ(Default("Corvex.Archive"), Sz("Corvex archive"));
    EXPECT_EQ(Default("Corvex.Archive\\shell\\open"), Sz("&Open"));
    const auto cmd = ReadRaw(HKEY_CLASSES_ROOT, "Corvex.Archive\\shell\\open\\command", "");
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->dwType, REG_SZ); // a lone %1 does not make it expandable
    EXPECT_EQ(Default("Corvex.Archive\\DefaultIcon"), "<none>");
}

TEST_F(Associations, AllOptionsWithDefaultTextsWriteElevenValuesInTheirKeys)
{
    m_cR.CreateEXEAssociation(QStringLiteral("/opt/corvex/corvex"), QStringLiteral("Cls"),
                              QStringLiteral("Desc"), QStringLiteral("zip"), QString(), true,
                              QString(), true, QString(), true, QString(), 0);
    const std::string P = "\"/opt/corvex/corvex\"";
    EXPECT_EQ(ValuesUnderClassesRoot(), 11);
    EXPECT_EQ(Default("Cls\\shell\\print"), Sz("&Print"));
    EXPECT_EQ(Default("Cls\\shell\\print\\command"), Sz(P + " /p \"%1\""));
    EXPECT_EQ(Default("Cls\\shell\\add"), Sz("&Install zip"));
    EXPECT_EQ(Default("Cls\\shell\\add\\command"), Sz(P + " /a \"%1\""));
    EXPECT_EQ(Default("Cls\\shell\\new"), Sz("&New"));
    EXPECT_EQ(Default("Cls\\shell\\new\\command"), Sz(P + " /n \"%1\""));
    EXPECT_EQ(Default("Cls\\DefaultIcon"), Sz(P + ",0"));

    EXPECT_EQ(m_cR.ClassKey(), -2147483647 - 1);
    EXPECT_EQ(m_cR.SectionKey(), QStringLiteral("Cls\\DefaultIcon"));
    EXPECT_EQ(m_cR.ValueKey(), QString());
    EXPECT_EQ(m_cR.ValueType(), 1);
}

TEST_F(Associations, GivenMenuTextsAndOddInputsAreWrittenAsGiven)
{
    m_cR.CreateEXEAssociation(QStringLiteral("C:\\%APPS%\\x.exe"), QStringLiteral("Cls"),
                              QStringLiteral("Desc"), QStringLiteral(".zip"),
                              QStringLiteral("O&pen it"), true, QStringLiteral("P&rint it"),
                              false, QString(), false, QString(), 3);
    EXPECT_EQ(Default("..zip"), Sz("Cls")); // the extension is taken without its dot
    EXPECT_EQ(Default(".zip"), "<none>");
    EXPECT_EQ(Default("Cls\\shell\\open"), Sz("O&pen it"));
    EXPECT_EQ(Default("Cls\\shell\\print"), Sz("P&rint it"));
    const auto cmd = ReadRaw(HKEY_CLASSES_ROOT, "Cls\\shell\\open\\command", "");
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->dwType, REG_EXPAND_SZ); // the path's "%" pairs with the one of %1
    EXPECT_EQ(Default("Cls\\DefaultIcon"), Sz("\"C:\\%APPS%\\x.exe\",3"));
}

TEST_F(Associations, AdditionalCommandsNeedTriplesAndAClass)
{
    m_cR.SetClassKey(HKEY_CLASSES_ROOT);
    try {
        m_cR.CreateAdditionalEXEAssociations(QStringLiteral("Cls"), {"a", "b", "c", "d"});
        FAIL() << "four items taken";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), -2147194452);
        EXPECT_EQ(e.Description(), QStringLiteral("Invalid parameter list passed to "
                                                  "CreateAdditionalEXEAssociations - expected "
                                                  "Name/Text/Command"));
    }
    try {
        m_cR.CreateAdditionalEXEAssociations(QStringLiteral("Cls"), {"a", "b", "c"});
        FAIL() << "no class, yet taken";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), -2147194451);
        EXPECT_EQ(e.Description(), QStringLiteral("Error - attempt to create additional "
                                                  "associations before class defined."));
        EXPECT_EQ(e.Source(), ErrorSource(QStringLiteral(".cRegistry")));
    }
    EXPECT_EQ(ValuesUnderClassesRoot(), 0);

    m_cR.CreateEXEAssociation(QStringLiteral("x"), QStringLiteral("Cls"), QStringLiteral("D"),
                              QStringLiteral("zip"));
    m_cR.CreateAdditionalEXEAssociations(QStringLiteral("Cls"), {});
    EXPECT_EQ(ValuesUnderClassesRoot(), 4);
}

TEST_F(Associations, AdditionalCommandsAreWrittenInOrderSkippingWritesThatFail)
{
    m_cR.CreateEXEAssociation(QStringLiteral("x"), QStringLiteral("Cls"), QStringLiteral("D"),
                              QStringLiteral("zip"));
    m_cR.CreateAdditionalEXEAssociations(
        QStringLiteral("Cls"),
        {"view", "&View", "viewer %1", "\\bad", "never", "never", "sub\\deep", "&Deep", "deep.exe"});
    EXPECT_EQ(Default("Cls\\shell\\view"), Sz("&View"));
    EXPECT_EQ(Default("Cls\\shell\\view\\command"), Sz("viewer %1"));
    EXPECT_EQ(Default("Cls\\shell\\sub\\deep"), Sz("&Deep"));
    EXPECT_EQ(Default("Cls\\shell\\sub\\deep\\command"), Sz("deep.exe"));
    EXPECT_EQ(ValuesUnderClassesRoot(), 8);
}

TEST_F(Associations, AReadOnlyClassesRootStopsAtTheFirstWrite)
{
    {
        QFile f(TempHive::File(HKEY_LOCAL_MACHINE));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // an empty file is an empty hive
    }
    ASSERT_TRUE(QFile::setPermissions(TempHive::File(HKEY_LOCAL_MACHINE), QFileDevice::ReadOwner));
    crvxreg::ResetHives();
    try {
        m_cR.CreateEXEAssociation(QStringLiteral("x"), QStringLiteral("Cls"), QStringLiteral("D"),
                                  QStringLiteral("zip"));
        FAIL() << "written into a read-only hive";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), 26001);
    }
    EXPECT_EQ(m_cR.SectionKey(), QStringLiteral(".zip"));
}

} // namespace
