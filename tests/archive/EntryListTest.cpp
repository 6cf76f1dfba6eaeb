// The entry list read by one thread while another appends, as the window shows a listing
// that the engine call still fills.
#include "archive/EntryList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST(EntryList, AReaderSeesOnlyCompleteEntriesWhileAnotherThreadAppends)
{
    // Enough entries for many blocks and several block tables, and paths over several chunks.
    constexpr size_t kEntries = 300000;
    EntryList tList;
    std::atomic<bool> bDone{false};
    std::thread writer([&] {
        std::string sPath;
        for (size_t i = 0; i < kEntries; ++i) {
            sPath = "folder" + std::to_string(i % 97) + "/member" + std::to_string(i) + ".txt";
            EntryList::Entry& e = tList.Append(sPath, i % 2 ? "Deflated" : "Stored");
            e.lSize = static_cast<int64_t>(i);
            e.lPackedSize = static_cast<int64_t>(2 * i);
            e.bSelected = true;
            tList.Publish();
        }
        bDone = true;
    });
    size_t lChecks = 0;
    size_t lSeen = 0;
    while (!bDone || lSeen < tList.Count()) {
        lSeen = tList.Count();
        if (lSeen == 0)
            continue;
        // The newest entry and one far back, each whole.
        for (const size_t i : {lSeen - 1, (lSeen - 1) / 3}) {
            const EntryList::Entry& e = tList.At(i);
            ASSERT_EQ(e.lSize, static_cast<int64_t>(i));
            ASSERT_EQ(e.lPackedSize, static_cast<int64_t>(2 * i));
            ASSERT_EQ(tList.Path(e), QStringLiteral("folder%1/member%2.txt").arg(i % 97).arg(i)) << i;
            ++lChecks;
        }
    }
    writer.join();
    EXPECT_EQ(tList.Count(), kEntries);
    EXPECT_GT(lChecks, 2u);
    EXPECT_EQ(tList.Method(tList.At(1)), QStringLiteral("Deflated"));
    tList.Clear();
    EXPECT_EQ(tList.Count(), 0u);
}

} // namespace
