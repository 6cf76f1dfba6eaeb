// Names stored without the UTF-8 flag: the encoding detected over all of them, the caller's
// choice overriding it, flagged names untouched, extraction under the names as read.
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/Recode.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

struct EncodingCase {
    const char* label;
    const char* writtenIn;  // what the test encodes the names with
    const char* detected;   // what the engine reports using
    std::vector<std::string> names;
    std::string comment;
};

std::vector<EncodingCase> Cases()
{
    return {
        {"Shift-JIS", "CP932", "CP932",
         {"資料/報告書.txt", "写真/夏休みの思い出.jpg", "会議の議事録.docx", "新しいフォルダ/説明書.pdf",
          "資料/見積書_最終版.xlsx", "表計算/売上一覧.csv"},
         "社内資料です"},
        {"GBK", "GBK", "GB18030",
         {"文档/年度报告.txt", "照片/暑假旅行.jpg", "会议记录.docx", "新建文件夹/说明书.pdf", "文档/预算表_最终.xlsx",
          "数据/销售统计.csv"},
         "内部资料"},
        {"CP866", "CP866", "CP866",
         {"Документы/годовой отчёт.txt", "Фотографии/летний отпуск.jpg", "протокол совещания.docx",
          "Новая папка/инструкция.pdf", "Документы/смета расходов.xlsx", "Данные/продажи за год.csv"},
         "Служебные материалы"},
        {"CP437", "CP437", "CP437",
         {"Müller/Größenübersicht.txt", "Café/Menü für März.doc", "Bücher/Prüfungsfragen.pdf",
          "Straße/Äpfel und Birnen.jpg", "Präsentation/Überblick.pptx", "Señor/Niño año.txt"},
         "Grüße aus Köln"},
    };
}

// Each name unflagged in the case's encoding, and one flagged UTF-8 name that must stay.
const std::string kFlagged = "ünïcode/名前.txt";

Archive Build(const EncodingCase& c)
{
    Archive zip;
    for (const std::string& name : c.names)
        zip.Add(File(Recode(name, "UTF-8", c.writtenIn), "x").Utf8(false));
    zip.Add(File(kFlagged, "y").Utf8(true));
    zip.comment = Recode(c.comment, "UTF-8", c.writtenIn);
    return zip;
}

std::vector<std::string> Paths(const EngineRun& run)
{
    std::vector<std::string> paths;
    for (const Entry& e : run.entries)
        paths.push_back(e.path);
    return paths;
}

TEST(EngineNameEncoding, DetectsTheEncodingOfUnflaggedNames)
{
    for (const EncodingCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        ScratchDir dir("detect");
        Build(c).WriteTo(dir / "t.zip");
        std::vector<std::string> expected = c.names;
        expected.push_back(kFlagged);

        EngineRun run;
        run.extended = true;
        ASSERT_EQ(run.List(dir / "t.zip"), EngineOk) << run.AllPrints();
        EXPECT_EQ(Paths(run), expected);
        ASSERT_EQ(run.archives.size(), 1u);
        EXPECT_EQ(run.archives[0].nameEncoding, c.detected);
        EXPECT_EQ(run.archives[0].comment, c.comment);

        // The plain entry point detects the same.
        EngineRun plain;
        ASSERT_EQ(plain.List(dir / "t.zip"), EngineOk);
        EXPECT_EQ(Paths(plain), expected);
    }
}

TEST(EngineNameEncoding, AChosenEncodingOverridesTheDetection)
{
    const std::vector<EncodingCase> cases = Cases();
    const struct {
        size_t archive;
        const char* chosen;
        const char* reported;
    } choices[] = {
        {0, "CP437", "CP437"},  // Shift-JIS names read as CP437
        {2, "koi8-r", "KOI8-R"},
        {1, "GBK", "GBK"},      // the same text as detected, under the chosen name
        {3, "CP850", "CP850"},
    };
    for (const auto& choice : choices) {
        const EncodingCase& c = cases[choice.archive];
        SCOPED_TRACE(std::string(c.label) + " read as " + choice.chosen);
        ScratchDir dir("chosen");
        Build(c).WriteTo(dir / "t.zip");
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(Recode(Recode(name, "UTF-8", c.writtenIn), choice.reported, "UTF-8"));
        expected.push_back(kFlagged);

        EngineRun run;
        run.extended = true;
        run.nameEncoding = choice.chosen;
        ASSERT_EQ(run.List(dir / "t.zip"), EngineOk) << run.AllPrints();
        EXPECT_EQ(Paths(run), expected);
        ASSERT_EQ(run.archives.size(), 1u);
        EXPECT_EQ(run.archives[0].nameEncoding, choice.reported);
    }
}

// Names that break the usual path: one holding a line break (read name by name), one with
// a byte Shift-JIS does not define (the detection was a guess: CP437 for all of them).
TEST(EngineNameEncoding, OddNamesAmongDetectedOnes)
{
    const EncodingCase c = Cases()[0];
    const struct {
        const char* label;
        std::string odd;       // the raw bytes of one more unflagged name
        const char* encoding;  // what the engine then reads them all in
    } cases[] = {
        {"a line break inside a name", Recode("改行\nあり.txt", "UTF-8", "CP932"), "CP932"},
        {"a byte Shift-JIS lacks", Recode("資料", "UTF-8", "CP932") + "\xFF.txt", "CP437"},
    };
    for (const auto& oddCase : cases) {
        SCOPED_TRACE(oddCase.label);
        ScratchDir dir("odd");
        Archive zip = Build(c);
        zip.Add(File(oddCase.odd, "z").Utf8(false));
        zip.WriteTo(dir / "t.zip");
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(Recode(Recode(name, "UTF-8", c.writtenIn), oddCase.encoding, "UTF-8"));
        expected.push_back(kFlagged);
        expected.push_back(std::string(oddCase.encoding) == "CP437" ? Recode(oddCase.odd, "CP437", "UTF-8")
                                                                    : Recode(oddCase.odd, "CP932", "UTF-8"));

        EngineRun run;
        run.extended = true;
        ASSERT_EQ(run.List(dir / "t.zip"), EngineOk) << run.AllPrints();
        EXPECT_EQ(Paths(run), expected);
        ASSERT_EQ(run.archives.size(), 1u);
        EXPECT_EQ(run.archives[0].nameEncoding, oddCase.encoding);
    }
}

TEST(EngineNameEncoding, ExtractionWritesTheNamesAsRead)
{
    const EncodingCase c = Cases()[0];
    ScratchDir dir("extract");
    Build(c).WriteTo(dir / "t.zip");
    EngineRun run;
    run.extended = true;
    run.options.UseFolderNames = 1;
    ASSERT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    for (const std::string& name : c.names)
        EXPECT_EQ(ReadFile(dir / "out" / name), "x") << name;
    EXPECT_EQ(ReadFile(dir / "out" / kFlagged), "y");
}

TEST(EngineNameEncoding, AnEncodingThatCannotHoldPathsIsRefused)
{
    ScratchDir dir("unknown");
    Build(Cases()[0]).WriteTo(dir / "t.zip");
    for (const char* name : {"NO-SUCH-ENCODING", "UTF-16", "EBCDIC-US"}) {
        SCOPED_TRACE(name);
        EngineRun run;
        run.extended = true;
        run.nameEncoding = name;
        EXPECT_EQ(run.List(dir / "t.zip"), EngineBadParameter);
        EXPECT_TRUE(run.entries.empty());
        EXPECT_TRUE(run.Printed(name)) << run.AllPrints();
    }
}

}  // namespace
