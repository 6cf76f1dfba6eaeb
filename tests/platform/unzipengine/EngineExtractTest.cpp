// Extraction through the C interface: methods and encryption, include lists, folder names,
// overwrite answers, passwords, stopping, the options and the result codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tests/platform/unzipengine/EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

// The same length and seed give the same text, so a test can compute the expected content again
// instead of keeping it. Only the letters a to g occur. With seed 0 the first step gives 12345,
// whose upper half is 0, so the text starts with 'a'. Unsigned arithmetic wraps, which the
// generator relies on.
std::string Text(size_t n, unsigned seed)
{
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        s.push_back(static_cast<char>('a' + (seed >> 16) % 7));
    }
    return s;
}

// Also the parameter of the tampering tests further down. Here ae2 is applied only when crypto is
// not None.
struct CodecCase {
    const char* label;
    Method method;
    Crypto crypto;
    bool ae2;
};

class EngineExtractCodec : public ::testing::TestWithParam<CodecCase> {};

// Each codec runs twice, once extracting to disk and once through Test, which must accept the same
// archive. The second member is never encrypted, so encrypted cases also mix both kinds in one
// archive.
TEST_P(EngineExtractCodec, ExtractsTheMemberExactly)
{
    const CodecCase& c = GetParam();
    ScratchDir dir("codec");
    const std::string data = Text(200000, 7);
    Archive zip;
    Member m = File("sub/data.txt", data).With(c.method);
    if (c.crypto != Crypto::None) {
        m.Encrypt(c.crypto, "Secret-42");
        m.ae2 = c.ae2;
    }
    zip.Add(m);
    zip.Add(File("small", "tiny").With(c.method));
    zip.WriteTo(dir / "t.zip");

    EngineRun run;
    run.options.UseFolderNames = 1;
    // The answer is queued for unencrypted cases too. The count of password questions then shows
    // whether the engine asked without need: 0 questions for plain members and 1 for an encrypted
    // one.
    run.passwordAnswers.push_back({"Secret-42"});
    ASSERT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    EXPECT_EQ(ReadFile(dir / "out/sub/data.txt"), data);
    EXPECT_EQ(ReadFile(dir / "out/small"), "tiny");
    EXPECT_EQ(run.passwordNames.size(), c.crypto == Crypto::None ? 0u : 1u);

    // A fresh run has learned no password from the extraction, so it needs an answer of its own.
    EngineRun test;
    test.passwordAnswers.push_back({"Secret-42"});
    EXPECT_EQ(test.Test(dir / "t.zip"), EngineOk) << test.AllPrints();
}

// The AE-2 rows matter beside the AE-1 ones because AE-2 leaves the CRC out and relies on the
// authentication code alone.
INSTANTIATE_TEST_SUITE_P(
    Codecs, EngineExtractCodec,
    ::testing::Values(CodecCase{"Stored", Method::Stored, Crypto::None, false},
                      CodecCase{"Deflate", Method::Deflate, Crypto::None, false},
                      CodecCase{"BZip2", Method::BZip2, Crypto::None, false},
                      CodecCase{"Lzma", Method::LZMA, Crypto::None, false},
                      CodecCase{"Xz", Method::XZ, Crypto::None, false},
                      CodecCase{"Zstd", Method::Zstd, Crypto::None, false},
                      CodecCase{"ZipCryptoDeflate", Method::Deflate, Crypto::ZipCrypto, false},
                      CodecCase{"ZipCryptoStored", Method::Stored, Crypto::ZipCrypto, false},
                      CodecCase{"Aes128", Method::Deflate, Crypto::Aes128, false},
                      CodecCase{"Aes192", Method::Deflate, Crypto::Aes192, false},
                      CodecCase{"Aes256", Method::Deflate, Crypto::Aes256, false},
                      CodecCase{"Aes256Ae2", Method::Deflate, Crypto::Aes256, true},
                      CodecCase{"Aes256Ae2Stored", Method::Stored, Crypto::Aes256, true},
                      CodecCase{"Aes128BZip2", Method::BZip2, Crypto::Aes128, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Many members, so the work is spread over threads; callbacks must still come in order.
// Methods mixed, so decoders that reserve memory from the call's budget run side by side.
TEST(EngineExtract, ManyMembersKeepArchiveOrderInEveryCallback)
{
    ScratchDir dir("many");
    Archive zip;
    std::vector<std::string> names;
    const Method methods[] = {Method::Deflate, Method::LZMA, Method::XZ, Method::Zstd};
    for (int i = 0; i < 300; ++i) {
        names.push_back("d" + std::to_string(i % 7) + "/f" + std::to_string(i));
        // Sizes grow from 100 to 11163 bytes and the method changes with every member, so
        // neighbouring members take different amounts of work and could finish out of order.
        zip.Add(File(names.back(), Text(100 + i * 37, i)).With(methods[i % 4]));
    }
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.options.UseFolderNames = 1;
    ASSERT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    EXPECT_EQ(run.serviceNames, names);
    // The names are taken back out of the printed lines to compare their order with the archive's.
    // The prefix " extracting: " is 13 characters long, hence the substr(13).
    std::vector<std::string> extracted;
    for (const auto& line : run.prints)
        if (line.rfind(" extracting: ", 0) == 0)
            extracted.push_back(line.substr(13));
    EXPECT_EQ(extracted, names);
    // The step of 7 samples the files yet still reaches all four methods, since 7 and 4 share no
    // factor: members 0, 7, 14 and 21 use methods 0, 3, 2 and 1.
    for (int i = 0; i < 300; i += 7)
        EXPECT_EQ(ReadFile(dir / "out" / names[i]), Text(100 + i * 37, i));
    EXPECT_EQ(run.prints.back(), "300 files extracted to " + (dir / "out").string());
    EXPECT_EQ(run.results.MembersDone, 300u);
}

// Small members are located and read from one read over several of them: each is still
// judged on its own bytes. Sizes climb past the read's end now and then, so members lie
// across its edge, some headers are long; one has a broken local header and one damaged
// data among sound ones.
TEST(EngineExtract, SmallMembersReadTogetherAreEachChecked)
{
    ScratchDir dir("together");
    Archive zip;
    std::vector<std::string> names, contents;
    for (int i = 0; i < 400; ++i) {
        names.push_back("d" + std::to_string(i % 3) + "/f" + std::to_string(i));
        // Sizes climb by 53 and fall back at 9000: member 169 has 8957 bytes and member 170 has
        // 10. Member 0 is empty.
        contents.push_back(Text(static_cast<size_t>(i * 53 % 9000), i));
        Member m = File(names.back(), contents.back()).With(i % 2 ? Method::Stored : Method::Deflate);
        // Picks members 7, 57, 107 and so on up to 357, all odd and therefore stored. The two
        // members damaged below are not among them, so their data starts right after the name
        // unless the builder adds fields of its own.
        if (i % 50 == 7) {
            // An unknown extra field of 3000 bytes: the data starts well past where a header
            // is guessed to end.
            const size_t pad = 3000;
            // An extra field is a 2-byte id, a 2-byte little-endian length and then the data. 3000
            // is 0x0BB8, so the length bytes are B8 0B and the field takes 3004 bytes in all.
            m.extraFields = std::string("\xFE\xCA", 2) + static_cast<char>(pad & 0xFF) + static_cast<char>(pad >> 8) +
                            std::string(pad, '\0');
        }
        zip.Add(std::move(m));
    }
    // The damage is done to the finished bytes, so the central directory still lists both members
    // as sound and only reading them can show otherwise.
    std::string bytes = zip.Bytes();
    // A member's local header starts 30 bytes before the first copy of its name (no name
    // holds a later one, and the contents hold no digits).
    const auto localHeader = [&](const std::string& name) {
        const size_t at = bytes.find(name) - 30;
        // Guards the search itself: if the name were found anywhere but in a local header, the
        // damage would land in the wrong place and the test would prove something else.
        EXPECT_EQ(bytes.compare(at, 4, "PK\3\4"), 0) << name;
        return at;
    };
    const size_t brokenHeader = 150, brokenData = 261;  // a deflated member, a stored one
    bytes[localHeader(names[brokenHeader])] = 'X';
    // The fixed part of a local header is 30 bytes and the name follows it. Member 261 holds 4833
    // bytes (261 * 53 - 9000), so offset 2000 stays well inside its data.
    const size_t dataAt = localHeader(names[brokenData]) + 30 + names[brokenData].size();
    bytes[dataAt + 2000] = static_cast<char>(bytes[dataAt + 2000] ^ 0x20);  // past any extra field
    WriteBytes(dir / "t.zip", bytes);

    EngineRun run;
    run.options.UseFolderNames = 1;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineDamaged) << run.AllPrints();
    EXPECT_TRUE(run.Printed(names[brokenHeader] + ": its local header is missing or damaged")) << run.AllPrints();
    EXPECT_TRUE(run.Printed(names[brokenData] + ": CRC error")) << run.AllPrints();
    // Every sound member must match byte for byte, and neither damaged one may leave a file. A
    // mistake in sharing one read would show in the neighbours of the two.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i == brokenHeader || i == brokenData)
            EXPECT_FALSE(fs::exists(dir / "out" / names[i])) << names[i];
        else
            EXPECT_EQ(ReadFile(dir / "out" / names[i]), contents[i]) << names[i];
    }
    // All 400 members except the two damaged ones.
    EXPECT_EQ(run.results.MembersDone, 398u);
}

// Work runs ahead of the callbacks; a later member must still not claim a name an earlier
// one writes as a file.
TEST(EngineExtract, EarlierMemberKeepsItsNameAgainstALaterFolder)
{
    ScratchDir dir("claim");
    Archive zip;
    zip.Add(File("x", "file x"));
    // The fillers put distance between the two members that compete for "x", so the later one may
    // be reached by a worker before the first one's turn is over.
    for (int i = 0; i < 40; ++i)
        zip.Add(File("fill/" + std::to_string(i), Text(3000, i)));
    zip.Add(File("x/y", "below x"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.options.UseFolderNames = 1;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineWriteFailed) << run.AllPrints();
    EXPECT_EQ(ReadFile(dir / "out/x"), "file x");
    EXPECT_TRUE(run.Printed("cannot write x/y"));
    // The file x and the 40 fillers count as done. Only x/y fails, since its folder would have to
    // replace the file x.
    EXPECT_EQ(run.results.MembersDone, 41u);
}

// Four runs over one archive: exact case, folded case, an include list that matches nothing, and
// an exclude list on its own.
TEST(EngineExtract, IncludeListSelectsMembersWithOrWithoutCase)
{
    ScratchDir dir("include");
    Archive zip;
    zip.Add(File("Docs/Read.me", "1"));
    zip.Add(File("docs/other", "2"));
    zip.Add(File("top", "3"));
    zip.WriteTo(dir / "t.zip");

    EngineRun exact;
    exact.options.UseFolderNames = 1;
    exact.options.CaseSensitiveFileNames = 1;
    // The third name differs from the first only in case, so in this mode it matches no member. It
    // must be named in the output and lower the result to a warning, while the two names that
    // match are still extracted.
    exact.include = {"Docs/Read.me", "top", "docs/READ.ME"};
    EXPECT_EQ(exact.Extract(dir / "t.zip", dir / "a"), EngineWarning) << "one name matched nothing";
    EXPECT_EQ(exact.serviceNames, (std::vector<std::string>{"Docs/Read.me", "top"}));
    EXPECT_TRUE(exact.Printed("docs/READ.ME"));
    EXPECT_FALSE(fs::exists(dir / "a/docs/other"));

    EngineRun folded;
    folded.options.UseFolderNames = 1;
    folded.include = {"DOCS/READ.ME"};
    EXPECT_EQ(folded.Extract(dir / "t.zip", dir / "b"), EngineOk) << folded.AllPrints();
    EXPECT_EQ(ReadFile(dir / "b/Docs/Read.me"), "1");

    // A list where nothing matches has a result code of its own, unlike the warning for a list
    // that matches in part.
    EngineRun none;
    none.include = {"absent"};
    EXPECT_EQ(none.Extract(dir / "t.zip", dir / "c"), EngineNoMatch);
    EXPECT_TRUE(none.serviceNames.empty());

    // Without an include list all members are candidates, and the exclude list takes "top" away.
    EngineRun excluded;
    excluded.exclude = {"top"};
    EXPECT_EQ(excluded.Extract(dir / "t.zip", dir / "d"), EngineOk);
    EXPECT_FALSE(fs::exists(dir / "d/top"));
}

TEST(EngineExtract, FolderNamesKeptOrDropped)
{
    ScratchDir dir("folders");
    Archive zip;
    zip.Add(Folder("a/"));
    zip.Add(Folder("a/empty/"));
    zip.Add(File("a/b/c.txt", "c"));
    zip.Add(File("d.txt", "d"));
    zip.WriteTo(dir / "t.zip");

    EngineRun keep;
    keep.options.UseFolderNames = 1;
    // Neither "keep" nor "keep/new" exists beforehand, so the engine has to create the target
    // folder along with its parent.
    ASSERT_EQ(keep.Extract(dir / "t.zip", dir / "keep/new"), EngineOk) << keep.AllPrints();
    EXPECT_EQ(ReadFile(dir / "keep/new/a/b/c.txt"), "c");
    EXPECT_TRUE(fs::is_directory(dir / "keep/new/a/empty"));

    // UseFolderNames is left unset here: a/b/c.txt lands directly in the target as c.txt, and the
    // folder members must not create "a".
    EngineRun flat;
    ASSERT_EQ(flat.Extract(dir / "t.zip", dir / "flat"), EngineOk) << flat.AllPrints();
    EXPECT_EQ(ReadFile(dir / "flat/c.txt"), "c");
    EXPECT_EQ(ReadFile(dir / "flat/d.txt"), "d");
    EXPECT_FALSE(fs::exists(dir / "flat/a"));
}

// The answers are used up in the order of the questions. replaced says for the files a, b and c
// whether the new content is expected on disk afterwards.
struct OverwriteCase {
    const char* label;
    int32_t prompt, overwrite;
    std::vector<int32_t> answers;
    size_t expectedPrompts;
    std::vector<bool> replaced;  // per existing file a, b, c
    int32_t result;
};

class EngineOverwrite : public ::testing::TestWithParam<OverwriteCase> {};

// Three files exist before the extraction and "fresh" does not. It must be written under every
// combination, and without a question, since expectedPrompts counts only those for a, b and c.
TEST_P(EngineOverwrite, ObeysTheAnswersAndOptions)
{
    const OverwriteCase& c = GetParam();
    ScratchDir dir("overwrite");
    Archive zip;
    for (const char* n : {"a", "b", "c"})
        zip.Add(File(n, std::string("new ") + n));
    zip.Add(File("fresh", "fresh"));
    zip.WriteTo(dir / "t.zip");
    fs::create_directories(dir / "out");
    for (const char* n : {"a", "b", "c"})
        WriteBytes(dir / "out" / n, std::string("old ") + n);

    EngineRun run;
    run.options.PromptToOverwrite = c.prompt;
    run.options.OverwriteExisting = c.overwrite;
    run.replaceAnswers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), c.result) << run.AllPrints();
    EXPECT_EQ(run.replacePaths.size(), c.expectedPrompts);
    // The question must carry the full path on disk. Only the first one is checked, and only where
    // the case expects a question at all.
    if (!run.replacePaths.empty()) {
        EXPECT_EQ(run.replacePaths[0], (dir / "out/a").string());
    }
    const char* names[] = {"a", "b", "c"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ReadFile(dir / "out" / names[i]), std::string(c.replaced[i] ? "new " : "old ") + names[i])
            << names[i];
    EXPECT_EQ(ReadFile(dir / "out/fresh"), "fresh");
}

// Keeping a file because the user said so is a success, while keeping it with neither option set
// is a warning. In NoneHoldsForTheRest the first answer replaces a, the second keeps b, and c is
// kept without a question, which makes two prompts.
INSTANTIATE_TEST_SUITE_P(
    Answers, EngineOverwrite,
    ::testing::Values(
        OverwriteCase{"NoYesNo", 1, 0, {OverwriteNo, OverwriteYes, OverwriteNo}, 3, {false, true, false}, EngineOk},
        OverwriteCase{"AllHoldsForTheRest", 1, 0, {OverwriteAll}, 1, {true, true, true}, EngineOk},
        OverwriteCase{"NoneHoldsForTheRest", 1, 0, {OverwriteYes, OverwriteNone}, 2, {true, false, false}, EngineOk},
        OverwriteCase{"UnknownAnswerMeansNo", 1, 0, {55, 101, 0}, 3, {false, false, false}, EngineOk},
        OverwriteCase{"PromptWinsOverOverwriteExisting", 1, 1, {OverwriteNo, OverwriteNo, OverwriteNo}, 3,
                      {false, false, false}, EngineOk},
        OverwriteCase{"OverwriteExisting", 0, 1, {}, 0, {true, true, true}, EngineOk},
        OverwriteCase{"NeitherKeepsAndWarns", 0, 0, {}, 0, {false, false, false}, EngineWarning}),
    [](const auto& info) { return std::string(info.param.label); });

// The result code is left to the cases above. What counts here is that a file kept under the
// default options is named with its full path.
TEST(EngineOverwrite, KeptFileIsReported)
{
    ScratchDir dir("kept");
    Archive zip;
    zip.Add(File("a", "new"));
    zip.WriteTo(dir / "t.zip");
    fs::create_directories(dir / "out");
    WriteBytes(dir / "out/a", "old");
    EngineRun run;
    run.Extract(dir / "t.zip", dir / "out");
    EXPECT_TRUE(run.Printed("kept the existing file " + (dir / "out/a").string()));
}

// expectedPrompts may be smaller than the number of answers. The surplus shows that the engine
// stopped asking although another answer was ready.
struct PasswordCase {
    const char* label;
    std::vector<PasswordAnswer> answers;
    size_t expectedPrompts;
    bool extracted;
    int32_t result;
};

// Sets only the text of each answer, so these answers are never a cancellation. A cancelled
// question is written out as PasswordAnswer{"", true} and must end the asking, while an empty text
// counts as a wrong password.
std::vector<PasswordAnswer> Answers(std::initializer_list<const char*> texts)
{
    std::vector<PasswordAnswer> answers;
    for (const char* t : texts)
        answers.push_back({t});
    return answers;
}

class EnginePasswords : public ::testing::TestWithParam<PasswordCase> {};

// Each case runs for ZipCrypto and AES alike, because the two find a wrong password by different
// checks yet must look the same to the caller.
TEST_P(EnginePasswords, AsksUntilRightAtMostThreeTimes)
{
    const PasswordCase& c = GetParam();
    for (Crypto crypto : {Crypto::ZipCrypto, Crypto::Aes256}) {
        ScratchDir dir("password");
        Archive zip;
        zip.Add(File("s.txt", Text(5000, 3)).Encrypt(crypto, "right one"));
        zip.WriteTo(dir / "t.zip");
        EngineRun run;
        run.passwordAnswers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), c.result) << run.AllPrints();
        EXPECT_EQ(run.passwordNames.size(), c.expectedPrompts);
        EXPECT_EQ(fs::exists(dir / "out/s.txt"), c.extracted);
        if (c.extracted) {
            EXPECT_EQ(ReadFile(dir / "out/s.txt"), Text(5000, 3));
        }
        for (const auto& a : c.answers) {
            // Searching for an empty text would succeed at position 0 in any output, so empty
            // answers have to be left out of this check.
            if (!a.text.empty()) {
                EXPECT_EQ(run.AllPrints().find(a.text), std::string::npos) << "a password was printed";
            }
        }
        // Nothing but the extracted file is left behind.
        EXPECT_EQ(Snapshot(dir / "out").size(), c.extracted ? 1u : 0u);
    }
}

// In ThreeTimesWrong the fourth answer would be right. Three prompts and no file prove that the
// limit ends the asking and not a lack of answers.
INSTANTIATE_TEST_SUITE_P(
    Answers, EnginePasswords,
    ::testing::Values(PasswordCase{"Right", Answers({"right one"}), 1, true, EngineOk},
                      PasswordCase{"WrongThenRight", Answers({"Gu3ss-1", "right one"}), 2, true, EngineOk},
                      PasswordCase{"Cancelled", {PasswordAnswer{"", true}}, 1, false, EnginePassword},
                      PasswordCase{"EmptyThenRight", Answers({"", "right one"}), 2, true, EngineOk},
                      PasswordCase{"ThreeTimesWrong", Answers({"Gu3ss-1", "Gu3ss-2", "Gu3ss-3", "right one"}), 3, false,
                                   EnginePassword}),
    [](const auto& info) { return std::string(info.param.label); });

// "chance-64565" has the same 2-byte check value as "right one" under this salt (found once
// by searching; CryptoTest checks that it still holds). The engine must find it wrong by the
// authentication code and ask again, whatever the form of the member.
TEST(EnginePasswords, ACheckValueMatchedByChanceIsAskedAgain)
{
    for (auto [method, ae2] : {std::pair{Method::Deflate, false}, std::pair{Method::Deflate, true},
                               std::pair{Method::Stored, true}}) {
        // A test run must find the chance match as well, although it writes no file.
        for (bool testOnly : {false, true}) {
            ScratchDir dir("chance");
            Member m = File("s.txt", Text(5000, 8)).With(method).Encrypt(Crypto::Aes256, "right one");
            // The salt goes into the key derivation, so the two passwords share a check value only
            // under this one. Its 16 characters are the salt size of AES-256.
            m.aesSalt = "Corvex-fixed-slt";
            m.ae2 = ae2;
            Archive zip;
            zip.Add(m);
            zip.WriteTo(dir / "t.zip");
            EngineRun run;
            auto answers = Answers({"chance-64565", "right one"});
            run.passwordAnswers.assign(answers.begin(), answers.end());
            const int32_t result = testOnly ? run.Test(dir / "t.zip") : run.Extract(dir / "t.zip", dir / "out");
            EXPECT_EQ(result, EngineOk) << run.AllPrints();
            // Exactly two questions: the first answer passes the check value but fails later, and
            // the second is right.
            EXPECT_EQ(run.passwordNames.size(), 2u) << run.AllPrints();
            if (!testOnly) {
                EXPECT_EQ(ReadFile(dir / "out/s.txt"), Text(5000, 8));
                // A single entry shows that the attempt with the wrong password left no partial
                // file beside the good one.
                EXPECT_EQ(Snapshot(dir / "out").size(), 1u);
            }
        }
    }
}

// With a data descriptor the ZipCrypto check byte is the DOS time's high byte, not the
// CRC's: the right password must open the member, a wrong one must be asked again.
TEST(EnginePasswords, ZipCryptoWithDataDescriptorChecksTheTimeByte)
{
    for (Method method : {Method::Stored, Method::Deflate}) {
        ScratchDir dir("descriptor");
        Member m = File("d.txt", Text(3000, 12)).With(method).Encrypt(Crypto::ZipCrypto, "right one");
        m.dataDescriptor = true;
        // DOS time packs the hour into the top five bits, then six bits of minutes and five of
        // half seconds. 17:45:10 gives 34816 + 1440 + 5 = 0x8DA5, so the check byte is 0x8D.
        m.time = DosTime{2021, 3, 4, 17, 45, 10};  // a time byte unlike the CRC's
        Archive zip;
        zip.Add(m);
        zip.WriteTo(dir / "t.zip");
        EngineRun run;
        auto answers = Answers({"Gu3ss-1", "right one"});
        run.passwordAnswers.assign(answers.begin(), answers.end());
        EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
        // Two questions show both halves: the wrong password was refused and the right one was
        // not.
        EXPECT_EQ(run.passwordNames.size(), 2u);
        EXPECT_EQ(ReadFile(dir / "out/d.txt"), Text(3000, 12));
    }
}

// Data that authenticates but does not decode, or fails an AE-1 member's CRC, was damaged
// before it was encrypted: the password was right, so it is not asked for again.
TEST(EnginePasswords, AuthenticDataThatFailsIsDamagedNotAWrongPassword)
{
    const std::string content = Text(4000, 13);
    struct Case {
        const char* label;
        // Holds the bytes to store as they are, followed by the size and the CRC that the member
        // claims for its content.
        Precompressed data;
    } cases[] = {
        {"DoesNotDecode", {std::string(600, '\xff'), content.size(), Crc32(content)}},
        {"WrongCrc", {content, content.size(), Crc32(content) ^ 1}},
    };
    for (const Case& c : cases) {
        ScratchDir dir("authentic");
        // Compares the bytes to choose the method: the row that holds the content itself is
        // stored, the other one is labelled as deflate.
        Member m = File("a.txt", "").With(c.data.bytes == content ? Method::Stored : Method::Deflate);
        m.precompressed = c.data;
        // Encryption is applied over the prepared bytes, so the authentication code matches them
        // and only the later steps can fail.
        m.Encrypt(Crypto::Aes256, "pw");
        m.aesSalt = "0123456789abcdef";
        Archive zip;
        zip.Add(m);
        zip.WriteTo(dir / "t.zip");
        EngineRun run;
        // Three answers are ready, so an engine that wrongly asked again would show up in the
        // count below.
        run.passwordAnswers.assign(3, {"pw"});
        EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineDamaged) << c.label << "\n" << run.AllPrints();
        EXPECT_EQ(run.passwordNames.size(), 1u) << c.label;
        EXPECT_TRUE(Snapshot(dir / "out").empty()) << c.label;
    }
}

// The first password opens "two" without a question although the cipher differs. "three" needs a
// new one, and "four" shows that the first password is still tried after the second was learned.
TEST(EnginePasswords, APasswordThatWorkedIsTriedFirst)
{
    ScratchDir dir("reuse");
    Archive zip;
    zip.Add(File("one", "1").Encrypt(Crypto::Aes128, "first"));
    zip.Add(File("two", "2").Encrypt(Crypto::ZipCrypto, "first"));
    zip.Add(File("three", "3").Encrypt(Crypto::Aes256, "second"));
    zip.Add(File("four", "4").Encrypt(Crypto::Aes256, "first"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    auto answers = Answers({"first", "second"});
    run.passwordAnswers.assign(answers.begin(), answers.end());
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    // Only members that no known password opened lead to a question, so "two" and "four" must not
    // appear.
    EXPECT_EQ(run.passwordNames, (std::vector<std::string>{"one", "three"}));
    for (const char* n : {"one", "two", "three", "four"})
        EXPECT_TRUE(fs::exists(dir / "out" / n)) << n;
}

// Workers run ahead of the member whose turn it is; a stop takes back all they did beyond it,
// also files they named in folders of their own making.
TEST(EngineService, StopsTheWholeRequestAndLeavesNothingHalfDone)
{
    struct Case {
        const char* label;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        std::string (*name)(int i);
        size_t entriesPerMember;  // in the snapshot: the file, and its folder
    };
    const Case cases[] = {
        {"in the extract folder", [](int i) { return "f" + std::to_string(i); }, 1},
        {"each in a folder of its own", [](int i) { return "d" + std::to_string(i) + "/f"; }, 2},
    };
    for (const Case& c : cases) {
        ScratchDir dir("stop");
        Archive zip;
        // 200 members of 20000 bytes leave plenty of work beyond the stop at member 10, so files
        // written ahead of their turn have to be taken back.
        for (int i = 0; i < 200; ++i)
            zip.Add(File(c.name(i), Text(20000, i)));
        zip.WriteTo(dir / "t.zip");
        EngineRun run;
        run.options.UseFolderNames = 1;
        run.stopAtMember = c.name(10);
        EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineStopped) << c.label;
        // Members 0 to 10 are announced. The callback for member 10 is the one that asks for the
        // stop, and none may follow it.
        EXPECT_EQ(run.serviceNames.size(), 11u) << c.label;
        auto tree = Snapshot(dir / "out");
        // The stopping member itself leaves nothing either: 10 entries when the files lie directly
        // in the folder, 20 when each has a folder of its own, so an empty folder left behind
        // would be noticed.
        EXPECT_EQ(tree.size(), 10u * c.entriesPerMember) << c.label << ": only the members before the stop, and no leftovers";
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(ReadFile(dir / "out" / c.name(i)), Text(20000, i)) << c.label;
    }
}

// Members that share a name, or where one's name is a folder on the other's way, come out as
// they would one at a time in archive order, however far ahead the workers are.
TEST(EngineOrder, NamesThatMeetComeOutInArchiveOrder)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "replacing" : "keeping");
        ScratchDir dir("order");
        Archive zip;
        constexpr int kGroups = 20;
        // A hundred members ahead of the groups keep the workers busy, so the clashing pairs can
        // be handled while earlier members are still open.
        for (int i = 0; i < 100; ++i)
            zip.Add(File("fill" + std::to_string(i) + "/m", Text(16384, i)));
        for (int i = 0; i < kGroups; ++i) {
            const std::string n = std::to_string(i);
            zip.Add(File("dup" + n + "/x", Text(8192, 1)));  // the same name twice
            zip.Add(File("dup" + n + "/x", Text(8192, 2)));
            zip.Add(File("ff" + n + "/y", Text(8192, 3)));  // a file, then a member below it
            zip.Add(File("ff" + n + "/y/z", Text(8192, 4)));
            zip.Add(File("fo" + n + "/y/z", Text(8192, 5)));  // a member below, then a file there
            zip.Add(File("fo" + n + "/y", Text(8192, 6)));
        }
        zip.WriteTo(dir / "t.zip");
        EngineRun run;
        run.options.UseFolderNames = 1;
        run.options.OverwriteExisting = overwrite ? 1 : 0;
        run.Extract(dir / "t.zip", dir / "out");
        // Each group has six members. Its first duplicate, the file ff/y and the file fo/y/z
        // always succeed, which gives 100 + 3 * 20 = 160. When replacing, the second duplicate
        // succeeds too, giving 180. Done, skipped and failed together make 220 in both modes.
        EXPECT_EQ(run.results.MembersDone, 100u + (overwrite ? 4 : 3) * kGroups) << run.AllPrints();
        EXPECT_EQ(run.results.MembersSkipped, overwrite ? 0u : 1u * kGroups);
        // Two members per group fail in either mode: ff/y/z needs a folder where a file stands,
        // and fo/y needs a file where a folder stands. Permission to overwrite does not turn one
        // into the other.
        EXPECT_EQ(run.results.MembersFailed, 2u * kGroups);
        for (int i = 0; i < kGroups; ++i) {
            const std::string n = std::to_string(i);
            // When replacing, the later duplicate wins, and otherwise the first one stays, just as
            // if the members were written one by one.
            EXPECT_EQ(ReadFile(dir / "out" / ("dup" + n + "/x")), Text(8192, overwrite ? 2 : 1)) << n;
            EXPECT_EQ(ReadFile(dir / "out" / ("ff" + n + "/y")), Text(8192, 3)) << n;
            EXPECT_EQ(ReadFile(dir / "out" / ("fo" + n + "/y/z")), Text(8192, 5)) << n;
        }
    }
}

TEST(EngineOptions, ExtractOnlyNewerReplacesOnlyOlderFiles)
{
    ScratchDir dir("newer");
    Archive zip;
    zip.Add(File("old-on-disk", "archive").At({2020, 1, 1, 0, 0, 0}));
    zip.Add(File("new-on-disk", "archive").At({2020, 1, 1, 0, 0, 0}));
    zip.Add(File("absent", "archive"));
    zip.WriteTo(dir / "t.zip");
    fs::create_directories(dir / "out");
    WriteBytes(dir / "out/old-on-disk", "disk");
    WriteBytes(dir / "out/new-on-disk", "disk");
    // Writing a file sets its time to now, so this must come after WriteBytes. The other file
    // keeps its present time and is therefore newer than the archive's 2020 copy.
    fs::last_write_time(dir / "out/old-on-disk", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10));
    EngineRun run;
    run.options.ExtractOnlyNewer = 1;
    // Replacing is allowed throughout, so the file that stays does so because of its age alone.
    run.options.OverwriteExisting = 1;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    EXPECT_EQ(ReadFile(dir / "out/old-on-disk"), "archive");
    EXPECT_EQ(ReadFile(dir / "out/new-on-disk"), "disk");
    EXPECT_EQ(ReadFile(dir / "out/absent"), "archive");
}

TEST(EngineOptions, SpaceToUnderScoreAndCrLf)
{
    ScratchDir dir("options");
    Archive zip;
    zip.Add(File("my dir/a file.txt", "x"));
    // Mixes all the line endings: a lone \n, a \r\n that must not be doubled, a lone \r, and two
    // \n in a row that must become two full line ends.
    Member text = File("text.txt", "one\ntwo\r\nthree\rfour\n\n");
    text.textFlag = true;
    zip.Add(text);
    zip.Add(File("binary.bin", "a\nb"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.options.UseFolderNames = 1;
    run.options.SpaceToUnderScore = 1;
    run.options.ConvertCRToCRLF = 1;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    // Spaces are replaced in the folder's name as well as in the file's.
    EXPECT_EQ(ReadFile(dir / "out/my_dir/a_file.txt"), "x");
    EXPECT_EQ(ReadFile(dir / "out/text.txt"), "one\r\ntwo\r\nthree\r\nfour\r\n\r\n");
    EXPECT_EQ(ReadFile(dir / "out/binary.bin"), "a\nb") << "only members marked as text change";
}

TEST(EngineOptions, TestZipWritesNothingAndFindsDamage)
{
    ScratchDir dir("test");
    Archive zip;
    zip.Add(File("good", Text(3000, 1)));
    Member bad = File("bad", Text(3000, 2));
    // Both headers get the same false CRC, so they agree with each other and only the check
    // against the data can find the damage.
    bad.central.crc = bad.local.crc = 0x12345678;
    zip.Add(bad);
    zip.WriteTo(dir / "t.zip");
    fs::create_directories(dir / "cwd");
    // Taken after the archive and the folder are in place and over the whole scratch folder, so a
    // file written anywhere in it would break the comparison at the end.
    auto before = Snapshot(dir.Path());
    EngineRun run;
    EXPECT_EQ(run.Test(dir / "t.zip"), EngineDamaged);
    EXPECT_TRUE(run.Printed("good"));
    EXPECT_TRUE(run.Printed("CRC"));
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// info stands for the line about an extracted file, problems for the line about a member that
// could not be handled. Level 0 shows both, level 1 only problems and level 2 neither.
struct LevelCase {
    int32_t level;
    bool info, problems;
};

class EngineMessageLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(EngineMessageLevel, FiltersTheLines)
{
    ScratchDir dir("level");
    Archive zip;
    zip.Add(File("a", "1"));
    zip.Add(File("b", "2").Claim({.method = 77}));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.options.MessageLevel = GetParam().level;
    // The result must not depend on the level: a caller that silences all lines still learns of
    // the skipped member.
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineWarning);
    EXPECT_EQ(run.Printed("extracting: a"), GetParam().info);
    EXPECT_EQ(run.Printed("(77)"), GetParam().problems) << "the unknown method is named";
    // Every callback delivers one line, without a line break in it and never empty.
    for (const auto& line : run.prints) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EngineMessageLevel,
                         ::testing::Values(LevelCase{0, true, true}, LevelCase{1, false, true},
                                           LevelCase{2, false, false}));

TEST(EngineExtract, RestoresTimeAndPermissionsWithoutSpecialBits)
{
    ScratchDir dir("meta");
    Archive zip;
    // 0104755 is a regular file with the set-user-ID bit (04000) and permissions 0755.
    zip.Add(File("script", "#!/bin/sh\n").Mode(0104755).At({2011, 7, 8, 9, 10, 12}));
    zip.Add(File("private", "p").Mode(0100600));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    ASSERT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    struct stat st {};
    ASSERT_EQ(stat((dir / "out/script").c_str(), &st), 0);
    // The mask 07777 keeps the special bits in view, so equality with 0755 proves that set-user-ID
    // was dropped. A mask of 0777 would hide it.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    struct tm tm {};
    // DOS times carry no time zone and are taken as local time, hence localtime_r rather than
    // gmtime_r.
    localtime_r(&st.st_mtime, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2011);
    EXPECT_EQ(tm.tm_mon + 1, 7);
    EXPECT_EQ(tm.tm_mday, 8);
    EXPECT_EQ(tm.tm_hour, 9);
    EXPECT_EQ(tm.tm_min, 10);
    ASSERT_EQ(stat((dir / "out/private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(EngineExtract, FolderMembersGetTheirModeAndTimeAfterTheirFiles)
{
    ScratchDir dir("foldermeta");
    Archive zip;
    // 042750 is a folder with the set-group-ID bit (02000) and permissions 0750. The folder comes
    // before its file in the archive.
    zip.Add(Folder("d/").Mode(042750).At({2005, 5, 6, 7, 8, 0}));
    zip.Add(File("d/inside", "i"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.options.UseFolderNames = 1;
    ASSERT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    struct stat st {};
    ASSERT_EQ(stat((dir / "out/d").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    struct tm tm {};
    localtime_r(&st.st_mtime, &tm);
    // Creating a file in a folder updates the folder's time. The year 2005 can therefore survive
    // only if the time is set after "inside" was written.
    EXPECT_EQ(tm.tm_year + 1900, 2005);
    EXPECT_EQ(tm.tm_hour, 7);
    EXPECT_EQ(ReadFile(dir / "out/d/inside"), "i");
}

TEST(EngineExtract, UnsupportedMethodIsNamedAndSkipped)
{
    ScratchDir dir("unsupported");
    Archive zip;
    zip.Add(File("wavpack", "data").Claim({.method = 97}));
    zip.Add(File("ok", "fine"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    // A method the engine cannot decode costs a warning and that one member. The next member is
    // still extracted.
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineWarning);
    EXPECT_TRUE(run.Printed("WavPack")) << run.AllPrints();
    EXPECT_FALSE(fs::exists(dir / "out/wavpack"));
    EXPECT_EQ(ReadFile(dir / "out/ok"), "fine");
}

TEST(EngineExtract, LinkInsideTheFolderIsCreated)
{
    ScratchDir dir("goodlink");
    Archive zip;
    // When this link is reached, libx.so.1 is neither on disk nor seen in the archive yet, so a
    // target that is missing at that point must not lead to a refusal.
    zip.Add(Symlink("libx.so", "libx.so.1"));  // a chain in the order archivers store it
    zip.Add(File("d/target.txt", "t"));
    zip.Add(Symlink("d/link", "target.txt"));
    zip.Add(Symlink("libx.so.1", "d/target.txt"));
    // The target climbs out of "e" but stays inside the extract folder, which is allowed.
    zip.Add(Symlink("e/up", "../d/target.txt"));
    zip.Add(Symlink("e/chain", "up"));
    zip.Add(Symlink("via", "d/link"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.options.UseFolderNames = 1;
    ASSERT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    // The link text must be kept exactly as stored. The reads further down then follow the links:
    // via leads to d/link, whose "target.txt" counts from the folder d.
    EXPECT_EQ(fs::read_symlink(dir / "out/d/link"), "target.txt");
    EXPECT_EQ(fs::read_symlink(dir / "out/e/up"), "../d/target.txt");
    EXPECT_EQ(ReadFile(dir / "out/e/chain"), "t");
    EXPECT_EQ(ReadFile(dir / "out/via"), "t");
    EXPECT_EQ(ReadFile(dir / "out/libx.so"), "t");
}

// Links beyond what a call keeps in memory go to a file of its own: those made from there
// are still followed by the links after them, in archive order.
TEST(EngineExtract, ManyLongLinksAreMadeAndFollowed)
{
    ScratchDir dir("manylinks");
    Archive zip;
    zip.Add(File("d/target.txt", "t"));
    zip.Add(Symlink("d/link", "target.txt"));
    zip.Add(Symlink("e/up", "../d"));
    std::string longTarget = "nowhere";
    // Starts with 7 characters and adds 101 per round until 4000 is reached: 40 rounds give 4047.
    // Times 2500 links, that is about 10 MB. The parts stay at 100 characters because file systems
    // commonly limit a single name to 255.
    while (longTarget.size() < 4000)
        longTarget += "/" + std::string(100, 'x');
    constexpr int kFillers = 2500;  // 10 MB of targets
    for (int i = 0; i < kFillers; ++i)
        zip.Add(Symlink("fill/l" + std::to_string(i), longTarget));
    // These two come after all the fillers but lead through links made before them. "around" even
    // passes through e/up, a link to a folder, on its way to the file.
    zip.Add(Symlink("via", "d/link"));
    zip.Add(Symlink("around", "e/up/target.txt"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.options.UseFolderNames = 1;
    // Drops the line per extracted member, which would otherwise appear for every filler.
    run.options.MessageLevel = 1;
    ASSERT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    // The five besides the fillers are the target file, d/link, e/up, via and around.
    EXPECT_EQ(run.results.MembersDone, kFillers + 5u);
    EXPECT_EQ(ReadFile(dir / "out/via"), "t");
    EXPECT_EQ(ReadFile(dir / "out/around"), "t");
    // The first and the last filler stand for the rest. Both must keep the full target, although
    // it leads nowhere.
    EXPECT_EQ(fs::read_symlink(dir / "out/fill/l0"), longTarget);
    EXPECT_EQ(fs::read_symlink(dir / ("out/fill/l" + std::to_string(kFillers - 1))), longTarget);
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        EXPECT_EQ(entry.path().filename().string().find(".crvxzip"), std::string::npos) << "left behind";
}

}  // namespace

namespace {

class EngineTamperedAes : public ::testing::TestWithParam<CodecCase> {};

// A flipped byte inside encrypted data fails authentication. That cannot be told from a
// wrong password whose check value matched by chance, so the password is asked again (up
// to the limit) and nothing is written.
TEST_P(EngineTamperedAes, IsRefusedAndLeavesNothing)
{
    const CodecCase& c = GetParam();
    ScratchDir dir("tampered");
    Archive zip;
    Member m = File("t.txt", Text(4000, 9)).With(c.method).Encrypt(c.crypto, "pw");
    m.ae2 = c.ae2;
    zip.Add(m);
    std::string bytes = zip.Bytes();
    bytes[120] = static_cast<char>(bytes[120] ^ 0x10);  // past header, salt and verifier
    WriteBytes(dir / "t.zip", bytes);
    EngineRun run;
    // The right password is given every time, so a refusal can only come from the altered byte.
    run.passwordAnswers.assign(3, {"pw"});
    // The result is the password code and not the one for damage, in contrast to data that
    // authenticates but fails afterwards.
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EnginePassword) << run.AllPrints();
    EXPECT_EQ(run.passwordNames.size(), 3u) << run.AllPrints();
    EXPECT_TRUE(Snapshot(dir / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, EngineTamperedAes,
                         ::testing::Values(CodecCase{"Ae1Deflate", Method::Deflate, Crypto::Aes256, false},
                                           CodecCase{"Ae2Deflate", Method::Deflate, Crypto::Aes256, true},
                                           CodecCase{"Ae2Stored", Method::Stored, Crypto::Aes128, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

struct LargeEncryptedCase {
    const char* label;
    Method method;
    Crypto crypto;
    bool ae2;
    // Bytes before compression. Even the deflated case stays large once encrypted: seven letters
    // need about 2.8 bits each, so 18 MiB shrinks to a little over 6 MiB at best.
    size_t size;
};

class EngineLargeEncrypted : public ::testing::TestWithParam<LargeEncryptedCase> {};

// Large encrypted members are read, decrypted and authenticated beside decoding. Whole
// members must come out exactly; a flipped byte deep inside must fail them (as a wrong
// password: asked again) and leave nothing.
TEST_P(EngineLargeEncrypted, AreWholeAndAFlippedByteFailsThem)
{
    const LargeEncryptedCase& c = GetParam();
    ScratchDir dir("largeenc");
    const std::string data = Text(c.size, 11);
    Member m = File("big.txt", data).With(c.method).Encrypt(c.crypto, "pw");
    m.ae2 = c.ae2;
    Archive zip;
    zip.Add(m);
    std::string bytes = zip.Bytes();
    WriteBytes(dir / "t.zip", bytes);
    EngineRun run;
    run.passwordAnswers.push_back({"pw"});
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text, as
    // EXPECT_EQ would.
    EXPECT_TRUE(ReadFile(dir / "out/big.txt") == data);

    // For the 6 MiB cases this lies about 4.5 MiB in, so much of the member has already been
    // decrypted before the altered byte is reached.
    bytes[bytes.size() * 3 / 4] ^= 0x04;  // inside the data, well past the first chunks
    WriteBytes(dir / "bad.zip", bytes);
    EngineRun bad;
    bad.passwordAnswers.assign(3, {"pw"});
    // ZipCrypto has no authentication code, so there the failure shows in the CRC. It is still
    // treated as a password problem, because a wrong password can pass the one-byte check by
    // chance.
    EXPECT_EQ(bad.Extract(dir / "bad.zip", dir / "badout"), EnginePassword) << bad.AllPrints();
    EXPECT_EQ(bad.passwordNames.size(), 3u);
    EXPECT_TRUE(Snapshot(dir / "badout").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EngineLargeEncrypted,
    ::testing::Values(LargeEncryptedCase{"ZipCryptoStored", Method::Stored, Crypto::ZipCrypto, false, 6u << 20},
                      LargeEncryptedCase{"Aes256Ae1Stored", Method::Stored, Crypto::Aes256, false, 6u << 20},
                      LargeEncryptedCase{"Aes128Ae2Deflate", Method::Deflate, Crypto::Aes128, true, 18u << 20}),
    [](const auto& info) { return std::string(info.param.label); });

// Large members are checksummed and written beside decoding; the result must be the same.
TEST(EngineExtract, LargeMemberIsWholeAndABadOneLeavesNothing)
{
    ScratchDir dir("large");
    const std::string data = Text(17u << 20, 5);
    Archive zip;
    zip.Add(File("large.txt", data));
    Member bad = File("bad.txt", data).With(Method::Stored);
    // The CRC is wrong by one bit in both headers while the data is intact, so the failure is
    // known only after all 17 MiB have been read.
    bad.central.crc = bad.local.crc = Crc32(data) ^ 1;
    zip.Add(bad);
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineDamaged) << run.AllPrints();
    EXPECT_TRUE(ReadFile(dir / "out/large.txt") == data);
    EXPECT_EQ(Snapshot(dir / "out").size(), 1u) << "nothing of the damaged member is left";
}

}  // namespace

namespace {

// Offsets and sizes from ZIP64 fields, shifted by data in front of the archive, must reach
// the decryption right.
TEST(EngineExtract, EncryptedMembersOfZip64ArchiveWithPrefix)
{
    ScratchDir dir("zip64enc");
    Archive zip;
    zip.zip64 = true;
    // 17 bytes of shell script in front, so every stored offset is off by 17 unless the engine
    // corrects for it.
    zip.prefix = "#!/bin/sh\nexit 0\n";
    zip.Add(File("plain", "p"));
    zip.Add(File("aes", Text(3000, 4)).Encrypt(Crypto::Aes192, "pw"));
    zip.Add(File("zc", Text(3000, 6)).Encrypt(Crypto::ZipCrypto, "pw"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    // One answer has to serve both encrypted members. With a wrong offset the salt or the header
    // would be read from the wrong place and the right password would be refused.
    run.passwordAnswers.push_back({"pw"});
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    EXPECT_EQ(ReadFile(dir / "out/aes"), Text(3000, 4));
    EXPECT_EQ(ReadFile(dir / "out/zc"), Text(3000, 6));
}

}  // namespace

namespace {

// Large plain deflated members are decoded in one piece into the file; the same checks hold.
TEST(EngineExtract, LargeDeflatedMemberDecodedWholeIsCheckedToo)
{
    ScratchDir dir("whole");
    const uint64_t size = 40ull << 20;
    Archive zip;
    zip.Add(ZerosBomb("zeros", size));
    Member bad = ZerosBomb("bad", size);
    // The headers agree on a false CRC, so the member must be rejected by the checksum of its
    // decoded data.
    bad.central.crc = bad.local.crc = 0x1234;
    zip.Add(bad);
    Member longer = ZerosBomb("longer", size);
    // The data decodes to 41943040 bytes but both headers claim one less. The extra byte must be
    // reported and not silently cut off.
    longer.central.uncompressedSize = longer.local.uncompressedSize = size - 1;
    zip.Add(longer);
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineDamaged) << run.AllPrints();
    EXPECT_EQ(fs::file_size(dir / "out/zeros"), size);
    // Checks the content as well as the size: no byte other than zero may occur in the whole file.
    EXPECT_EQ(ReadFile(dir / "out/zeros").find_first_not_of('\0'), std::string::npos);
    EXPECT_TRUE(run.Printed("CRC"));
    EXPECT_TRUE(run.Printed("longer than"));
    // Only "zeros" may remain. Both rejected members had up to 40 MiB decoded before they failed,
    // and nothing of that may be left.
    EXPECT_EQ(Snapshot(dir / "out").size(), 1u);
}

}  // namespace
