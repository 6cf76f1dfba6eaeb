// Libraries the engine loads on first use (system/SharedLibrary.h) on a system that lacks
// them: a member that needs one fails as one the engine cannot unpack, naming the library,
// and the call goes on; names that need the encoding detector stay in the default code page.
// The fault hook makes a library one that cannot be opened, as where it is not installed.
#include <gtest/gtest.h>

#include <string>

#include "EngineHarness.h"
#include "system/SharedLibrary.h"
#include "system/WorkerCount.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/Recode.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

// Text that compresses well but not into long runs (bzip2 makes many blocks of it).
std::string Text(size_t size)
{
    std::string s;
    uint32_t x = 2024;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s.append("t").append(std::to_string((x >> 16) % 7000)).push_back(' ');
    }
    s.resize(size);
    return s;
}

class MissingLibrary : public ::testing::Test {
protected:
    void TearDown() override { crvx::faults::RestoreLibraries(); }
};

std::string CannotLoad(const char* what, const char* soname)
{
    return std::string(what) + " (" + soname + ") could not be loaded";
}

// Each method of a loaded library, and the parallel decoders of large members, without it.
// Listing needs no decoder; once the library is back, the same archive extracts whole.
TEST_F(MissingLibrary, ItsMembersFailAsUnsupportedNamingItAndTheCallGoesOn)
{
    const struct {
        const char* label;
        const char* soname;
        Method method;
        size_t size;
        std::string says;
    } cases[] = {
        {"LZMA", CRVX_LIBLZMA_SONAME, Method::LZMA, 20000, CannotLoad("the XZ library", CRVX_LIBLZMA_SONAME)},
        {"XZ", CRVX_LIBLZMA_SONAME, Method::XZ, 20000, CannotLoad("the XZ library", CRVX_LIBLZMA_SONAME)},
        {"XZ on threads", CRVX_LIBLZMA_SONAME, Method::XZ, 9u << 20,
         CannotLoad("the XZ library", CRVX_LIBLZMA_SONAME)},
        {"Zstandard", CRVX_LIBZSTD_SONAME, Method::Zstd, 20000,
         CannotLoad("the Zstandard library", CRVX_LIBZSTD_SONAME)},
        {"bzip2", CRVX_LIBBZ2_SONAME, Method::BZip2, 20000, CannotLoad("the bzip2 library", CRVX_LIBBZ2_SONAME)},
        {"bzip2 in blocks", CRVX_LIBBZ2_SONAME, Method::BZip2, 9u << 20,
         CannotLoad("the bzip2 library", CRVX_LIBBZ2_SONAME)},
    };
    ASSERT_GE(crvx::UsableCpus(), 2u) << "the parallel decoders need a second CPU";
    ScratchDir scratch("nolibrary");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string data = Text(c.size);
        Archive a;
        a.Add(File("m.bin", data).With(c.method, 1));
        a.Add(File("plain.txt", "plain"));
        a.WriteTo(scratch / "t.zip");
        crvx::faults::HideLibrary(c.soname);
        fs::remove_all(scratch / "out");
        for (bool testing : {false, true}) {
            EngineRun run;
            const int32_t result =
                testing ? run.Test(scratch / "t.zip") : run.Extract(scratch / "t.zip", scratch / "out");
            EXPECT_EQ(result, EngineWarning) << run.AllPrints();
            EXPECT_TRUE(run.Printed("m.bin: " + c.says)) << run.AllPrints();
            EXPECT_EQ(run.results.MembersFailed, 1u);
            EXPECT_EQ(run.results.MembersDone, 1u);
        }
        EXPECT_FALSE(fs::exists(scratch / "out/m.bin"));
        EXPECT_EQ(ReadFile(scratch / "out/plain.txt"), "plain");
        EngineRun list;
        EXPECT_EQ(list.List(scratch / "t.zip"), EngineOk) << list.AllPrints();
        EXPECT_EQ(list.entries.size(), 2u);

        crvx::faults::RestoreLibraries();
        fs::remove_all(scratch / "again");
        EngineRun again;
        EXPECT_EQ(again.Extract(scratch / "t.zip", scratch / "again"), EngineOk) << again.AllPrints();
        EXPECT_TRUE(ReadFile(scratch / "again/m.bin") == data) << "m.bin differs once the library is back";
    }
}

TEST_F(MissingLibrary, NamesStayInTheDefaultCodePageWithoutTheDetector)
{
    const std::vector<std::string> names = {"資料/報告書.txt", "写真/夏休みの思い出.jpg", "会議の議事録.docx",
                                            "新しいフォルダ/説明書.pdf", "表計算/売上一覧.csv"};
    ScratchDir scratch("nodetector");
    Archive a;
    for (const std::string& name : names)
        a.Add(File(Recode(name, "UTF-8", "CP932"), "x").Utf8(false));
    a.WriteTo(scratch / "t.zip");
    const struct {
        bool hidden;
        const char* encoding;
    } cases[] = {{true, "CP437"}, {false, "CP932"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        if (c.hidden)
            crvx::faults::HideLibrary(CRVX_LIBUCHARDET_SONAME);
        else
            crvx::faults::RestoreLibraries();
        EngineRun run;
        run.extended = true;
        ASSERT_EQ(run.List(scratch / "t.zip"), EngineOk) << run.AllPrints();
        ASSERT_EQ(run.archives.size(), 1u);
        EXPECT_EQ(run.archives[0].nameEncoding, c.encoding);
        ASSERT_EQ(run.entries.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(run.entries[i].path, Recode(Recode(names[i], "UTF-8", "CP932"), c.encoding, "UTF-8"));
    }
}

// The loader itself, against libraries that are really not there or lack a function.
TEST(LoadedLibrary, SaysWhyALibraryCannotBeHad)
{
    struct OneFunction {
        int (*f)();
    };
    const struct {
        const char* soname;
        const char* function;
        const char* why;
    } cases[] = {
        {"libcrvx-absent.so.0", "anything", "the test library (libcrvx-absent.so.0) could not be loaded"},
        {CRVX_LIBLZMA_SONAME, "lzma_no_such_function",
         "the test library (" CRVX_LIBLZMA_SONAME ") lacks lzma_no_such_function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soname);
        static const char* function;
        function = c.function;
        const crvx::LoadedLibrary<OneFunction> lib("the test library", c.soname,
                                                   [](crvx::LibraryBinder& b, OneFunction& t) {
                                                       return b.Bind(function, t.f);
                                                   });
        std::string why;
        EXPECT_EQ(lib.Get(&why), nullptr);
        EXPECT_EQ(why, c.why);
    }
    struct Version {
        const char* (*version)();
    };
    const crvx::LoadedLibrary<Version> lzma("the XZ library", CRVX_LIBLZMA_SONAME,
                                            [](crvx::LibraryBinder& b, Version& t) {
                                                return b.Bind("lzma_version_string", t.version);
                                            });
    std::string why = "unchanged";
    const Version* v = lzma.Get(&why);
    ASSERT_NE(v, nullptr) << why;
    EXPECT_EQ(std::string(v->version()).substr(0, 2), "5.");
    EXPECT_EQ(why, "unchanged");
}

}  // namespace
