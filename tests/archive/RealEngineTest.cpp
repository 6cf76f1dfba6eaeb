// The archive object on the real engine library, found by the normal lookup beside this
// executable, with archives built by the test.
#include "archive/cUnzip.h"
#include "tests/archive/MockEvents.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::Invoke;
using ::testing::SetArgReferee;

namespace fs = std::filesystem;

namespace {

// The seconds are zero because DOS times count in steps of two seconds. The listing test repeats
// this moment by hand as a day number, so the two must change together.
const testzip::DosTime kTime{1999, 3, 14, 13, 5, 0};
// The repetition matters: the listing test needs these 35 bytes to pack into fewer.
const std::string kText = "hello hello hello hello hello hello";

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// text also fails when the file is missing.
std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

QString Native(const fs::path& p) { return QString::fromStdString(p.string()); }

class RealEngine : public ::testing::Test
{
protected:
    // The order of the members fixes the 1-based indexes the tests use. The folder sits between
    // b.txt and secret.txt, so secret.txt is entry 3 only while folders stay out of the list. Both
    // encrypted members share one password, so the same answer opens either.
    void SetUp() override
    {
        testzip::Archive zip;
        zip.Add(testzip::File("dir/sub/a.txt", kText).At(kTime));
        zip.Add(testzip::File("b.txt", "plain").With(testzip::Method::Stored).At(kTime));
        zip.Add(testzip::Folder("dir/"));
        zip.Add(testzip::File("secret.txt", "s3cret").Encrypt(testzip::Crypto::ZipCrypto, "pw").At(kTime));
        zip.Add(testzip::File("secret2.txt", "more").Encrypt(testzip::Crypto::ZipCrypto, "pw").At(kTime));
        zip.WriteTo(m_tDir / "t.zip");
        m_cUnzip.SetEvents(&m_tEvents);
        m_cUnzip.SetZipFile(Native(m_tDir / "t.zip"));
        m_cUnzip.SetUnzipFolder(Native(m_tDir / "out"));
    }

    // Lists the archive and keeps only the named entries selected.
    void SelectOnly(std::initializer_list<const char*> vNames)
    {
        // Listing again selects every entry, so each index is then set explicitly, to true or
        // false. Names are compared without their folder: "a.txt" picks dir/sub/a.txt.
        m_cUnzip.Directory();
        for (int32_t i = 1; i <= m_cUnzip.FileCount(); ++i) {
            bool bWanted = false;
            for (const char* s : vNames)
                bWanted = bWanted || m_cUnzip.Filename(i) == QLatin1String(s);
            m_cUnzip.SetFileSelected(i, bWanted);
        }
    }

    fs::path Out(const char* sRelative) const { return m_tDir / "out" / sRelative; }

    testzip::ScratchDir m_tDir{"real-engine"};
    ::testing::NiceMock<MockEvents> m_tEvents;
    // Declared after the mock, and so destroyed before it: the archive object never outlives the
    // events it was given.
    cUnzip m_cUnzip;
};

// RTLD_NOLOAD returns a handle only if the library is already in the process. The test therefore
// needs a process where no earlier test has called the engine.
TEST(RealEngineLookup, LibraryIsLoadedAtTheFirstEngineCallOnly)
{
    const QString sBeside = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath()
                            + QStringLiteral("/libcrvxzip10.so");
    // Without this check a wrong path would also give a null handle below, and the test would
    // prove nothing.
    ASSERT_TRUE(QFileInfo::exists(sBeside));
    const QByteArray sFile = sBeside.toLocal8Bit();
    EXPECT_EQ(dlopen(sFile.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    cUnzip cArchive;
    cArchive.SetUseFolderNames(true);
    cArchive.SetZipFile(QStringLiteral("/nowhere.zip"));
    EXPECT_EQ(dlopen(sFile.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    // -1 lies outside the range checked below, so a major version left unwritten is noticed.
    int32_t lMajor = -1, lMinor = -1, lRevision = -1;
    OleDate dDate = 0;
    QString sExtra;
    cArchive.GetVersion(lMajor, lMinor, lRevision, dDate, sExtra);
    void* h = dlopen(sFile.constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(h, nullptr);
    // Even with RTLD_NOLOAD a successful dlopen adds a reference, which is given back here.
    if (h)
        dlclose(h);
    EXPECT_EQ(sExtra.size(), 10);
    EXPECT_GE(lMajor, 0);
    EXPECT_LE(lMajor, 255);
}

TEST_F(RealEngine, DirectoryListsEveryMemberButFolders)
{
    // Any number of calls is fine, but each must carry a count of 1: once a method has an
    // expectation, a call that matches none fails even on a NiceMock.
    EXPECT_CALL(m_tEvents, Progress(1, _)).Times(AnyNumber());
    m_cUnzip.Directory();
    ASSERT_EQ(m_cUnzip.FileCount(), 4);

    EXPECT_EQ(m_cUnzip.Filename(1), QStringLiteral("a.txt"));
    EXPECT_EQ(m_cUnzip.FileDirectory(1), QStringLiteral("dir\\sub"));
    EXPECT_EQ(m_cUnzip.FileSize(1), static_cast<int64_t>(kText.size()));
    EXPECT_GT(m_cUnzip.FilePackedSize(1), 0);
    EXPECT_LT(m_cUnzip.FilePackedSize(1), m_cUnzip.FileSize(1));
    EXPECT_EQ(m_cUnzip.FileCompressionMethod(1), QStringLiteral("Deflated"));
    // The CRC is compared as a signed 32-bit value, so one with its top bit set is negative on
    // both sides.
    EXPECT_EQ(m_cUnzip.FileCRC(1), static_cast<int32_t>(testzip::Crc32(kText)));
    // Day 36233 counted from 30 December 1899 is 14 March 1999, and 13:05 is minute 785 of 1440,
    // about 0.5451 of a day.
    EXPECT_NEAR(m_cUnzip.FileDate(1), 36233 + (13 * 60 + 5) / 1440.0, 1e-9);
    EXPECT_FALSE(m_cUnzip.FileEncrypted(1));

    EXPECT_EQ(m_cUnzip.Filename(2), QStringLiteral("b.txt"));
    EXPECT_EQ(m_cUnzip.FileDirectory(2), QString());
    EXPECT_EQ(m_cUnzip.FileSize(2), 5);
    EXPECT_EQ(m_cUnzip.FilePackedSize(2), 5);
    EXPECT_EQ(m_cUnzip.FileCompressionRatio(2), 0);
    EXPECT_EQ(m_cUnzip.FileCompressionMethod(2), QStringLiteral("Stored"));

    EXPECT_EQ(m_cUnzip.Filename(3), QStringLiteral("secret.txt"));
    EXPECT_TRUE(m_cUnzip.FileEncrypted(3));
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(m_cUnzip.FileSelected(i));
}

TEST_F(RealEngine, SizesBeyond32BitsAreExact)
{
    testzip::Archive zip;
    // 5,000,000,000 exceeds 2^32; cut to 32 bits it would read 705,032,704. The member is only
    // listed, never extracted.
    zip.Add(testzip::ZerosBomb("zeros.bin", 5'000'000'000ull));
    zip.WriteTo(m_tDir / "big.zip");
    m_cUnzip.SetZipFile(Native(m_tDir / "big.zip"));
    m_cUnzip.Directory();
    ASSERT_EQ(m_cUnzip.FileCount(), 1);
    EXPECT_EQ(m_cUnzip.FileSize(1), 5'000'000'000ll);
    EXPECT_GT(m_cUnzip.FilePackedSize(1), 0);
    EXPECT_LT(m_cUnzip.FilePackedSize(1), 50'000'000);
}

TEST_F(RealEngine, MissingArchiveListsNothingAndRaisesNothing)
{
    m_cUnzip.SetZipFile(Native(m_tDir / "missing.zip"));
    EXPECT_NO_THROW(m_cUnzip.Directory());
    EXPECT_EQ(m_cUnzip.FileCount(), 0);
    EXPECT_TRUE(m_cUnzip.Unzip());  // a non-zero engine result
}

TEST_F(RealEngine, UnzipWritesOnlyTheSelectedEntries)
{
    SelectOnly({"a.txt"});
    m_cUnzip.SetUseFolderNames(true);
    EXPECT_FALSE(m_cUnzip.Unzip());
    EXPECT_EQ(ReadFile(Out("dir/sub/a.txt")), kText);
    EXPECT_FALSE(fs::exists(Out("b.txt")));

    // The selection survives the first request, so only the folder setting and the target change:
    // the same member now lands directly in flat.
    m_cUnzip.SetUseFolderNames(false);
    m_cUnzip.SetUnzipFolder(Native(m_tDir / "flat"));
    EXPECT_FALSE(m_cUnzip.Unzip());
    EXPECT_EQ(ReadFile(m_tDir / "flat" / "a.txt"), kText);
}

struct OverwriteCase {
    const char* sLabel;
    int32_t eResponse;
    bool bReplaced;
};
// GoogleTest finds this by argument lookup and shows the label in messages instead of the raw
// bytes of the struct.
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.sLabel; }

class OverwriteAnswers : public RealEngine, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteAnswers, DecideWhetherTheExistingFileIsReplaced)
{
    SelectOnly({"b.txt"});
    ASSERT_FALSE(m_cUnzip.Unzip());
    // The first extraction ran before prompting was turned on. The new content differs from the
    // member's "plain", so the final read tells which one won.
    testzip::WriteBytes(Out("b.txt"), "old");

    m_cUnzip.SetPromptToOverwrite(true);
    QString sAsked;
    EXPECT_CALL(m_tEvents, OverWritePrompt(_, _))
        .WillOnce(Invoke([&](const QString& sFIle, int32_t& eResponse) {
            sAsked = sFIle;
            eResponse = GetParam().eResponse;
        }));
    m_cUnzip.Unzip();
    // The prompt names the full target path, with backslashes even on this platform.
    QString sExpected = Native(Out("b.txt"));
    sExpected.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_EQ(sAsked, sExpected);
    EXPECT_EQ(ReadFile(Out("b.txt")), GetParam().bReplaced ? "plain" : "old");
}

// The labels become the ends of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, OverwriteAnswers,
                         ::testing::Values(OverwriteCase{"No", 100, false}, OverwriteCase{"Yes", 102, true},
                                           OverwriteCase{"All", 103, true}, OverwriteCase{"None", 104, false}),
                         [](const auto& info) { return std::string(info.param.sLabel); });

TEST_F(RealEngine, PasswordIsAskedAgainOnlyInTheNextCall)
{
    SelectOnly({"secret.txt", "secret2.txt"});
    // Declined once: the second encrypted member is not asked for, nothing is written.
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _)).WillOnce(SetArgReferee<1>(true));
    EXPECT_TRUE(m_cUnzip.Unzip());
    EXPECT_FALSE(fs::exists(Out("secret.txt")));
    EXPECT_FALSE(fs::exists(Out("secret2.txt")));
    ::testing::Mock::VerifyAndClearExpectations(&m_tEvents);

    // The archive was encrypted with "pw", so success here shows that the blanks around the answer
    // are dropped before the engine uses it. It also shows that the earlier refusal ended with its
    // own request.
    EXPECT_CALL(m_tEvents, PasswordRequest(_, _))
        .WillRepeatedly(Invoke([](QString& sPassword, bool&) { sPassword = QStringLiteral("  pw  "); }));
    EXPECT_FALSE(m_cUnzip.Unzip());
    EXPECT_EQ(ReadFile(Out("secret.txt")), "s3cret");
    EXPECT_EQ(ReadFile(Out("secret2.txt")), "more");
}

TEST_F(RealEngine, CancelStopsTheRequest)
{
    m_cUnzip.Directory();
    QStringList vAsked;
    // WillOnce makes a second question an error, so the request has to end at the first refusal.
    // b.txt comes later in the archive and must not appear.
    EXPECT_CALL(m_tEvents, Cancel(_, _)).WillOnce(Invoke([&](const QString& sMsg, bool& bCancel) {
        vAsked.append(sMsg);
        bCancel = true;
    }));
    EXPECT_TRUE(m_cUnzip.Unzip());
    ASSERT_EQ(vAsked.size(), 1);
    EXPECT_FALSE(vAsked[0].contains(QLatin1Char('/'))) << vAsked[0].toStdString();
    EXPECT_FALSE(fs::exists(Out("b.txt")));
}

TEST_F(RealEngine, ProgressCarriesTheEnginesLinesWithBackslashes)
{
    QStringList vLines;
    // Set before SelectOnly, so the lines of the listing are collected and checked for slashes as
    // well as those of the extraction.
    EXPECT_CALL(m_tEvents, Progress(1, _)).WillRepeatedly(Invoke([&](int32_t, const QString& s) { vLines.append(s); }));
    SelectOnly({"a.txt"});
    m_cUnzip.SetUseFolderNames(true);
    m_cUnzip.Unzip();
    ASSERT_FALSE(vLines.isEmpty());
    EXPECT_TRUE(vLines.join(QLatin1Char('\n')).contains(QStringLiteral("dir\\sub\\a.txt")))
        << vLines.join(QLatin1Char('\n')).toStdString();
    for (const QString& s : vLines)
        EXPECT_FALSE(s.contains(QLatin1Char('/'))) << s.toStdString();
}

} // namespace
