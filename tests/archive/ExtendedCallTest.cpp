// The extended engine call against the fake engine: what its record carries, the listing's
// further facts on the entries and the archive, per-member outcomes, byte progress, the stop
// flag and the password prompt's words.
#include "tests/archive/FakeEngineFixture.h"

#include <atomic>

using ::testing::_;
using ::testing::Invoke;

namespace {

// The helpers fill the fields that the fake engine's Replay reads for their step kind and leave
// the rest of FakeStep at its defaults. A step does nothing until it is put in vScript and a call
// replays it.
class ExtendedCallTest : public FakeEngineTest
{
protected:
    static FakeStep DetailsStep(const FakeDetails& tDetails)
    {
        FakeStep s{FakeStep::Details};
        s.tDetails = tDetails;
        return s;
    }
    // eOutcome says what became of the member and eResult is the engine's code for it, two
    // separate number ranges: MemberFailed with EngineDamaged reaches the receiver as 3 and 2.
    static FakeStep OutcomeStep(const std::string& sName, int32_t eOutcome, int32_t eResult,
                                const std::string& sReason)
    {
        FakeStep s{FakeStep::Outcome};
        s.sText = sName;
        s.eOutcome = eOutcome;
        s.eResult = eResult;
        s.sReason = sReason;
        return s;
    }
};

// ---- The record ------------------------------------------------------------------------

struct EncodingCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* sLabel;
    QString sSet;
    // nullopt means that the engine must get a null pointer, which the fake records apart from an
    // empty string.
    std::optional<std::string> sSent;
};
// GoogleTest finds this overload by the argument's type and prints the label when a case fails,
// instead of the raw bytes of the struct.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.sLabel; }

class NameEncodings : public ExtendedCallTest, public ::testing::WithParamInterface<EncodingCase> {};

// One listing and one extraction are made with the same settings, and the loop holds both recorded
// calls to the same expectations.
TEST_P(NameEncodings, GoWithListingsAndExtractionsWithTheStopFlagAndTheByteCounter)
{
    const EncodingCase c = GetParam();
    // Stays 0 throughout, as only the passing of its address is checked here. It must outlive both
    // calls.
    int32_t lStop = 0;
    m_cUnzip.SetStopFlag(&lStop);
    m_cUnzip.SetNameEncoding(c.sSet);
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    m_cUnzip.Directory();
    m_cUnzip.Unzip();
    ASSERT_EQ(FakeEngine().vCalls.size(), 2u);
    for (const FakeCall& call : FakeEngine().vCalls) {
        EXPECT_EQ(call.lExtrasSize, sizeof(UnzipExtras));
        EXPECT_TRUE(call.bContext);
        EXPECT_TRUE(call.bStopGiven);
        EXPECT_TRUE(call.bBytesGiven);
        EXPECT_EQ(call.sNameEncoding, c.sSent);
    }
}

// An unset QString must arrive as a null encoding, while CP932 must arrive unchanged as text.
INSTANTIATE_TEST_SUITE_P(Table, NameEncodings,
                         ::testing::Values(EncodingCase{"Auto", QString(), std::nullopt},
                                           EncodingCase{"Chosen", QStringLiteral("CP932"), "CP932"}),
                         [](const auto& info) { return std::string(info.param.sLabel); });

// ---- Listing facts -----------------------------------------------------------------------

struct FactsCase {
    const char* sLabel;
    // Replayed in order during the listing. The fields below are what the entry must report
    // afterwards.
    std::vector<FakeStep> vScript;  // Entry "x/a" among others
    uint32_t lMethod;
    bool bHasMode;
    uint32_t lMode;
    int32_t eEncryption;
    bool bZip64, bLink;
    QString sTarget;
};
void PrintTo(const FactsCase& c, std::ostream* os) { *os << c.sLabel; }

class EntryFacts : public ExtendedCallTest, public ::testing::WithParamInterface<FactsCase> {};

// The script is in place before Directory runs, because the facts are gathered during that call
// and the getters are asked only after it.
TEST_P(EntryFacts, ComeFromTheDetailsOfTheirOwnMemberOnly)
{
    const FactsCase c = GetParam();
    FakeEngine().vScript = c.vScript;
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    m_cUnzip.Directory();
    // Entries are numbered from 1, so 0 can stand for "not found". Filename leaves out the folder,
    // which is why x/a is looked up as a.
    int32_t lIndex = 0;
    for (int32_t i = 1; i <= m_cUnzip.FileCount(); ++i)
        if (m_cUnzip.Filename(i) == QLatin1String("a"))
            lIndex = i;
    // Ends the case here if the entry is missing, so that no getter below is asked with index 0.
    ASSERT_NE(lIndex, 0);
    EXPECT_EQ(m_cUnzip.FileMethodNumber(lIndex), c.lMethod);
    EXPECT_EQ(m_cUnzip.FileHasUnixMode(lIndex), c.bHasMode);
    EXPECT_EQ(m_cUnzip.FileUnixMode(lIndex), c.lMode);
    EXPECT_EQ(m_cUnzip.FileEncryption(lIndex), c.eEncryption);
    EXPECT_EQ(m_cUnzip.FileZip64(lIndex), c.bZip64);
    EXPECT_EQ(m_cUnzip.FileIsLink(lIndex), c.bLink);
    EXPECT_EQ(m_cUnzip.FileLinkTarget(lIndex), c.sTarget);
}

FakeStep EntryOf(const std::string& sPath)
{
    FakeStep s{FakeStep::Entry};
    s.tReport.sPath = sPath;
    return s;
}
// Takes the flag before the mode, whereas FakeDetails wants the mode first, so the two change
// places below. Without sLink the engine's record carries a null link target.
FakeStep DetailsOf(const std::string& sPath, uint32_t lMethod, int32_t bHasMode, uint32_t lMode, int32_t eEnc,
                   int32_t bZip64, std::optional<std::string> sLink = std::nullopt)
{
    FakeStep s{FakeStep::Details};
    s.tDetails = FakeDetails{lMethod, lMode, bHasMode, eEnc, bZip64, sPath, std::move(sLink)};
    return s;
}

// After the script each row gives method, mode flag, mode, encryption, Zip64, link and target. In
// FolderAfter the last details say method 0, mode 040755 and Zip64, yet the row expects 8, no mode
// and no Zip64, the values from x/a's own details.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryFacts,
    ::testing::Values(
        FactsCase{"PlainFile", {EntryOf("x/a"), DetailsOf("x/a", 8, 1, 0100644, EncryptionNone, 0)},
                  8, true, 0100644, EncryptionNone, false, false, QString()},
        FactsCase{"Aes256Zip64", {EntryOf("x/a"), DetailsOf("x/a", 99, 0, 0, EncryptionAes256, 1)},
                  99, false, 0, EncryptionAes256, true, false, QString()},
        FactsCase{"Link", {EntryOf("x/a"), DetailsOf("x/a", 0, 1, 0120777, EncryptionNone, 0, "../t\xc3\xa4.txt")},
                  0, true, 0120777, EncryptionNone, false, true, QString::fromUtf8("../t\xc3\xa4.txt")},
        // An engine without details leaves the facts empty.
        FactsCase{"NoDetails", {EntryOf("x/a")}, 0, false, 0, EncryptionNone, false, false, QString()},
        // A folder member adds no entry: its details must not land on the entry before it.
        FactsCase{"FolderAfter", {EntryOf("x/a"), DetailsOf("x/a", 8, 0, 0, 0, 0), EntryOf("x/"),
                                  DetailsOf("x/", 0, 1, 040755, EncryptionZipCrypto, 1)},
                  8, false, 0, EncryptionNone, false, false, QString()},
        // Details naming another member are not this entry's.
        FactsCase{"OtherPath", {EntryOf("x/a"), DetailsOf("x/b", 12, 1, 0100600, EncryptionZipCrypto, 1)},
                  0, false, 0, EncryptionNone, false, false, QString()}),
    [](const auto& info) { return std::string(info.param.sLabel); });

TEST_F(ExtendedCallTest, ArchiveFactsComeFromTheListingAndGoWithTheArchive)
{
    FakeStep s{FakeStep::Archive};
    // The numbers are the Zip64 flag, the archive size, the bytes ahead and the member count. The
    // comment holds curly quotes as UTF-8 bytes, so the check below fails if it is decoded in any
    // other way.
    s.tArchive = FakeArchive{1, 123456, 512, 3, "made by \xe2\x80\x9cme\xe2\x80\x9d", "CP866"};
    FakeEngine().vScript = {s, Entry("a.txt")};
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    EXPECT_FALSE(m_cUnzip.ArchiveKnown());
    m_cUnzip.Directory();
    EXPECT_TRUE(m_cUnzip.ArchiveKnown());
    EXPECT_TRUE(m_cUnzip.ArchiveZip64());
    EXPECT_EQ(m_cUnzip.ArchiveSize(), 123456u);
    EXPECT_EQ(m_cUnzip.ArchiveBytesAhead(), 512u);
    EXPECT_EQ(m_cUnzip.ArchiveMemberCount(), 3u);
    EXPECT_EQ(m_cUnzip.ArchiveComment(), QString::fromUtf8("made by \xe2\x80\x9cme\xe2\x80\x9d"));
    EXPECT_EQ(m_cUnzip.ArchiveNameEncoding(), QStringLiteral("CP866"));

    // Naming another archive must drop the facts at once, without waiting for a new listing: size
    // 123456 goes back to 0 and the comment to empty.
    m_cUnzip.SetZipFile(QStringLiteral("/data/b.zip"));
    EXPECT_FALSE(m_cUnzip.ArchiveKnown());
    EXPECT_TRUE(m_cUnzip.ArchiveComment().isEmpty());
    EXPECT_EQ(m_cUnzip.ArchiveSize(), 0u);
}

// ---- Outcomes, bytes, stop -------------------------------------------------------------

class RecordedOutcomes : public cUnzipOutcomes
{
public:
    // Turns the report into text during the callback, so nothing of it needs to live on. The
    // brackets make an empty reason visible as [].
    void MemberOutcome(const MemberOutcomeReport& r) override
    {
        vSeen << QStringLiteral("%1 %2 %3 [%4]").arg(r.Name()).arg(r.eOutcome).arg(r.eResult).arg(r.Reason());
    }
    QStringList vSeen;
};

// The engine's d/a.txt reaches the receiver as d\a.txt, so the expected names use backslashes.
TEST_F(ExtendedCallTest, OutcomesReachTheirReceiverInOrderWithTheirReasons)
{
    ListMembers({"d/a.txt", "d/b.txt", "c.txt"});
    RecordedOutcomes tOutcomes;
    // Only the address is handed over, and tOutcomes is local to this test while m_cUnzip belongs
    // to the fixture, so the receiver is taken away again below.
    m_cUnzip.SetOutcomes(&tOutcomes);
    FakeEngine().vScript = {OutcomeStep("d/a.txt", MemberDone, EngineOk, ""),
                            OutcomeStep("d/b.txt", MemberFailed, EngineDamaged, "bad CRC 1234abcd"),
                            OutcomeStep("c.txt", MemberKept, EngineWarning, "the existing file was kept")};
    m_cUnzip.Unzip();
    EXPECT_EQ(tOutcomes.vSeen, QStringList({QStringLiteral("d\\a.txt 0 0 []"),
                                            QStringLiteral("d\\b.txt 3 2 [bad CRC 1234abcd]"),
                                            QStringLiteral("c.txt 1 1 [the existing file was kept]")}));
    // Without a receiver they are dropped.
    m_cUnzip.SetOutcomes(nullptr);
    // The fake keeps its script between calls and sends the same three outcomes again. A size
    // still at 3 shows that none of them reached the former receiver.
    m_cUnzip.Unzip();
    EXPECT_EQ(tOutcomes.vSeen.size(), 3);
}

TEST_F(ExtendedCallTest, BytesDoneFollowTheEngineAndStartAgainWithEachRequest)
{
    ListMembers({"a", "b"});
    FakeStep s{FakeStep::AddBytes};
    s.lBytes = 1000;
    // Two steps of 1000 add up to 2000. The second request has one step and must end at 1000,
    // where a counter carried over would show 3000.
    FakeEngine().vScript = {s, s};
    m_cUnzip.Unzip();
    EXPECT_EQ(m_cUnzip.Progress().BytesDone(), 2000u);
    FakeEngine().vScript = {s};
    m_cUnzip.Unzip();
    EXPECT_EQ(m_cUnzip.Progress().BytesDone(), 1000u);
}

// The script has no WaitForStop step, so the fake returns its ordinary result and not
// EngineStopped. That the request ends after one call must therefore come from the caller noticing
// the stop.
TEST_F(ExtendedCallTest, TheStopFlagRefusesTheNextMemberAndEndsARequestOfSeveralCalls)
{
    std::vector<std::string> vPaths;
    for (int i = 0; i < 3000; ++i)
        vPaths.push_back("m" + std::to_string(i));
    ListMembers(vPaths);
    for (int32_t i = 1; i <= 3000; ++i)
        m_cUnzip.SetFileSelected(i, i % 2 == 0);  // 1500 selected, 1500 not: several include calls
    int32_t lStop = 0;
    m_cUnzip.SetStopFlag(&lStop);
    // The Cancel handler sees the stop already decided and leaves it so.
    EXPECT_CALL(m_tEvents, Cancel(::testing::Eq(QStringLiteral("m1")), ::testing::Eq(true))).WillOnce(Invoke([](const QString&, bool&) {}));
    FakeEngine().vScript = {Step(FakeStep::Service, "m1")};
    // Drops whatever was recorded while the members were set up, so that the count below covers
    // this request alone.
    FakeEngine().vCalls.clear();
    // Set before the request starts, so the first service callback already finds it. The first
    // engine call is still made, and the flag keeps the later ones from following.
    std::atomic_ref<int32_t>(lStop).store(1);
    m_cUnzip.Unzip();
    ASSERT_EQ(FakeEngine().vCalls.size(), 1u);
    // The answer 1 from the service callback refuses the member, although the Cancel handler
    // changed nothing.
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, std::vector<int32_t>{1});
}

// The prompt and the member are read inside the handler, while the engine waits for its answer.
// Setting bCancel ends the question without a password.
TEST_F(ExtendedCallTest, APasswordRequestCanReadTheEnginesPromptAndTheMember)
{
    ListMembers({"d/s.txt"});
    FakeStep s{FakeStep::Password};
    s.sText = "d/s.txt";
    // The path inside the prompt is changed as well: d/s.txt in the engine's sentence must be read
    // as d\s.txt.
    s.sPrompt = "wrong password for d/s.txt; enter it again";
    FakeEngine().vScript = {s};
    QString sPrompt, sMember;
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _)).WillOnce(Invoke([&](QString&, bool& bCancel) {
        sPrompt = m_cUnzip.PasswordPrompt();
        sMember = m_cUnzip.PasswordMember();
        bCancel = true;
    }));
    m_cUnzip.Unzip();
    EXPECT_EQ(sPrompt, QStringLiteral("wrong password for d\\s.txt; enter it again"));
    EXPECT_EQ(sMember, QStringLiteral("d\\s.txt"));
}

} // namespace
