// The archive object against the fake engine: options, entry list, Directory, Unzip,
// GetVersion.
#include "tests/archive/FakeEngineFixture.h"

#include "common/CorvexError.h"

#include <cstring>
#include <functional>

using ::testing::_;
using ::testing::ElementsAre;

namespace {

// Each test sets options or entries on the archive object, sends a request to the fake engine and
// then inspects the call the engine recorded: the option block, the paths and the name lists.
// Replies run the other way: a scripted member report, a result value or a version record is
// planted first and read back through the object's properties. The script and the recorded calls
// are shared state, so a script must be in place before the request that uses it, and LastCall is
// read after that request.
int32_t Word(const FakeCall& c, int iWord)
{
    int32_t l;
    // Words are counted from 1, so word 7 is read from bytes 24 to 27. The copy avoids reading an
    // int32_t through a pointer into a byte array, which may be misaligned.
    std::memcpy(&l, c.aWords.data() + 4 * (iWord - 1), 4);
    return l;
}

// ---- Options --------------------------------------------------------------------------

struct BoolOption {
    const char* sName;
    int iWord;
    // The accessors are held as member pointers so that one test body serves each option; getter
    // and setter must belong to the same option as iWord.
    bool (cUnzip::*pGet)() const;
    void (cUnzip::*pSet)(bool);
};
// GoogleTest finds this overload by argument lookup and prints the label in place of the raw bytes
// of the struct.
void PrintTo(const BoolOption& o, std::ostream* os) { *os << o.sName; }

class BoolOptions : public FakeEngineTest, public ::testing::WithParamInterface<BoolOption> {};

// Checks an option from both sides: through its own getter, and through the word the engine
// receives once a request is made.
TEST_P(BoolOptions, WriteOneWordAsOneOrZeroAndReadItBack)
{
    const BoolOption o = GetParam();
    EXPECT_FALSE((m_cUnzip.*o.pGet)());
    (m_cUnzip.*o.pSet)(true);
    EXPECT_TRUE((m_cUnzip.*o.pGet)());
    m_cUnzip.Directory();
    // Scanning all the words shows that the setter touches no neighbour. Word 7 is the exception:
    // Directory sets it to 1 itself, whatever options are on.
    for (int w = 1; w <= 15; ++w)
        EXPECT_EQ(Word(LastCall(), w), w == o.iWord ? 1 : (w == 7 ? 1 : 0)) << "word " << w;

    (m_cUnzip.*o.pSet)(false);
    EXPECT_FALSE((m_cUnzip.*o.pGet)());
    m_cUnzip.Directory();
    // A second request is needed here because LastCall still holds the block sent while the option
    // was on.
    EXPECT_EQ(Word(LastCall(), o.iWord), 0);
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. Each number is the 1-based position of the option's word in the block.
INSTANTIATE_TEST_SUITE_P(
    Words, BoolOptions,
    ::testing::Values(
        BoolOption{"ExtractOnlyNewer", 1, &cUnzip::ExtractOnlyNewer, &cUnzip::SetExtractOnlyNewer},
        BoolOption{"SpaceToUnderScore", 2, &cUnzip::SpaceToUnderScore, &cUnzip::SetSpaceToUnderScore},
        BoolOption{"PromptToOverwrite", 3, &cUnzip::PromptToOverwrite, &cUnzip::SetPromptToOverwrite},
        BoolOption{"TestZip", 6, &cUnzip::TestZip, &cUnzip::SetTestZip},
        BoolOption{"UseFolderNames", 10, &cUnzip::UseFolderNames, &cUnzip::SetUseFolderNames},
        BoolOption{"OverwriteExisting", 11, &cUnzip::OverwriteExisting, &cUnzip::SetOverwriteExisting},
        BoolOption{"ConvertCRToCRLF", 12, &cUnzip::ConvertCRToCRLF, &cUnzip::SetConvertCRToCRLF},
        BoolOption{"CaseSensitiveFileNames", 14, &cUnzip::CaseSensitiveFileNames,
                   &cUnzip::SetCaseSensitiveFileNames}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST_F(FakeEngineTest, MessageLevelIsStoredUnchanged)
{
    // A negative number and the largest int32_t are included to show that the level is neither
    // clamped nor checked on its way to word 4.
    for (int32_t l : {7, -3, 0x7FFFFFFF}) {
        m_cUnzip.SetMessageLevel(l);
        EXPECT_EQ(m_cUnzip.MessageLevel(), l);
        m_cUnzip.Directory();
        EXPECT_EQ(Word(LastCall(), 4), l);
    }
}

TEST_F(FakeEngineTest, EngineChangesToTheOptionBlockAreKept)
{
    // The fake engine writes 5 into the block during the call. The getter must then see it, so the
    // request has to work on the object's own block or copy it back afterwards.
    FakeEngine().lWriteMessageLevel = 5;
    m_cUnzip.Directory();
    EXPECT_EQ(m_cUnzip.MessageLevel(), 5);
}

// ---- The option block of the two requests ----------------------------------------------

TEST_F(FakeEngineTest, DirectorySendsTheArchiveAnEmptyFolderAndTheListingWord)
{
    // The folder is set on purpose: Directory must send an empty one even when a target is known.
    m_cUnzip.SetUnzipFolder(QStringLiteral("/out"));
    m_cUnzip.SetZipFile(QStringLiteral("/data/\u00e4.zip"));
    m_cUnzip.Directory();
    const FakeCall& c = LastCall();
    // The one character U+00E4 arrives as the two bytes C3 A4, so the name is passed to the engine
    // as UTF-8.
    EXPECT_EQ(c.sZipFileName, "/data/\xc3\xa4.zip");
    EXPECT_EQ(c.sExtractFolder, "");  // a one-NUL text: present, and empty for the engine
    EXPECT_EQ(Word(c, 7), 1);
    for (uint8_t b : c.vPadding)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(c.lIncludeCount, 0);
    EXPECT_EQ(c.lExcludeCount, 0);
}

TEST_F(FakeEngineTest, DirectoryWithoutArchiveStillCallsTheEngine)
{
    // No archive name has been set. Directory still makes its one call, with an empty name, while
    // Unzip in the same state makes none.
    m_cUnzip.Directory();
    ASSERT_EQ(FakeEngine().vCalls.size(), 1u);
    EXPECT_EQ(LastCall().sZipFileName, "");
}

TEST_F(FakeEngineTest, UnzipSendsTheTargetFolderAndTheExtractionWord)
{
    // Listing first gives the object its archive name, without which Unzip would not reach the
    // engine. It also means word 7 was last sent as 1, so the 0 expected below shows that Unzip
    // sets the word anew.
    ListMembers({"a.txt"});
    m_cUnzip.SetUnzipFolder(QStringLiteral("/out/dir"));
    m_cUnzip.Unzip();
    const FakeCall& c = LastCall();
    EXPECT_EQ(c.sZipFileName, "/data/a.zip");
    EXPECT_EQ(c.sExtractFolder, "/out/dir");
    EXPECT_EQ(Word(c, 7), 0);
}

TEST_F(FakeEngineTest, UnzipWithoutArchiveCallsNothing)
{
    EXPECT_CALL(m_tEvents, Progress(_, _)).Times(0);
    // This step would raise Progress if the engine were called, so the request's silence is
    // checked through the events as well as through the empty call record.
    FakeEngine().vScript.push_back(Step(FakeStep::Print, "text"));
    EXPECT_FALSE(m_cUnzip.Unzip());
    EXPECT_TRUE(FakeEngine().vCalls.empty());
}

TEST_F(FakeEngineTest, UnzipIsTrueExactlyForANonZeroEngineResult)
{
    ListMembers({"a.txt"});
    // The result is tested against zero and not for being positive: -1 gives true just as 1 and 7
    // do.
    for (auto [lResult, bExpected] : {std::pair{0, false}, {1, true}, {7, true}, {-1, true}}) {
        FakeEngine().lResult = lResult;
        EXPECT_EQ(m_cUnzip.Unzip(), bExpected) << lResult;
    }
}

// ---- Entry list ----------------------------------------------------------------------

TEST_F(FakeEngineTest, WritingZipFileDropsEveryEntry)
{
    ListMembers({"a.txt", "b/c.txt"});
    ASSERT_EQ(m_cUnzip.FileCount(), 2);
    // Writing back the very same name is enough to empty the list; the setter does not compare old
    // and new.
    m_cUnzip.SetZipFile(m_cUnzip.ZipFile());
    EXPECT_EQ(m_cUnzip.FileCount(), 0);
    EXPECT_THROW(m_cUnzip.Filename(1), CorvexError);
    // The block keeps the old archive name until the next request sends it.
    m_cUnzip.SetZipFile(QStringLiteral("/other.zip"));
    EXPECT_EQ(m_cUnzip.ZipFile(), QStringLiteral("/other.zip"));
}

TEST_F(FakeEngineTest, DirectoryTwiceListsEveryMemberTwice)
{
    // The folder member "d/" yields no entry, so a listing adds two. The second Directory appends
    // to the first, which gives four entries, with a.txt again at index 3.
    FakeEngine().vScript = {Entry("a.txt"), Entry("d/"), Entry("d/b.txt")};
    m_cUnzip.SetZipFile(QStringLiteral("/a.zip"));
    m_cUnzip.Directory();
    m_cUnzip.Directory();
    ASSERT_EQ(m_cUnzip.FileCount(), 4);
    EXPECT_EQ(m_cUnzip.Filename(3), QStringLiteral("a.txt"));
    EXPECT_EQ(m_cUnzip.Filename(4), QStringLiteral("b.txt"));
    EXPECT_EQ(m_cUnzip.FileDirectory(4), QStringLiteral("d"));
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(m_cUnzip.FileSelected(i));
}

TEST_F(FakeEngineTest, EntryFieldsComeFromTheReport)
{
    FakeStep s = Entry("docs/img/photo.png");
    s.tReport.lUncompressed = 5'000'000'123ull;  // beyond 32 bits: kept exactly
    // This is 2^32 + 1, which would come back as 1 if the size passed through 32 bits.
    s.tReport.lCompressed = 4'294'967'297ull;
    s.tReport.iRatio = 14;
    s.tReport.sMethod = "Deflated";
    s.tReport.lCRC = 0xFFFFFFFEu;
    s.tReport.cEncrypted = 'E';
    FakeEngine().vScript = {s};
    m_cUnzip.Directory();
    ASSERT_EQ(m_cUnzip.FileCount(), 1);
    EXPECT_EQ(m_cUnzip.Filename(1), QStringLiteral("photo.png"));
    EXPECT_EQ(m_cUnzip.FileDirectory(1), QStringLiteral("docs\\img"));
    EXPECT_EQ(m_cUnzip.FileSize(1), 5'000'000'123ll);
    EXPECT_EQ(m_cUnzip.FilePackedSize(1), 4'294'967'297ll);
    EXPECT_EQ(m_cUnzip.FileCompressionRatio(1), 14);
    EXPECT_EQ(m_cUnzip.FileCompressionMethod(1), QStringLiteral("Deflated"));
    // The unsigned 0xFFFFFFFE is handed out as a signed 32-bit number with the same bits, hence
    // -2.
    EXPECT_EQ(m_cUnzip.FileCRC(1), -2);
    EXPECT_TRUE(m_cUnzip.FileEncrypted(1));
    m_cUnzip.SetFileSelected(1, false);
    EXPECT_FALSE(m_cUnzip.FileSelected(1));
}

TEST_F(FakeEngineTest, LongPathsAndMethodNamesAreReadWhole)
{
    // Folder, slash and name make a path of 701 bytes, so a short fixed-size buffer anywhere on
    // the way would cut it.
    const std::string sFolder(300, 'f');
    const std::string sName(400, 'n');
    FakeStep s = Entry(sFolder + "/" + sName);
    s.tReport.sMethod = std::string(280, 'm');
    FakeEngine().vScript = {s, Entry("x.txt")};
    m_cUnzip.SetZipFile(QStringLiteral("/a.zip"));
    m_cUnzip.Directory();
    ASSERT_EQ(m_cUnzip.FileCount(), 2);
    EXPECT_EQ(m_cUnzip.Filename(1), QString::fromStdString(sName));
    EXPECT_EQ(m_cUnzip.FileDirectory(1), QString::fromStdString(sFolder));
    EXPECT_EQ(m_cUnzip.FileCompressionMethod(1).size(), 280);

    // ... and the member can be asked for by its whole path.
    m_cUnzip.SetFileSelected(2, false);
    // With entry 2 deselected the selection is partial, which is what makes Unzip send names; with
    // both selected the list would be empty.
    m_cUnzip.Unzip();
    EXPECT_THAT(Names(LastCall().vInclude), ElementsAre(sFolder + "/" + sName));
}

using EntryRead = std::function<void(const cUnzip&, int32_t)>;

class BadIndex : public FakeEngineTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(BadIndex, EveryEntryPropertyRaisesSubscriptOutOfRange)
{
    ListMembers({"a.txt", "b.txt"});
    // The results are dropped, since only the error matters. A new entry property has to be added
    // here to be covered.
    const std::vector<EntryRead> vReads = {
        [](const cUnzip& c, int32_t i) { c.Filename(i); },
        [](const cUnzip& c, int32_t i) { c.FileDirectory(i); },
        [](const cUnzip& c, int32_t i) { c.FileSize(i); },
        [](const cUnzip& c, int32_t i) { c.FilePackedSize(i); },
        [](const cUnzip& c, int32_t i) { c.FileCompressionRatio(i); },
        [](const cUnzip& c, int32_t i) { c.FileDate(i); },
        [](const cUnzip& c, int32_t i) { c.FileCRC(i); },
        [](const cUnzip& c, int32_t i) { c.FileCompressionMethod(i); },
        [](const cUnzip& c, int32_t i) { c.FileEncrypted(i); },
        [](const cUnzip& c, int32_t i) { c.FileSelected(i); },
    };
    for (size_t k = 0; k < vReads.size(); ++k) {
        try {
            vReads[k](m_cUnzip, GetParam());
            // ADD_FAILURE records the miss and lets the loop go on to the other properties, where
            // FAIL would leave the test.
            ADD_FAILURE() << "read " << k << " did not raise";
        } catch (const CorvexError& e) {
            EXPECT_EQ(e.Number(), 9);
            EXPECT_EQ(e.Description(), QStringLiteral("Subscript out of range"));
        }
    }
    // The setter must raise before it changes anything, so both flags and the count are checked
    // afterwards.
    EXPECT_THROW(m_cUnzip.SetFileSelected(GetParam(), false), CorvexError);
    EXPECT_TRUE(m_cUnzip.FileSelected(1));
    EXPECT_TRUE(m_cUnzip.FileSelected(2));
    EXPECT_EQ(m_cUnzip.FileCount(), 2);
}

// The list has two entries, so 0 and 3 are the nearest indexes on either side of the valid range 1
// to 2.
INSTANTIATE_TEST_SUITE_P(OutsideOneToCount, BadIndex, ::testing::Values(0, 3, -1, 0x7FFFFFFF),
                         [](const auto& info) {
                             // A minus sign is not allowed in a test name, so -1 becomes "Minus1".
                             return info.param < 0 ? "Minus" + std::to_string(-info.param)
                                                   : std::to_string(info.param);
                         });

TEST_F(FakeEngineTest, NoEntriesMeansNoValidIndex)
{
    EXPECT_EQ(m_cUnzip.FileCount(), 0);
    EXPECT_THROW(m_cUnzip.Filename(1), CorvexError);
    EXPECT_THROW(m_cUnzip.SetFileSelected(1, true), CorvexError);
}

// ---- Unzip's include list --------------------------------------------------------------

TEST_F(FakeEngineTest, UnzipSendsTheSelectedEntriesInOrder)
{
    ListMembers({"e1", "d/e2", "e3", "e4", "x\\y/e5", "e6", "e7"});
    // Only entries 2 and 5 stay selected. They must land in slots 0 and 1, without gaps for the
    // entries left out.
    for (int32_t i = 1; i <= 7; ++i)
        m_cUnzip.SetFileSelected(i, i == 2 || i == 5);
    m_cUnzip.Unzip();
    const FakeCall& c = LastCall();
    EXPECT_EQ(c.lIncludeCount, 2);
    EXPECT_EQ(c.vInclude[0], "d/e2");
    // The listed folder "x\y" is sent back with forward slashes, so the name asked for differs
    // from the one the engine reported.
    EXPECT_EQ(c.vInclude[1], "x/y/e5");
    // An empty text follows the last name, and the slots after it are null.
    EXPECT_EQ(c.vInclude[2], "");
    EXPECT_EQ(c.vInclude[3], std::nullopt);
}

TEST_F(FakeEngineTest, AllNoneOrNoEntriesSendNoNames)
{
    // For the engine these three states look the same: no names. Note that deselecting everything
    // therefore does not send a list that selects nothing.
    const std::vector<std::function<void()>> vCases = {
        [&] { ListMembers({"a", "b", "c"}); },                                 // all selected
        [&] { ListMembers({"a", "b"}); m_cUnzip.SetFileSelected(1, false);
              m_cUnzip.SetFileSelected(2, false); },                            // none selected
        [&] { m_cUnzip.SetZipFile(QStringLiteral("/empty.zip")); },             // no entries
    };
    for (size_t k = 0; k < vCases.size(); ++k) {
        vCases[k]();
        m_cUnzip.Unzip();
        const FakeCall& c = LastCall();
        EXPECT_EQ(c.lIncludeCount, 0) << k;
        // Even with a count of zero the first slot holds the empty text and not a null.
        EXPECT_EQ(c.vInclude[0], "") << k;
        EXPECT_EQ(c.vInclude[1], std::nullopt) << k;
    }
}

// ---- GetVersion ------------------------------------------------------------------------

TEST_F(FakeEngineTest, GetVersionSendsThePreparedRecord)
{
    // The numbers start at -1, which the engine does not supply, so a result left unwritten would
    // show.
    int32_t lMajor = -1, lMinor = -1, lRevision = -1;
    OleDate dDate = 123.5;
    QString sExtra;
    // 200 and 255 do not fit a signed byte; read as one they would come back as -56 and -1.
    FakeEngine().aGroup4 = {200, 7, 255, 9};
    m_cUnzip.GetVersion(lMajor, lMinor, lRevision, dDate, sExtra);

    std::vector<uint8_t> vExpected(64, 0);
    vExpected[0] = 64;
    // The record is 64 bytes, as its first byte says. Spaces fill bytes 8 to 16, 18 to 36 and 38
    // to 46, and the zero bytes at 17, 37 and 47 end each run. The rest stays zero.
    std::memset(vExpected.data() + 8, ' ', 9);
    std::memset(vExpected.data() + 18, ' ', 19);
    std::memset(vExpected.data() + 38, ' ', 9);
    EXPECT_EQ(FakeEngine().vVersionIn, vExpected);
    EXPECT_EQ(lMajor, 200);
    EXPECT_EQ(lMinor, 7);
    EXPECT_EQ(lRevision, 255);
    // The date is passed by reference but not written: the caller's 123.5 comes back.
    EXPECT_EQ(dDate, 123.5);
    EXPECT_EQ(sExtra, QStringLiteral("fake      "));
}

TEST_F(FakeEngineTest, ExtraInfoIsAlwaysTenCharacters)
{
    // A short text is filled up with spaces and a long one is cut, so callers can rely on ten
    // characters. The twelve of "abcdefghijKL" lose their last two.
    const std::vector<std::pair<std::string, QString>> vCases = {
        {"", QStringLiteral("          ")},
        {"0123456789", QStringLiteral("0123456789")},   // no room for the terminator
        {"abcdefghijKL", QStringLiteral("abcdefghij")},
    };
    for (const auto& [sFirst, sExpected] : vCases) {
        FakeEngine().sFirstText = sFirst;
        int32_t a, b, c;
        OleDate d;
        QString sExtra;
        m_cUnzip.GetVersion(a, b, c, d, sExtra);
        EXPECT_EQ(sExtra, sExpected) << sFirst;
    }
}

} // namespace
