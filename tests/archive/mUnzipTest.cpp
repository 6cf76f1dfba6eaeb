// The engine binding against the fake engine: the callbacks' answers, the name lists, the
// error path, and the path and date rules of the member reports.
#include "tests/archive/FakeEngineFixture.h"

#include "common/CorvexError.h"


using ::testing::_;
using ::testing::DoAll;
using ::testing::Eq;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::SetArgReferee;

namespace {

// ---- PrintCallback ---------------------------------------------------------------------

struct PrintCase {
    // The length told to the callback, which is set apart from the real size of the text.
    uint32_t lLength;
    bool bRaised;
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.lLength; }

class PrintLengths : public FakeEngineTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintLengths, OnlyLengthsFromTwoBelow32000RaiseProgress)
{
    const PrintCase c = GetParam();
    FakeStep s{FakeStep::Print};
    // The text keeps at least one byte, so the case of length 0 differs from that of length 1 in
    // the stated length alone.
    s.sText = std::string(std::max<uint32_t>(c.lLength, 1), 'x');
    s.lLength = c.lLength;
    FakeEngine().vScript = {s};
    // The same expectation serves both outcomes: with Times(0) a Progress call with these
    // arguments fails the test.
    EXPECT_CALL(m_tEvents, Progress(1, QString(static_cast<qsizetype>(c.lLength), u'x'))).Times(c.bRaised ? 1 : 0);
    m_cUnzip.Directory();
    ASSERT_EQ(LastCall().vAnswers.size(), 1u);
    // The engine gets 0 whether or not the text was passed on, so a text that is skipped does not
    // look like an error to it.
    EXPECT_EQ(LastCall().vAnswers[0], 0);
}

// The pairs 1 and 2, and 31999 and 32000, sit on either side of the two limits.
INSTANTIATE_TEST_SUITE_P(Table, PrintLengths,
                         ::testing::Values(PrintCase{0, false}, PrintCase{1, false}, PrintCase{2, true},
                                           PrintCase{31999, true}, PrintCase{32000, false},
                                           PrintCase{40000, false}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.lLength); });

TEST_F(FakeEngineTest, PrintTakesExactlyItsLengthAndTurnsSlashes)
{
    FakeStep s{FakeStep::Print};
    // The size is given because a plain literal would end at the NUL: 26 bytes of text, the NUL
    // and the four of "tail" make 31.
    s.sText = std::string("  inflating: dir/sub/a.txt\0tail", 31);
    s.lLength = 29;  // the NUL and two bytes after it, nothing more
    FakeEngine().vScript = {s};
    EXPECT_CALL(m_tEvents, Progress(1, QString::fromUtf8("  inflating: dir\\sub\\a.txt\0ta", 29)));
    m_cUnzip.Directory();
}

// ---- ReplaceCallback -------------------------------------------------------------------

TEST_F(FakeEngineTest, ReplaceAnswersTheHandlersResponse)
{
    FakeEngine().vScript = {Step(FakeStep::Replace, "/out/d/a.txt"), Step(FakeStep::Replace, "/out/b"),
                            Step(FakeStep::Replace, "/out/c")};
    // The expectations must be met in the order written, so each scripted path is tied to its own
    // answer.
    InSequence seq;
    // The handler does nothing here, so the 100 it was handed goes back to the engine as the
    // default answer.
    EXPECT_CALL(m_tEvents, OverWritePrompt(QString("\\out\\d\\a.txt"), Eq(100)));                  // left alone
    EXPECT_CALL(m_tEvents, OverWritePrompt(QString("\\out\\b"), _)).WillOnce(SetArgReferee<1>(103));
    EXPECT_CALL(m_tEvents, OverWritePrompt(QString("\\out\\c"), _))
        .WillOnce(DoAll(SetArgReferee<1>(102), Invoke([](const QString&, int32_t&) {
                            throw CorvexError(5, "x", "handler failed");
                        })));
    Extract();
    EXPECT_EQ(LastCall().vAnswers, (std::vector<int32_t>{100, 103, 100}));
}

TEST_F(FakeEngineTest, ReplaceReadsThePathUpTo32801Bytes)
{
    // The path is longer than the limit, so reading has to stop at the limit and not at the
    // terminator. The 40000 bytes reach the handler as 32801 characters.
    FakeEngine().vScript = {Step(FakeStep::Replace, std::string(40000, 'p'))};
    EXPECT_CALL(m_tEvents, OverWritePrompt(QString(32801, u'p'), Eq(100)));
    Extract();
}

// ---- ServiceCallback -------------------------------------------------------------------

TEST_F(FakeEngineTest, ServiceStopsWhenTheHandlerCancels)
{
    FakeEngine().vScript = {Step(FakeStep::Service, "d/a.txt"), Step(FakeStep::Service, "b"),
                            Step(FakeStep::Service, "c")};
    InSequence seq;
    EXPECT_CALL(m_tEvents, Cancel(QString("d\\a.txt"), Eq(false)));
    EXPECT_CALL(m_tEvents, Cancel(QString("b"), _)).WillOnce(SetArgReferee<1>(true));
    // This handler asks to cancel and then throws. The failure wins and the answer is 0, so the
    // request goes on.
    EXPECT_CALL(m_tEvents, Cancel(QString("c"), _))
        .WillOnce(DoAll(SetArgReferee<1>(true), Invoke([](const QString&, bool&) { throw std::runtime_error("x"); })));
    Extract();
    // 0 means go on and 1 means stop. The fake engine still plays the third step after the 1,
    // which lets one call cover all three handlers.
    EXPECT_EQ(LastCall().vAnswers, (std::vector<int32_t>{0, 1, 0}));
}

// ---- PasswordCallback ------------------------------------------------------------------

FakeStep PasswordStep(int32_t lBufferSize = 256)
{
    FakeStep s{FakeStep::Password};
    // The size is what the engine claims for its buffer; the cut of the password is measured
    // against it.
    s.lBufferSize = lBufferSize;
    return s;
}

auto GivePassword(const QString& s)
{
    // The text is captured by value because the action runs later, inside the request. The cancel
    // flag is left as it came, so the answer depends on the text alone.
    return Invoke([s](QString& sPassword, bool&) { sPassword = s; });
}

struct PasswordCase {
    const char* sLabel;
    QString sTyped;
    // Counts the terminator too: a size of 5 leaves room for four bytes of password.
    int32_t lBufferSize;
    std::string sInBuffer; // with its terminator
};
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.sLabel; }

class PasswordBuffer : public FakeEngineTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordBuffer, GetsTheTrimmedPasswordCutToFit)
{
    const PasswordCase c = GetParam();
    FakeEngine().vScript = {PasswordStep(c.lBufferSize)};
    // The handler is handed an empty text and a false flag, so nothing from the engine's buffer is
    // shown to it.
    EXPECT_CALL(m_tEvents, PasswordRequest(Eq(QString()), Eq(false))).WillOnce(GivePassword(c.sTyped));
    Extract();
    EXPECT_EQ(LastCall().vAnswers[0], 0);
    EXPECT_EQ(LastCall().vPasswords[0], c.sInBuffer);
}

// Only spaces are trimmed; tabs stay. A password is cut at 254 bytes even though 256 would hold
// one more, and a smaller buffer cuts it sooner: "abcdefgh" in 5 bytes becomes "abcd" and the
// terminator. The limit counts UTF-8 bytes, of which the two characters in the last case take
// four.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordBuffer,
    ::testing::Values(
        PasswordCase{"Trimmed", QStringLiteral("  se cret  "), 256, std::string("se cret\0", 8)},
        PasswordCase{"TabsStay", QStringLiteral("\tpw\t"), 256, std::string("\tpw\t\0", 5)},
        PasswordCase{"At254", QString(300, u'p'), 256, std::string(254, 'p') + '\0'},
        PasswordCase{"BufferSize", QStringLiteral("abcdefgh"), 5, std::string("abcd\0", 5)},
        PasswordCase{"Utf8Bytes", QStringLiteral("\u00e4\u00e4"), 256, std::string("\xc3\xa4\xc3\xa4\0", 5)}),
    [](const auto& info) { return std::string(info.param.sLabel); });

TEST_F(FakeEngineTest, DeclinedPasswordIsNotAskedAgainInTheSameCall)
{
    // The fake engine asks three times in each call, as it might for three encrypted members. The
    // script is played again by the second call.
    FakeEngine().vScript = {PasswordStep(), PasswordStep(), PasswordStep()};
    // First call: the first request is cancelled, the others are answered 1 unasked.
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _)).WillOnce(SetArgReferee<1>(true));
    Extract();
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{1, 1, 1}));
    // The flag is still readable after the call has ended; it is cleared for the next one, which
    // is why the second call below asks again.
    EXPECT_TRUE(mUnzip::PasswordCancelled());
    ::testing::Mock::VerifyAndClearExpectations(&m_tEvents);

    // Second call asks again; an empty (all spaces) password counts as declined too.
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _))
        .WillOnce(GivePassword(QStringLiteral("pw")))
        .WillOnce(GivePassword(QStringLiteral("   ")));
    Extract();
    // "pw" is accepted, the blank password declines, and the third request gets 1 without reaching
    // the handler. A third call of the handler would break the expectation of two.
    EXPECT_EQ(FakeEngine().vCalls[1].vAnswers, (std::vector<int32_t>{0, 1, 1}));
}

TEST_F(FakeEngineTest, PasswordHandlerThatFailsDeclines)
{
    FakeEngine().vScript = {PasswordStep(), PasswordStep()};
    // Only one call is expected: a failed handler counts as declining, so the second request in
    // the script is answered unasked. The "pw" written before the throw is not used either.
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _))
        .WillOnce(DoAll(GivePassword(QStringLiteral("pw")),
                        Invoke([](QString&, bool&) { throw CorvexError(1, "x", "y"); })));
    Extract();
    EXPECT_EQ(LastCall().vAnswers, (std::vector<int32_t>{1, 1}));
}

// ---- Callback record and name lists ------------------------------------------------------

TEST_F(FakeEngineTest, CallbackRecordHasNoSoundAndAZeroedResultArea)
{
    m_cUnzip.Directory();
    EXPECT_TRUE(LastCall().bSoundNull);
    EXPECT_TRUE(LastCall().bCallbacksSet);
    // The 20 bytes are zero when the engine receives them, so no leftover memory can be taken for
    // a result.
    EXPECT_EQ(LastCall().vResultsArea, std::vector<uint8_t>(20, 0));
}

struct ListCase {
    int lNames;
    // False for a count that must be refused before the engine is reached.
    bool bCallMade;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.lNames; }

class IncludeSlots : public FakeEngineTest, public ::testing::WithParamInterface<ListCase> {};

// Calls the binding directly, without the archive object, so that the count and the names can be
// chosen freely.
TEST_P(IncludeSlots, HoldTheNamesThenOneEmptyTextThenNulls)
{
    const ListCase c = GetParam();
    QStringList vNames;
    for (int i = 0; i < c.lNames; ++i)
        vNames.append(QStringLiteral("n%1").arg(i));
    // The braces zero the block, so no option is on and the name lists are all that varies.
    cUnzip::OptionBlock tBlock{};
    if (!c.bCallMade) {
        try {
            mUnzip::CallUnzipEngine(m_tIgnored, tBlock, c.lNames, vNames, 0, {});
            FAIL() << "no error";
        } catch (const CorvexError& e) {
            // Too many names raise error 9, the same number a bad entry index gives, instead of
            // writing past the slots.
            EXPECT_EQ(e.Number(), 9);
            EXPECT_EQ(e.Source(), ErrorSource(QStringLiteral(".Corvex")));
        }
        EXPECT_TRUE(FakeEngine().vCalls.empty());
        // The state of the call must be cleared on the error path too, or a later request would
        // find a call still open.
        EXPECT_FALSE(mUnzip::InCall());
        return;
    }
    mUnzip::CallUnzipEngine(m_tIgnored, tBlock, c.lNames, vNames, 0, {});
    const FakeCall& call = LastCall();
    EXPECT_EQ(call.lIncludeCount, c.lNames);
    // With one name, slot 0 is "n0", slot 1 the empty text and all later ones null. Checking every
    // slot shows that nothing from a longer earlier list remains.
    for (int i = 0; i < NAMELIST_SLOTS; ++i) {
        const auto& slot = call.vInclude[static_cast<size_t>(i)];
        if (i < c.lNames)
            EXPECT_EQ(slot, "n" + std::to_string(i));
        else if (i == c.lNames)
            EXPECT_EQ(slot, "");
        else
            EXPECT_EQ(slot, std::nullopt) << i;
    }
    // The exclude list follows the same layout, here with no names at all.
    EXPECT_EQ(call.vExclude[0], "");
    EXPECT_EQ(call.vExclude[1], std::nullopt);
    // Nothing of the call is left once it is over.
    EXPECT_FALSE(mUnzip::InCall());
}

// 1023 is the largest count accepted; one more is refused because the closing empty text needs a
// slot as well.
INSTANTIATE_TEST_SUITE_P(Table, IncludeSlots,
                         ::testing::Values(ListCase{0, true}, ListCase{1, true}, ListCase{1023, true},
                                           ListCase{1024, false}),
                         [](const auto& info) { return "Names" + std::to_string(info.param.lNames); });

// ---- Error path --------------------------------------------------------------------------

struct LibraryCase {
    const char* sLabel;
    // The library to load; the same text must appear in the error's description.
    const char* sFile;
    int32_t lNumber;
    const char* sMessagePart;
};
void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.sLabel; }

class MissingEngine : public FakeEngineTest, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(MissingEngine, DirectoryRaisesTheLoadersMessageAndTheProgramGoesOn)
{
    const LibraryCase c = GetParam();
    mUnzip::SetEngineLibraryPath(QString::fromUtf8(c.sFile));
    // The name is needed for the Unzip further down: without an archive it returns false and would
    // never try to load the library.
    m_cUnzip.SetZipFile(QStringLiteral("/a.zip"));
    // Set so that the end of the test can show that a failed request leaves the options alone.
    m_cUnzip.SetUseFolderNames(true);
    for (int lAttempt = 0; lAttempt < 2; ++lAttempt) {  // every call fails the same way
        try {
            m_cUnzip.Directory();
            FAIL() << "no error";
        } catch (const CorvexError& e) {
            EXPECT_EQ(e.Number(), c.lNumber);
            // The binding puts its own source on errors from the unzip call. GetVersion does not,
            // as its own test shows.
            EXPECT_EQ(e.Source(), ErrorSource(QStringLiteral(".Corvex")));
            EXPECT_TRUE(e.Description().contains(QString::fromUtf8(c.sMessagePart))) << e.what();
            EXPECT_TRUE(e.Description().contains(QString::fromUtf8(c.sFile))) << e.what();
        }
        EXPECT_FALSE(mUnzip::InCall());
    }
    EXPECT_THROW(m_cUnzip.Unzip(), CorvexError);
    EXPECT_TRUE(m_cUnzip.UseFolderNames());
    EXPECT_EQ(m_cUnzip.FileCount(), 0);
}

// Error 53 stands for a library that cannot be loaded and 453 for one that loads but lacks the
// entry point. The message then names the missing function.
INSTANTIATE_TEST_SUITE_P(
    Table, MissingEngine,
    ::testing::Values(LibraryCase{"NoLibrary", CRVX_TEST_WORK_DIR "/no-such/libcrvxzip10.so", 53,
                                  "No such file"},
                      LibraryCase{"NoEntryPoint", CRVX_NOENTRY_ENGINE_FILE, 453, "Wiz_SingleEntryUnzipEx"}),
    [](const auto& info) { return std::string(info.param.sLabel); });

TEST_F(FakeEngineTest, GetVersionPassesTheLoaderErrorUnchanged)
{
    mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_TEST_WORK_DIR "/no-such/libcrvxzip10.so"));
    int32_t a = 0, b = 0, c = 0;
    OleDate d = 0;
    QString s;
    try {
        m_cUnzip.GetVersion(a, b, c, d, s);
        FAIL() << "no error";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), 53);
        // The source is the program's bare name here, without the suffix the unzip call adds.
        EXPECT_EQ(e.Source(), ExecutableBaseName());
    }
    // The library without the unzip entry point still answers its version.
    mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_NOENTRY_ENGINE_FILE));
    // A library that failed for Unzip can work for this request, so each entry point must be
    // looked up when it is needed and not all of them at load.
    m_cUnzip.GetVersion(a, b, c, d, s);
    EXPECT_EQ(s, QStringLiteral("noentry   "));
}

TEST_F(FakeEngineTest, EntriesListedBeforeAFailureStay)
{
    ListMembers({"a", "b"});
    mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_NOENTRY_ENGINE_FILE));
    EXPECT_THROW(m_cUnzip.Directory(), CorvexError);
    // The failed listing neither clears nor adds entries. Emptying the list is left to SetZipFile.
    EXPECT_EQ(m_cUnzip.FileCount(), 2);
}

// ---- Member reports: flags and numbers ---------------------------------------------------

TEST_F(FakeEngineTest, EncryptionAndRatioFollowTheirBitRules)
{
    struct Case { int32_t cEncrypted; bool bEncrypted; int32_t iRatio; int32_t iExpectedRatio; };
    // The encryption flag is bit 0x40 alone: 'E' (0x45) and 0x140 have it, a space (0x20) and
    // 0x100 do not. The ratio is the low 16 bits read as signed, so 0x1FFFF gives 0xFFFF, which is
    // -1, and 0x18000 gives -32768.
    const std::vector<Case> vCases = {
        {'E', true, 33, 33},  {' ', false, -5, -5},         {64, true, 0x1FFFF, -1},
        {0x140, true, 0x18000, -32768}, {0x100, false, 0x7FFF, 32767}, {'e', true, 100, 100},
    };
    for (const Case& c : vCases) {
        FakeStep s = Entry("m");
        s.tReport.cEncrypted = c.cEncrypted;
        s.tReport.iRatio = c.iRatio;
        // All the reports go into one script, so a single Directory lists them in table order.
        FakeEngine().vScript.push_back(s);
    }
    m_cUnzip.Directory();
    ASSERT_EQ(m_cUnzip.FileCount(), static_cast<int32_t>(vCases.size()));
    for (size_t k = 0; k < vCases.size(); ++k) {
        // Entries are counted from 1 while the table starts at 0.
        const int32_t i = static_cast<int32_t>(k) + 1;
        EXPECT_EQ(m_cUnzip.FileEncrypted(i), vCases[k].bEncrypted) << k;
        EXPECT_EQ(m_cUnzip.FileCompressionRatio(i), vCases[k].iExpectedRatio) << k;
    }
}

// ---- Paths: ToBackslashes, SplitFolderAndFile and the archive path sent back -------------

struct PathCase {
    const char* sLabel;
    const char* sReported;  // the member path as the engine reports it
    const char* sBackslashed;
    // The 1-based position at which the file name starts, which is one past the last slash.
    // "dir/sub/a.txt" has its last slash at position 8, so the value is 9; 1 means that no slash
    // was found.
    int32_t lToBackslashes;
    const char* sName;      // empty: no entry
    const char* sFolder;
    const char* sArchivePath; // what Unzip sends for the entry
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.sLabel; }

// Runs each path through the two helpers on their own and then through a whole listing and
// extraction, so a helper that is right but misused would also show.
class PathRules : public FakeEngineTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathRules, SplitAndRejoin)
{
    const PathCase c = GetParam();
    QString s = QString::fromUtf8(c.sReported);
    // The text is changed in place, and the return value tells where the name starts.
    EXPECT_EQ(mUnzip::ToBackslashes(s), c.lToBackslashes);
    EXPECT_EQ(s, QString::fromUtf8(c.sBackslashed));

    QString sPath = QString::fromUtf8(c.sReported);
    // A marker text: when the path has no slash the folder argument is not written, so the caller
    // must give it a starting value.
    QString sFolder = QStringLiteral("unchanged");
    mUnzip::SplitFolderAndFile(sPath, sFolder);
    EXPECT_EQ(sPath, QString::fromUtf8(c.sName));
    EXPECT_EQ(sFolder, c.lToBackslashes > 1 ? QString::fromUtf8(c.sFolder) : QStringLiteral("unchanged"));

    // Through the engine: the entry's fields, and the name Unzip asks for.
    ListMembers({c.sReported, "other"});
    // A path that ends in a slash has no name and makes no entry, so "other" is the only one
    // listed.
    if (*c.sName == '\0') {
        EXPECT_EQ(m_cUnzip.FileCount(), 1);
        return;
    }
    ASSERT_EQ(m_cUnzip.FileCount(), 2);
    EXPECT_EQ(m_cUnzip.Filename(1), QString::fromUtf8(c.sName));
    EXPECT_EQ(m_cUnzip.FileDirectory(1), QString::fromUtf8(c.sFolder));
    // Deselecting "other" makes the selection partial, so that Unzip has to send the first entry's
    // path.
    m_cUnzip.SetFileSelected(2, false);
    m_cUnzip.Unzip();
    EXPECT_EQ(LastCall().vInclude[0], c.sArchivePath);
}

// Only forward slashes split a path: "a\b.txt" stays one name. A backslash inside a folder is sent
// back as a slash, so "docs\img/a.png" returns as "docs/img/a.png". In "/x" the folder is empty,
// so the path sent is "x". Positions count characters, not bytes: the two-byte letter before the
// slash in the last case gives 3.
INSTANTIATE_TEST_SUITE_P(
    Table, PathRules,
    ::testing::Values(
        PathCase{"Nested", "dir/sub/a.txt", "dir\\sub\\a.txt", 9, "a.txt", "dir\\sub", "dir/sub/a.txt"},
        PathCase{"Root", "a.txt", "a.txt", 1, "a.txt", "", "a.txt"},
        PathCase{"Absolute", "/top/x.txt", "\\top\\x.txt", 6, "x.txt", "\\top", "/top/x.txt"},
        PathCase{"AbsoluteShort", "/a/b", "\\a\\b", 4, "b", "\\a", "/a/b"},
        PathCase{"AbsoluteRoot", "/x", "\\x", 2, "x", "", "x"},
        PathCase{"FolderMember", "dir/", "dir\\", 5, "", "dir", ""},
        PathCase{"Backslash", "a\\b.txt", "a\\b.txt", 1, "a\\b.txt", "", "a\\b.txt"},
        PathCase{"MixedSeparators", "docs\\img/a.png", "docs\\img\\a.png", 10, "a.png", "docs\\img", "docs/img/a.png"},
        PathCase{"DoubleSlash", "d//e", "d\\\\e", 4, "e", "d\\", "d//e"},
        PathCase{"Utf8", "\xc3\xa4/\xc3\xb6.txt", "\xc3\xa4\\\xc3\xb6.txt", 3, "\xc3\xb6.txt", "\xc3\xa4",
                 "\xc3\xa4/\xc3\xb6.txt"}),
    [](const auto& info) { return std::string(info.param.sLabel); });

TEST(SplitFolderAndFile, CutsThePathAtItsFirstNul)
{
    // The length of 12 keeps the four bytes behind the NUL. If they were not cut first, the last
    // slash among them would decide the split and the name would be "y".
    QString sPath = QString::fromUtf8("d/a.txt\0/x/y", 12);
    QString sFolder;
    mUnzip::SplitFolderAndFile(sPath, sFolder);
    EXPECT_EQ(sPath, QStringLiteral("a.txt"));
    EXPECT_EQ(sFolder, QStringLiteral("d"));
}

// ---- Dates ---------------------------------------------------------------------------------

struct DateCase {
    const char* sLabel;
    int32_t iMonth, iDay, iYear, iHour, iMinute;
    // An OLE date: whole days since 30 December 1899, with the time of day as the fraction.
    double dExpected;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.sLabel; }

class DateFormation : public FakeEngineTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateFormation, FromTheReportsParts)
{
    const DateCase c = GetParam();
    FakeStep s = Entry("m");
    s.tReport.iMonth = c.iMonth;
    s.tReport.iDay = c.iDay;
    s.tReport.iYear = c.iYear;
    s.tReport.iHour = c.iHour;
    s.tReport.iMinute = c.iMinute;
    FakeEngine().vScript = {s};
    m_cUnzip.Directory();
    ASSERT_EQ(m_cUnzip.FileCount(), 1);
    // Fractions of a day are rarely exact in binary, so a difference of up to 1e-9 days, less than
    // a tenth of a millisecond, is allowed.
    EXPECT_NEAR(m_cUnzip.FileDate(1), c.dExpected, 1e-9);
}

// Turns a time into a fraction of a day: 13:05 is 785 of 1440 minutes, about 0.545.
constexpr double Minutes(int h, int m) { return (h * 60 + m) / 1440.0; }

// An impossible date counts as day 0 and keeps its time, so 29 February 2001 at 6:00 gives 0.25.
// Only the low 16 bits of each part count: 0x1000E is day 14. The hour is not limited to 23: 25:00
// on day 36526 runs on to 1:00 of day 36527.
INSTANTIATE_TEST_SUITE_P(
    Table, DateFormation,
    ::testing::Values(
        DateCase{"March1999", 3, 14, 1999, 13, 5, 36233 + Minutes(13, 5)},
        DateCase{"LeapDay", 2, 29, 2000, 23, 59, 36585 + Minutes(23, 59)},
        DateCase{"DosEpoch", 1, 1, 1980, 0, 0, 29221},
        DateCase{"NoLeapDay", 2, 29, 2001, 6, 0, Minutes(6, 0)},   // no date: the time alone
        DateCase{"MonthZero", 0, 10, 2000, 12, 0, 0.5},
        DateCase{"DayZero", 5, 0, 2000, 0, 30, Minutes(0, 30)},
        DateCase{"Low16Bits", 0x10003, 0x1000E, 0x10000 + 1999, 0x1000D, 0x10005, 36233 + Minutes(13, 5)},
        DateCase{"HourCarries", 1, 1, 2000, 25, 0, 36526 + 25 / 24.0}),
    [](const auto& info) { return std::string(info.param.sLabel); });

} // namespace
