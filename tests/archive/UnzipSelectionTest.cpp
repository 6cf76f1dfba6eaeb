// Unzip of selections of any size against the fake engine: which name lists each engine call
// gets, what carries over between the calls of one request, and the results kept after it.
#include "tests/archive/FakeEngineFixture.h"

#include <algorithm>
#include <set>

using ::testing::_;
using ::testing::Invoke;
using ::testing::SetArgReferee;

namespace {

class UnzipSelectionTest : public FakeEngineTest
{
protected:
    // Lists lCount members m0 … m<lCount-1> and selects those fnSelected picks (0-based).
    void ListAndSelect(int lCount, const std::function<bool(int)>& fnSelected)
    {
        std::vector<std::string> vPaths;
        for (int i = 0; i < lCount; ++i)
            vPaths.push_back("d/m" + std::to_string(i));
        ListMembers(vPaths);
        for (int i = 0; i < lCount; ++i)
            m_cUnzip.SetFileSelected(i + 1, fnSelected(i));
        FakeEngine().vCalls.clear();
    }

    static std::vector<std::string> Slots(const std::vector<std::optional<std::string>>& v, int32_t lCount)
    {
        std::vector<std::string> vNames;
        for (int32_t i = 0; i < lCount; ++i)
            vNames.push_back(v[static_cast<size_t>(i)].value_or("<null>"));
        return vNames;
    }
};

struct SelectionCase {
    const char* sLabel;
    int lMembers;
    std::function<bool(int)> fnSelected;
    std::vector<int32_t> vIncludeCounts; // per engine call
    int32_t lExcludeCount;               // of the single call when the include list is empty
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.sLabel; }

class Selections : public UnzipSelectionTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selections, ReachTheEngineExactlyInListOrder)
{
    const SelectionCase& c = GetParam();
    ListAndSelect(c.lMembers, c.fnSelected);
    EXPECT_FALSE(m_cUnzip.Unzip());
    const auto& vCalls = FakeEngine().vCalls;
    ASSERT_EQ(vCalls.size(), c.vIncludeCounts.size());

    std::vector<std::string> vWanted;
    for (int i = 0; i < c.lMembers; ++i)
        if (c.fnSelected(i))
            vWanted.push_back("d/m" + std::to_string(i));

    if (c.vIncludeCounts == std::vector<int32_t>{0}) {
        // The unselected go as the exclude list; together they name every member once.
        EXPECT_EQ(vCalls[0].lExcludeCount, c.lExcludeCount);
        const std::vector<std::string> vExcluded = Slots(vCalls[0].vExclude, vCalls[0].lExcludeCount);
        EXPECT_EQ(vCalls[0].vExclude[static_cast<size_t>(vCalls[0].lExcludeCount)], "");
        std::set<std::string> sAll(vExcluded.begin(), vExcluded.end());
        for (const std::string& s : vWanted)
            EXPECT_TRUE(sAll.insert(s).second) << s << " is selected and excluded";
        EXPECT_EQ(sAll.size(), static_cast<size_t>(c.lMembers));
        EXPECT_TRUE(std::is_sorted(vExcluded.begin(), vExcluded.end(), [](const auto& a, const auto& b) {
            return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
        }));
        return;
    }
    std::vector<std::string> vSent;
    for (size_t k = 0; k < vCalls.size(); ++k) {
        EXPECT_EQ(vCalls[k].lIncludeCount, c.vIncludeCounts[k]) << k;
        EXPECT_EQ(vCalls[k].lExcludeCount, 0) << k;
        for (const std::string& s : Slots(vCalls[k].vInclude, vCalls[k].lIncludeCount))
            vSent.push_back(s);
    }
    EXPECT_EQ(vSent, vWanted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Selections,
    ::testing::Values(
        SelectionCase{"AllButOneOf1100", 1100, [](int i) { return i != 7; }, {0}, 1},
        SelectionCase{"FirstHalfOf2100", 2100, [](int i) { return i < 1100; }, {0}, 1000},
        SelectionCase{"EveryOtherOf3000", 3000, [](int i) { return i % 2 == 1; }, {1023, 477}, 0},
        SelectionCase{"Exactly2046Of4000", 4000, [](int i) { return i >= 1000 && i < 3046; }, {1023, 1023}, 0},
        SelectionCase{"SmallSelection", 3000, [](int i) { return i % 5 == 0 && i < 1000; }, {200}, 0}),
    [](const auto& info) { return std::string(info.param.sLabel); });

TEST_F(UnzipSelectionTest, ACaseTwinOfAnUnselectedNameGoesInIncludeLists)
{
    // 1100 members with Twin.txt and twin.txt; all but Twin.txt selected would fit an
    // exclude list, which the engine matches regardless of case.
    std::vector<std::string> vPaths = {"d/Twin.txt", "d/twin.txt"};
    for (int i = 0; i < 1098; ++i)
        vPaths.push_back("d/m" + std::to_string(i));
    ListMembers(vPaths);
    for (int32_t i = 1; i <= m_cUnzip.FileCount(); ++i)
        m_cUnzip.SetFileSelected(i, m_cUnzip.Filename(i) != QLatin1String("Twin.txt"));
    FakeEngine().vCalls.clear();
    m_cUnzip.Unzip();
    const auto& vCalls = FakeEngine().vCalls;
    ASSERT_EQ(vCalls.size(), 2u);
    std::set<std::string> vSent;
    for (const FakeCall& call : vCalls) {
        EXPECT_EQ(call.lExcludeCount, 0);
        for (const std::string& sName : Slots(call.vInclude, call.lIncludeCount))
            vSent.insert(sName);
    }
    EXPECT_EQ(vSent.size(), 1099u);
    EXPECT_TRUE(vSent.count("d/twin.txt"));
    EXPECT_FALSE(vSent.count("d/Twin.txt"));
    // Matched exactly, for this request only: twin.txt must not fetch Twin.txt.
    for (const FakeCall& call : vCalls)
        EXPECT_EQ(call.aWords[offsetof(UnzipOptions, CaseSensitiveFileNames)], 1);
    EXPECT_FALSE(m_cUnzip.CaseSensitiveFileNames());
}

// Two calls of one request (every other of 3000 members): the second call's prompts.
TEST_F(UnzipSelectionTest, AnswersToAllAndPasswordsCarryToTheNextCall)
{
    struct Case {
        const char* sLabel;
        std::function<void(MockEvents&)> fnExpect;  // the events, over both calls
        std::vector<int32_t> vFirst, vSecond;        // the answers of the calls' steps
    };
    FakeStep replace = Step(FakeStep::Replace, "/out/d/m1");
    FakeStep ask = Step(FakeStep::Password, "d/m1");
    FakeStep askAgain = Step(FakeStep::Password, "d/m1");
    const std::vector<Case> vCases = {
        {"OverwriteAll",
         [](MockEvents& e) { EXPECT_CALL(e, OverWritePrompt(_, _)).WillOnce(SetArgReferee<1>(OverwriteAll)); },
         {OverwriteAll},
         {OverwriteAll}},
        {"OverwriteNone",
         [](MockEvents& e) { EXPECT_CALL(e, OverWritePrompt(_, _)).WillOnce(SetArgReferee<1>(OverwriteNone)); },
         {OverwriteNone},
         {OverwriteNone}},
        {"OverwriteYesAsksAgain",
         [](MockEvents& e) {
             EXPECT_CALL(e, OverWritePrompt(_, _)).Times(2).WillRepeatedly(SetArgReferee<1>(OverwriteYes));
         },
         {OverwriteYes},
         {OverwriteYes}},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.sLabel);
        ListAndSelect(3000, [](int i) { return i % 2 == 1; });
        FakeEngine().vScript = {replace};
        c.fnExpect(m_tEvents);
        m_cUnzip.Unzip();
        ASSERT_EQ(FakeEngine().vCalls.size(), 2u);
        EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, c.vFirst);
        EXPECT_EQ(FakeEngine().vCalls[1].vAnswers, c.vSecond);
        ::testing::Mock::VerifyAndClearExpectations(&m_tEvents);
    }

    // A password that worked is offered to the next call without asking.
    ListAndSelect(3000, [](int i) { return i % 2 == 1; });
    FakeEngine().vScript = {ask};
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _)).WillOnce(Invoke([](QString& s, bool&) { s = "pw"; }));
    m_cUnzip.Unzip();
    ASSERT_EQ(FakeEngine().vCalls.size(), 2u);
    EXPECT_EQ(FakeEngine().vCalls[1].vAnswers, (std::vector<int32_t>{0}));
    EXPECT_EQ(FakeEngine().vCalls[1].vPasswords[0], std::string("pw\0", 3));
    ::testing::Mock::VerifyAndClearExpectations(&m_tEvents);

    // A wrong one (the engine asks again for the same member) is not carried: the user gives
    // the right one, which is.
    ListAndSelect(3000, [](int i) { return i % 2 == 1; });
    FakeEngine().vScript = {ask, askAgain};
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _))
        .WillOnce(Invoke([](QString& s, bool&) { s = "wrong"; }))
        .WillOnce(Invoke([](QString& s, bool&) { s = "right"; }))
        .WillOnce(Invoke([](QString& s, bool&) { s = "right"; }));
    m_cUnzip.Unzip();
    ASSERT_EQ(FakeEngine().vCalls.size(), 2u);
    // Second call: "right" is offered unasked; the engine asks again, now the user.
    EXPECT_EQ(FakeEngine().vCalls[1].vPasswords[0], std::string("right\0", 6));
    ::testing::Mock::VerifyAndClearExpectations(&m_tEvents);

    // A declined request stays declined for the rest of the request.
    ListAndSelect(3000, [](int i) { return i % 2 == 1; });
    FakeEngine().vScript = {ask};
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _)).WillOnce(SetArgReferee<1>(true));
    m_cUnzip.Unzip();
    ASSERT_EQ(FakeEngine().vCalls.size(), 2u);
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{1}));
    EXPECT_EQ(FakeEngine().vCalls[1].vAnswers, (std::vector<int32_t>{1}));
    ::testing::Mock::VerifyAndClearExpectations(&m_tEvents);

    // A new request asks again.
    FakeEngine().vCalls.clear();
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _)).Times(2).WillRepeatedly(SetArgReferee<1>(true));
    m_cUnzip.Unzip();
    m_cUnzip.Unzip();
}

TEST_F(UnzipSelectionTest, ResultsAndCountsAddUpAndAStopEndsTheRequest)
{
    ListAndSelect(3000, [](int i) { return i % 2 == 1; });
    FakeEngine().tResults = EngineResults{10, 7, 2, 1, 0};
    FakeEngine().lResult = EngineWarning;
    EXPECT_TRUE(m_cUnzip.Unzip());
    EXPECT_EQ(FakeEngine().vCalls.size(), 2u);
    EXPECT_EQ(m_cUnzip.LastResult(), EngineWarning);
    EXPECT_EQ(m_cUnzip.LastCounts().MembersSeen, 20u);
    EXPECT_EQ(m_cUnzip.LastCounts().MembersDone, 14u);
    EXPECT_EQ(m_cUnzip.LastCounts().MembersSkipped, 4u);
    EXPECT_EQ(m_cUnzip.LastCounts().MembersFailed, 2u);
    EXPECT_EQ(m_cUnzip.Progress().lMembersToDo.load(), 1500);

    // A listing starts its counts afresh.
    FakeEngine().lResult = EngineOk;
    m_cUnzip.Directory();
    EXPECT_EQ(m_cUnzip.LastResult(), EngineOk);
    EXPECT_EQ(m_cUnzip.LastCounts().MembersSeen, 10u);

    FakeEngine().vCalls.clear();
    FakeEngine().lResult = EngineStopped;
    EXPECT_TRUE(m_cUnzip.Unzip());
    EXPECT_EQ(FakeEngine().vCalls.size(), 1u);
    EXPECT_EQ(m_cUnzip.LastResult(), EngineStopped);
}

TEST_F(UnzipSelectionTest, ServiceCallsCountMembersAndBytesStarted)
{
    ListAndSelect(4, [](int i) { return i != 2; });
    FakeEngine().vScript = {Step(FakeStep::Service, "d/m0"), Step(FakeStep::Service, "d/m1")};
    m_cUnzip.Unzip();
    EXPECT_EQ(m_cUnzip.Progress().lMembersToDo.load(), 3);
    EXPECT_EQ(m_cUnzip.Progress().lMembersStarted.load(), 2);
    EXPECT_EQ(m_cUnzip.Progress().lBytesStarted.load(), 2 * 1234); // the fake reports 1234 bytes
}

} // namespace
