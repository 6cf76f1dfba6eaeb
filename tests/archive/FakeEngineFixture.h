#pragma once
// Tests against the fake engine: the binding is pointed at the fake library, whose recorder
// the test reads directly (both are the same loaded object).
#include "archive/cUnzip.h"
#include "archive/mUnzip.h"
#include "tests/archive/FakeEngine.h"
#include "tests/archive/MockEvents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Reports of a call made straight through the binding, dropped.
class IgnoredReports : public mUnzip::CallReports
{
public:
    void Entry(const mUnzip::EntryReport&) override {}
    void Details(const MemberDetails&) override {}
    void Archive(const ArchiveDetails&) override {}
    void Progress(const QString&) override {}
    void OverWritePrompt(const QString&, int32_t&) override {}
    void PasswordRequest(const QString&, const QString&, QString&, bool& bCancel) override { bCancel = true; }
    bool MemberStarting(const QString&, uint64_t) override { return false; }
    void Outcome(const MemberOutcomeReport&) override {}
    void Ended(int32_t, const EngineResults&) override {}
};

class FakeEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_FAKE_ENGINE_FILE));
        FakeEngine() = FakeEngineState();
        m_cUnzip.SetEvents(&m_tEvents);
    }
    void TearDown() override { mUnzip::SetEngineLibraryPath(QString()); }

    static FakeStep Entry(const std::string& sPath)
    {
        FakeStep s{FakeStep::Entry};
        s.tReport.sPath = sPath;
        return s;
    }
    static FakeStep Step(FakeStep::Kind eKind, const std::string& sText = std::string())
    {
        FakeStep s{eKind};
        s.sText = sText;
        s.lLength = static_cast<uint32_t>(sText.size());
        return s;
    }

    // Lists the given member paths into m_cUnzip.
    void ListMembers(const std::vector<std::string>& vPaths)
    {
        FakeEngine().vScript.clear();
        for (const std::string& s : vPaths)
            FakeEngine().vScript.push_back(Entry(s));
        m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
        m_cUnzip.Directory();
        FakeEngine().vScript.clear();
    }

    // An extraction request of whatever the list holds.
    void Extract()
    {
        if (m_cUnzip.ZipFile().isEmpty())
            m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
        m_cUnzip.Unzip();
    }

    const FakeCall& LastCall() const { return FakeEngine().vCalls.back(); }

    // The names of a recorded list up to its first empty or missing slot.
    static std::vector<std::string> Names(const std::vector<std::optional<std::string>>& vSlots)
    {
        std::vector<std::string> v;
        for (const auto& s : vSlots) {
            if (!s || s->empty())
                break;
            v.push_back(*s);
        }
        return v;
    }

    ::testing::NiceMock<MockEvents> m_tEvents;
    IgnoredReports m_tIgnored;
    cUnzip m_cUnzip;
};
