// The extended call: one outcome per started member that agrees with the results record and
// the messages, a stop that acts inside a member and leaves nothing, the bytes decoded, the
// prompt after a wrong password.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

// The outcome and the result code are compared separately because one does not fix the other:
// MemberDeclined goes with EngineOk when the user answers No to overwriting, but with
// EnginePassword when the password is declined.
struct Expected {
    int32_t outcome;
    int32_t result;
};

// One run over the archive from MixedArchive. The expected map must name each member of that
// archive, because a name it lacks ends the test at the ASSERT on its count.
struct MixedCase {
    const char* label;
    bool test;                  // TestZip instead of extracting
    int32_t promptToOverwrite;  // OverwriteExisting stays 0
    std::deque<int32_t> replaceAnswers;
    std::deque<PasswordAnswer> passwords;
    std::map<std::string, Expected> expected;  // by member name, every member of the archive
};

// One archive with a member for each way a member can end.
Archive MixedArchive()
{
    Archive zip;
    zip.Add(File("good.txt", "fine"));
    // The claimed CRC does not match the data, so the member decodes but ends as EngineDamaged,
    // whether extracted or tested.
    zip.Add(File("damaged.txt", "bad data").Claim({.crc = 0x12345678}));
    // The method number is refused in both modes, unlike the unsafe path below, which matters only
    // when something is written.
    zip.Add(File("method.bin", "odd").With(Method::Stored).Claim({.method = 77}));
    // Extraction refuses this path. A test run writes nothing and is expected to finish the member
    // normally, and the same holds for the link whose target climbs out.
    zip.Add(File("../unsafe.txt", "climbs"));
    // Collides with the file the test puts into the output folder beforehand, so its ending
    // depends on the overwrite options and the answer given.
    zip.Add(File("exists.txt", "new content"));
    zip.Add(File("secret.txt", "hidden").Encrypt(Crypto::ZipCrypto, "pw"));
    zip.Add(Symlink("link", "../../outside"));
    return zip;
}

const Expected kDone{MemberDone, EngineOk};
const Expected kDamaged{MemberFailed, EngineDamaged};
// A refusal counts as a failed member, not a skipped one, though its result is only a warning.
const Expected kRefused{MemberFailed, EngineWarning};

// The first three cases extract and differ in how exists.txt and secret.txt end; the last one
// tests. In the first case one member is done (good.txt), two are skipped (exists.txt kept,
// secret.txt declined) and four fail, which adds up to the seven members.
std::vector<MixedCase> MixedCases()
{
    return {
        {"overwrite options 0, password declined", false, 0, {}, {{"", true}},
         {{"good.txt", kDone}, {"damaged.txt", kDamaged}, {"method.bin", kRefused}, {"../unsafe.txt", kRefused},
          {"exists.txt", {MemberKept, EngineWarning}}, {"secret.txt", {MemberDeclined, EnginePassword}},
          {"link", kRefused}}},
        {"overwrite answered No, wrong password three times", false, 1, {OverwriteNo}, {{"x"}, {"y"}, {"z"}},
         {{"good.txt", kDone}, {"damaged.txt", kDamaged}, {"method.bin", kRefused}, {"../unsafe.txt", kRefused},
          {"exists.txt", {MemberDeclined, EngineOk}}, {"secret.txt", {MemberFailed, EnginePassword}},
          {"link", kRefused}}},
        {"overwrite answered Yes, right password", false, 1, {OverwriteYes}, {{"pw"}},
         {{"good.txt", kDone}, {"damaged.txt", kDamaged}, {"method.bin", kRefused}, {"../unsafe.txt", kRefused},
          {"exists.txt", kDone}, {"secret.txt", kDone}, {"link", kRefused}}},
        {"test, right password", true, 0, {}, {{"pw"}},
         {{"good.txt", kDone}, {"damaged.txt", kDamaged}, {"method.bin", kRefused}, {"../unsafe.txt", kDone},
          {"exists.txt", kDone}, {"secret.txt", kDone}, {"link", kDone}}},
    };
}

TEST(EngineOutcomes, EveryStartedMemberEndsOnceAndTheCountsAgree)
{
    for (const MixedCase& c : MixedCases()) {
        SCOPED_TRACE(c.label);
        ScratchDir dir("outcome");
        const Archive zip = MixedArchive();
        zip.WriteTo(dir / "t.zip");
        fs::create_directories(dir / "out");
        // Has to be there before the run: without it exists.txt would collide with nothing and no
        // overwrite decision would be made.
        WriteBytes(dir / "out/exists.txt", "old content");

        EngineRun run;
        run.extended = true;
        run.options.UseFolderNames = 1;
        run.options.PromptToOverwrite = c.promptToOverwrite;
        run.replaceAnswers = c.replaceAnswers;
        run.passwordAnswers = c.passwords;
        const int32_t result = c.test ? run.Test(dir / "t.zip") : run.Extract(dir / "t.zip", dir / "out");

        // An ASSERT, since the loop below uses the same index for the outcomes and the archive's
        // members.
        ASSERT_EQ(run.outcomes.size(), zip.members.size()) << run.AllPrints();
        uint32_t done = 0, skipped = 0, failed = 0;
        int32_t worst = EngineOk;
        for (size_t i = 0; i < run.outcomes.size(); ++i) {
            const Outcome& o = run.outcomes[i];
            EXPECT_EQ(o.name, zip.members[i].name) << "in archive order";
            ASSERT_TRUE(c.expected.count(o.name)) << o.name;
            EXPECT_EQ(o.outcome, c.expected.at(o.name).outcome) << o.name << ": " << o.reason;
            EXPECT_EQ(o.result, c.expected.at(o.name).result) << o.name << ": " << o.reason;
            // A reason is required for every ending except MemberDone, including members kept or
            // declined.
            EXPECT_EQ(o.reason.empty(), o.outcome == MemberDone) << o.name << ": " << o.reason;
            done += o.outcome == MemberDone;
            skipped += o.outcome == MemberKept || o.outcome == MemberDeclined;
            failed += o.outcome == MemberFailed;
            // Taking the maximum relies on the result codes growing with severity; the call itself
            // must return the worst code of its members.
            worst = std::max(worst, o.result);
        }
        EXPECT_EQ(run.results.MembersSeen, zip.members.size());
        EXPECT_EQ(run.results.MembersDone, done);
        EXPECT_EQ(run.results.MembersSkipped, skipped);
        EXPECT_EQ(run.results.MembersFailed, failed);
        EXPECT_EQ(result, worst) << run.AllPrints();
        if (!c.test) {
            // The old content must survive unless the member is reported done, so a declined or
            // kept file may not be truncated or replaced.
            EXPECT_EQ(ReadFile(dir / "out/exists.txt"),
                      c.expected.at("exists.txt").outcome == MemberDone ? "new content" : "old content");
        }
    }
}

TEST(EngineOutcomes, TheOutcomeFollowsTheMembersLastMessage)
{
    ScratchDir dir("order");
    Archive zip;
    zip.Add(File("a.txt", "a"));
    zip.Add(File("b.txt", "b").Claim({.crc = 1}));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.extended = true;
    // The return value is left unchecked because b.txt is built to fail; only the order of events
    // matters here.
    run.Test(dir / "t.zip");
    std::vector<std::string> seen;
    // Searching backwards from position 0 can match only at the start, so this keeps events with
    // either prefix and drops other kinds.
    for (const std::string& e : run.events)
        if (e.rfind("outcome:", 0) == 0 || e.rfind("print:", 0) == 0)
            seen.push_back(e);
    // Two members give a message and an outcome each, and the closing line makes five.
    ASSERT_EQ(seen.size(), 5u) << run.AllPrints();
    EXPECT_EQ(seen[0], "print:    testing: a.txt  OK");
    EXPECT_EQ(seen[1], "outcome:a.txt");
    EXPECT_EQ(seen[2].rfind("print:error testing b.txt", 0), 0u) << seen[2];
    EXPECT_EQ(seen[3], "outcome:b.txt");
    EXPECT_EQ(seen[4], "print:2 files tested, 1 with errors");
}

TEST(EngineOutcomes, TheAskAfterAWrongPasswordSaysSoAndNamesTheMember)
{
    ScratchDir dir("prompt");
    Archive zip;
    zip.Add(File("dir/secret.txt", "hidden").Encrypt(Crypto::ZipCrypto, "pw"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    // One answer is used per ask, so the wrong one forces a second prompt and the right one lets
    // the run end with EngineOk.
    run.passwordAnswers = {{"wrong"}, {"pw"}};
    ASSERT_EQ(run.Test(dir / "t.zip"), EngineOk) << run.AllPrints();
    ASSERT_EQ(run.passwordPrompts.size(), 2u);
    EXPECT_EQ(run.passwordPrompts[0], "Password for dir/secret.txt");
    EXPECT_EQ(run.passwordPrompts[1], "wrong password for dir/secret.txt; enter it again");
}

TEST(EngineOutcomes, ARecordOfAnotherSizeIsRefused)
{
    ScratchDir dir("size");
    Archive zip;
    zip.Add(File("a.txt", "a"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.extended = true;
    // Eight bytes short of the real record. The call must fail before it lists anything, yet still
    // print a message.
    run.extras.StructureSize = sizeof(UnzipExtras) - 8;
    EXPECT_EQ(run.List(dir / "t.zip"), EngineBadParameter);
    EXPECT_TRUE(run.entries.empty());
    EXPECT_FALSE(run.prints.empty()) << "a message says why";
}

// The bytes decoded reach the counter, once each, also when a password is tried again.
TEST(EngineOutcomes, TheByteCounterGetsEveryDecodedByte)
{
    ScratchDir dir("bytes");
    Archive zip;
    const std::string big(3 << 20, 'x');
    zip.Add(File("big.txt", big));
    zip.Add(File("small.txt", "12345"));
    zip.Add(File("stored.bin", std::string(9 << 20, 'y')).With(Method::Stored));
    zip.Add(File("aes.txt", std::string(100000, 'z')).Encrypt(Crypto::Aes256, "pw"));
    zip.WriteTo(dir / "t.zip");
    // 3145728 + 5 + 9437184 + 100000 = 12682917 bytes. The sum is compared exactly, so bytes
    // counted twice for the retried password would show.
    const uint64_t total = big.size() + 5 + (9 << 20) + 100000;
    for (const bool test : {false, true}) {
        // A fresh run for each mode, so that the counter starts over and both password answers are
        // available again.
        EngineRun run;
        run.extended = true;
        run.passwordAnswers = {{"wrong"}, {"pw"}};
        ASSERT_EQ(test ? run.Test(dir / "t.zip") : run.Extract(dir / "t.zip", dir / "out"), EngineOk)
            << run.AllPrints();
        EXPECT_EQ(run.bytesDone, total) << (test ? "testing" : "extracting");
        fs::remove_all(dir / "out");
    }
}

// A stop while the one large member is being decoded ends that member: no file, no staged
// file, MemberStopped, EngineStopped and a closing line that says so.
TEST(EngineStop, AStopInsideALargeMemberEndsItAndLeavesNothing)
{
    constexpr uint64_t kSize = 1ull << 30;
    ScratchDir dir("stop");
    Archive zip;
    zip.Add(File("before.txt", "first"));
    zip.Add(ZerosBomb("huge.bin", kSize));
    zip.Add(File("after.txt", "never"));
    zip.WriteTo(dir / "t.zip");
    for (const bool test : {false, true}) {
        SCOPED_TRACE(test ? "testing" : "extracting");
        EngineRun run;
        run.extended = true;
        // Made here because a test run is not expected to create it, and the folder is examined
        // afterwards in both modes.
        fs::create_directories(dir / "out");
        // Stops once the large member's data is flowing: the small one before it is far
        // below the threshold.
        std::atomic<bool> finished{false};
        std::thread stopper([&] {
            // The flag ends the wait if the call returns before 4 MiB are decoded; otherwise the
            // join below would hang. The counter changes while this thread reads it, hence the
            // atomic load.
            while (!finished.load() && __atomic_load_n(&run.bytesDone, __ATOMIC_RELAXED) < (4u << 20))
                std::this_thread::yield();
            // Relaxed order is enough, as the flag carries no other data that must become visible
            // with it.
            __atomic_store_n(&run.stop, 1, __ATOMIC_RELAXED);
        });
        const int32_t result = test ? run.Test(dir / "t.zip") : run.Extract(dir / "t.zip", dir / "out");
        finished = true;
        // Joined before any ASSERT can leave the function, because destroying a thread that is
        // still joinable terminates the program. It also makes the plain reads of the run below
        // free of races.
        stopper.join();

        EXPECT_EQ(result, EngineStopped) << run.AllPrints();
        EXPECT_LT(run.bytesDone, kSize) << "the stop came inside the member";
        // Only before.txt and huge.bin were started; after.txt must have no outcome.
        ASSERT_EQ(run.outcomes.size(), 2u) << run.AllPrints();
        EXPECT_EQ(run.outcomes[0].outcome, MemberDone);
        EXPECT_EQ(run.outcomes[1].name, "huge.bin");
        EXPECT_EQ(run.outcomes[1].outcome, MemberStopped);
        EXPECT_EQ(run.outcomes[1].result, EngineStopped);
        ASSERT_FALSE(run.prints.empty());
        // The stopped member is not counted, so the line says 1 of 3. Only the beginning is
        // compared, which fits both modes.
        EXPECT_EQ(run.prints.back().rfind("stopped after 1 of 3 members: 1 file", 0), 0u) << run.prints.back();
        const auto tree = Snapshot(dir / "out");
        if (test) {
            EXPECT_TRUE(tree.empty());
        } else {
            EXPECT_EQ(tree.size(), 1u) << "only the member before the stop, no staged file";
            EXPECT_EQ(ReadFile(dir / "out/before.txt"), "first");
        }
        // Extraction comes first and leaves before.txt behind; without this the testing pass would
        // not find an empty folder.
        fs::remove_all(dir / "out");
    }
}

// Set before the call, the stop ends it before the first member: no outcome at all.
TEST(EngineStop, AStopBeforeTheFirstMemberStartsNothing)
{
    ScratchDir dir("early");
    Archive zip;
    for (int i = 0; i < 50; ++i) {
        std::string name = "m";
        name += std::to_string(i);
        zip.Add(File(name, std::string(10000, 'a')));
    }
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.extended = true;
    run.stop = 1;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineStopped);
    EXPECT_TRUE(run.outcomes.empty());
    EXPECT_TRUE(run.serviceNames.empty());
    EXPECT_TRUE(Snapshot(dir / "out").empty());
    ASSERT_FALSE(run.prints.empty());
    // The total is all 50 members, although none was started.
    EXPECT_EQ(run.prints.back(), "stopped after 0 of 50 members: 0 files extracted to " + (dir / "out").string());
}

// The closing line's "after H of S" counts the folders it made as well as the files: S holds
// every selected member, folders too.
TEST(EngineStop, TheStoppedLineCountsTheFoldersItMade)
{
    ScratchDir dir("stopfolders");
    Archive zip;
    zip.Add(Folder("d/"));
    zip.Add(File("d/a.txt", "first"));
    zip.Add(Folder("e/"));
    zip.Add(File("e/b.txt", "second"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.extended = true;
    // Stops the run at the last member, after both folders and the first file have been handled.
    run.stopAtMember = "e/b.txt";
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineStopped);
    ASSERT_FALSE(run.prints.empty());
    // The three are d/, d/a.txt and e/, while the file count beside them stays at one.
    EXPECT_EQ(run.prints.back().rfind("stopped after 3 of 4 members: 1 file extracted", 0), 0u) << run.AllPrints();
}

}  // namespace
