// The call's decoder memory: reservations beyond the allowance wait for others to end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "system/MemoryBudget.h"
#include "system/ThreadBudget.h"

namespace {

using crvx::MemoryBudget;
using namespace std::chrono_literals;

struct BudgetCase {
    const char* label;
    uint64_t held;      // reserved first
    uint64_t asked;     // then asked for on another thread
    bool waits;         // the second must wait for the first to be given back
    uint64_t granted;   // what the second then holds
};

class MemoryBudgetReserve : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(MemoryBudgetReserve, WaitsOnlyWhenTheAllowanceIsShort)
{
    const BudgetCase& c = GetParam();
    MemoryBudget budget(100);
    auto first = std::make_unique<MemoryBudget::Reservation>(budget.Reserve(c.held));
    std::atomic<bool> got{false};
    uint64_t granted = 0;
    std::thread other([&] {
        MemoryBudget::Reservation r = budget.Reserve(c.asked);
        granted = r.Bytes();
        got = true;
    });
    // A waiting reservation stays waiting; one that fits is granted at once.
    for (int i = 0; i < 200 && !got; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(got.load(), !c.waits);
    first.reset();
    other.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(granted, c.granted);
    // Everything was given back: the whole allowance can be taken again at once.
    EXPECT_EQ(budget.Reserve(100).Bytes(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Budget, MemoryBudgetReserve,
                         ::testing::Values(BudgetCase{"Fits", 60, 40, false, 40},
                                           BudgetCase{"Short", 60, 41, true, 41},
                                           BudgetCase{"MoreThanAllRunsAlone", 1, 1000, true, 100},
                                           BudgetCase{"NothingAskedNeverWaits", 100, 0, false, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// The call's threads: a grant takes what is left (none below its least), and gives it back
// when it ends; the peak is what was held at once.
TEST(ThreadBudget, GrantsWhatIsLeftAndTakesItBack)
{
    crvx::ThreadBudget budget(4);
    struct Step {
        unsigned want, least, granted;
    };
    {
        std::vector<crvx::ThreadBudget::Grant> held;
        const Step steps[] = {{3, 1, 3}, {2, 2, 0}, {2, 1, 1}, {1, 1, 0}};
        for (const Step& s : steps) {
            held.push_back(budget.Take(s.want, s.least));
            EXPECT_EQ(held.back().Count(), s.granted) << "want " << s.want << ", least " << s.least;
        }
        crvx::ThreadBudget::Grant moved = std::move(held.front());
        EXPECT_EQ(moved.Count(), 3u);
        EXPECT_EQ(held.front().Count(), 0u);
    }
    EXPECT_EQ(budget.Take(4).Count(), 4u) << "every grant gave its threads back";
    EXPECT_EQ(budget.Peak(), 4u);
    EXPECT_EQ(crvx::ThreadBudget(0).Take(1).Count(), 0u);
}

}  // namespace
