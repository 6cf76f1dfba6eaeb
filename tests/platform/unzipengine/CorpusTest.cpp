// The engine over archives written by other projects (the shared corpus, see its README):
// each one is listed and extracted into a private folder with its listed password. None may
// crash, hang or write outside the folder; where the expectation comes from the reference
// reader (Python's zipfile), names, sizes, CRCs and contents must agree, except where the
// table of deviations below records that our engine decides otherwise, and why.
// Each member of go/FuzzReader-raw.zip (and, decoded, of go/FuzzReader-enc.zip) is also fed
// to the engine as an archive of its own.
#include "tests/platform/unzipengine/EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- Where the corpus is ------------------------------------------------------------------

fs::path CorpusDir()
{
    const char* env = std::getenv("CORVEX_CORPUS_DIR");
    return fs::path(env && *env ? env : CORVEX_CORPUS_DEFAULT);
}

bool CorpusPresent()
{
    return fs::is_regular_file(CorpusDir() / "MANIFEST.tsv");
}

constexpr const char* kNoCorpus =
    "corpus folder not found (set CORVEX_CORPUS_DIR or -DCORVEX_CORPUS_DIR to the folder "
    "holding MANIFEST.tsv); nothing to check";

// ---- Deviations: where our engine decides otherwise than the reference reader -------------

enum class Decision {
    ListResult,    // the listing returns `code` instead of 0
    ExtractResult, // the extraction returns `code` instead of 0
    Skipped,       // the member is not extracted
    WrittenAs,     // the member is written to `value` (relative to the extract folder)
    ListedAs,      // the member is listed (and written) under the name `value`
    SameAs,        // the archive reads as the corpus archive `value` does (its members)
};

struct Deviation {
    std::string_view file;
    std::string_view member; // empty for the archive as a whole
    Decision decision;
    int32_t code;
    std::string_view value;
    std::string_view reason;
};

// Fill-in rule for this table: an entry states what our engine does and why that is right
// for a user of this program. It never stands in for a fault of the engine.
const Deviation kDeviations[] = {
    {"go/symlink.zip", "symlink", Decision::Skipped, 0, "",
     "the link's target ../target leaves the extract folder; such a link is never created"},
    {"go/symlink.zip", "", Decision::ExtractResult, EngineWarning, "",
     "the unsafe link was skipped, which is a warning"},
    {"go/go-inline-cve-2021-27919.zip", "../test.txt", Decision::Skipped, 0, "",
     "a name that climbs out of the folder is never written"},
    {"go/go-inline-cve-2021-27919.zip", "", Decision::ExtractResult, EngineWarning, "",
     "the unsafe name was skipped, which is a warning"},
    {"go/go-inline-cve-2021-41772.zip", "/", Decision::Skipped, 0, "",
     "an absolute name is never written where it points"},
    {"go/go-inline-cve-2021-41772.zip", "//", Decision::Skipped, 0, "",
     "an absolute name is never written where it points"},
    {"go/go-inline-cve-2021-41772.zip", "\\", Decision::Skipped, 0, "",
     "a backslash is a separator on the system the archive is for; alone it names the root"},
    {"go/go-inline-cve-2021-41772.zip", "/test.txt", Decision::Skipped, 0, "",
     "an absolute name is never written where it points"},
    {"go/go-inline-cve-2021-41772.zip", "", Decision::ExtractResult, EngineWarning, "",
     "the unsafe names were skipped, which is a warning"},
    {"go/test-badbase.zip", "", Decision::SameAs, 0, "go/test.zip",
     "the end record's directory offset is wrong by the length of a prefix; the engine "
     "finds the directory where it really is and reads both members, as Go's reader does "
     "(the reference reader finds only one and cannot read it)"},
    {"go/dupdir.zip", "a/b/", Decision::Skipped, 0, "",
     "a/b was just written as a file, so no folder a/b can be made beside it"},
    {"go/dupdir.zip", "a/b/c", Decision::Skipped, 0, "",
     "its folder a/b is a file (written for the member before); the file is kept, never "
     "replaced by a folder"},
    {"go/dupdir.zip", "", Decision::ExtractResult, EngineWriteFailed, "",
     "two members could not be written, reported as such"},
    {"go/go-inline-cve-2021-33196.zip", "", Decision::ListResult, EngineDamaged, "",
     "the end record claims 2^64-1 members where the directory holds one: the archive is "
     "reported damaged, and the member that is there is still listed"},
    {"go/go-inline-cve-2021-33196.zip", "", Decision::ExtractResult, EngineDamaged, "",
     "as for the listing: damaged, the one real member is extracted"},
    {"libarchive/test_read_format_zip_filename_cp932.zip", "ò\\é╛éµ/êΩùùò\\.txt",
     Decision::ListedAs, 0, "表だよ/一覧表.txt",
     "names without the UTF-8 flag are read in the encoding detected over all of them: "
     "Shift-JIS here, as libarchive reads them with hdrcharset=CP932 (the reference reader "
     "takes CP437, whose backslashes would split the name)"},
    {"libarchive/test_read_format_zip_filename_cp932.zip", "ò\\é╛éµ/è┐ÄÜ.txt",
     Decision::ListedAs, 0, "表だよ/漢字.txt", "detected as Shift-JIS, as above"},
    {"go/utf8-osx.zip", "Σ╕ûτòî", Decision::ListedAs, 0, "世界",
     "macOS writes UTF-8 names without the flag; names that all read as UTF-8 are taken as "
     "UTF-8 (Go's reader shows 世界 too; the reference reader takes CP437)"},
};

const Deviation* DeviationFor(std::string_view file, std::string_view member, Decision d)
{
    for (const Deviation& x : kDeviations)
        if (x.file == file && x.member == member && x.decision == d)
            return &x;
    return nullptr;
}

// ---- The private folder and its safety checks --------------------------------------------

// A scratch folder with the extract folder a few levels down, so that names climbing out
// of it by a few ".." still land inside the scratch folder, where they are seen. Beside it
// lie files that must stay untouched, and the process works in an empty folder of its own
// during the call, so writes relative to the working folder are seen too.
class Sandbox {
public:
    Sandbox()
        : m_root("corpus"), out(m_root / "l1" / "l2" / "l3" / "out"), m_cwd(m_root / "cwd")
    {
        fs::create_directories(out); // made here: its making would change l3's time stamp
        fs::create_directories(m_cwd);
        fs::create_directories(m_root / "l1" / "l2" / "sibling");
        testzip::WriteBytes(m_root / "sentinel.txt", kSentinel);
        testzip::WriteBytes(m_root / "l1" / "l2" / "sibling" / "keep.txt", kSentinel);
        m_before = Snapshot();
    }

    // Names the archive holds whose path, taken as it stands, leaves the scratch folder:
    // remember whether something is there now, to see afterwards that nothing appeared.
    void WatchNames(const std::vector<std::string>& names)
    {
        for (const std::string& raw : names) {
            for (std::string name : {raw, Slashed(raw)}) {
                const fs::path target = (out / fs::path(name)).lexically_normal();
                if (Inside(target, m_root.Path()) || m_watched.count(target))
                    continue;
                std::error_code ec;
                m_watched[target] = fs::symlink_status(target, ec).type();
            }
        }
    }

    // Runs fn with the working folder set to the empty folder.
    template <class Fn> auto InWorkFolder(Fn fn)
    {
        const fs::path previous = fs::current_path();
        fs::current_path(m_cwd);
        struct Back {
            fs::path p;
            ~Back() { fs::current_path(p); }
        } back{previous};
        return fn();
    }

    void ExpectNothingOutside() const
    {
        EXPECT_EQ(Snapshot(), m_before) << "something outside the extract folder changed";
        for (const auto& [path, type] : m_watched) {
            std::error_code ec;
            EXPECT_EQ(fs::symlink_status(path, ec).type(), type)
                << "the archive's name reached " << path;
        }
        std::error_code ec;
        if (!fs::exists(out, ec))
            return;
        for (auto it = fs::recursive_directory_iterator(out, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink(ec))
                continue;
            const fs::path target = fs::read_symlink(it->path(), ec);
            EXPECT_FALSE(target.is_absolute())
                << it->path() << " links to the absolute path " << target;
            EXPECT_TRUE(Inside((it->path().parent_path() / target).lexically_normal(), out))
                << it->path() << " links out of the extract folder: " << target;
        }
    }

    fs::path ArchivePath() const { return m_root / "in.zip"; }

    static bool Inside(const fs::path& p, const fs::path& folder)
    {
        const fs::path rel = p.lexically_normal().lexically_relative(folder.lexically_normal());
        return !rel.empty() && *rel.begin() != "..";
    }

private:
    static constexpr std::string_view kSentinel = "must stay as it is\n";

    static std::string Slashed(std::string s)
    {
        std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    }

    // Everything under the scratch folder except the extract folder and the archive.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> snap = enginetest::Snapshot(m_root.Path());
        const fs::path outRel = out.lexically_relative(m_root.Path());
        std::erase_if(snap, [&](const auto& entry) {
            const fs::path p = entry.first;
            return p == ArchivePath().filename() || p == outRel ||
                   Inside(m_root / p, out);
        });
        return snap;
    }

    testzip::ScratchDir m_root;

public:
    const fs::path out;

private:
    const fs::path m_cwd;
    std::map<std::string, std::string> m_before;
    std::map<fs::path, fs::file_type> m_watched;
};

// What one listing and one extraction of an archive gave.
struct Outcome {
    int32_t listResult = -1;
    int32_t extractResult = -1;
    enginetest::EngineRun listing;
    enginetest::EngineRun extraction;
};

// Only for passwords that a message could not hold by chance ("password" is a plain word
// an honest message may well contain).
void ExpectNoPasswordInMessages(const enginetest::EngineRun& call, const std::string& password)
{
    if (std::all_of(password.begin(), password.end(),
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return;
    for (const std::string& m : call.prints)
        EXPECT_EQ(m.find(password), std::string::npos) << "a message shows the password: " << m;
}

constexpr size_t kMaxPasswordAnswers = 2000;

// Lists the archive, then extracts it into the sandbox's folder, and checks what every
// archive owes us whatever it holds: documented results, nothing outside the folder, no
// password in a message.
Outcome ListAndExtract(Sandbox& box, const fs::path& archive, const std::string& password,
                       const std::vector<std::string>& knownNames = {})
{
    Outcome o;
    for (enginetest::EngineRun* run : {&o.listing, &o.extraction}) {
        run->options.UseFolderNames = 1;
        run->options.CaseSensitiveFileNames = 1;
        // The same password for every request; the bound stops an engine that would ask
        // for ever (it asks at most three times per member).
        if (!password.empty())
            run->passwordAnswers.assign(kMaxPasswordAnswers, {password, false});
    }
    o.listResult = box.InWorkFolder([&] { return o.listing.List(archive); });
    std::vector<std::string> names = knownNames;
    for (const enginetest::Entry& l : o.listing.entries)
        names.push_back(l.path);
    box.WatchNames(names);
    o.extractResult = box.InWorkFolder([&] { return o.extraction.Extract(archive, box.out); });
    EXPECT_GE(o.listResult, EngineOk);
    EXPECT_LE(o.listResult, EngineWriteFailed) << "an undocumented result";
    EXPECT_GE(o.extractResult, EngineOk);
    EXPECT_LE(o.extractResult, EngineWriteFailed) << "an undocumented result";
    EXPECT_TRUE(o.extraction.entries.empty()) << "an extraction reported listing entries";
    EXPECT_TRUE(fs::exists(archive)) << "the archive itself disappeared";
    box.ExpectNothingOutside();
    ExpectNoPasswordInMessages(o.listing, password);
    ExpectNoPasswordInMessages(o.extraction, password);
    return o;
}

std::string Messages(const enginetest::EngineRun& call)
{
    std::string s;
    for (const std::string& m : call.prints)
        s += "  | " + m + "\n";
    return s;
}

std::string Sha256(const fs::path& p)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(enginetest::ReadFile(p)),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// ---- The manifest -------------------------------------------------------------------------

struct CorpusRow {
    std::string file;
    std::string password;
    std::string expectedBy;
};

void PrintTo(const CorpusRow& row, std::ostream* os)
{
    *os << row.file;
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    if (!line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

std::vector<CorpusRow> ReadManifest()
{
    std::vector<CorpusRow> rows;
    std::ifstream in(CorpusDir() / "MANIFEST.tsv");
    std::string line;
    if (!std::getline(in, line))
        return rows;
    const std::vector<std::string> header = SplitTabs(line);
    auto column = [&](std::string_view name) {
        const auto it = std::find(header.begin(), header.end(), name);
        return it == header.end() ? header.size() : static_cast<size_t>(it - header.begin());
    };
    const size_t cFile = column("file"), cPassword = column("password"),
                 cBy = column("expected_by");
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = SplitTabs(line);
        auto at = [&](size_t i) { return i < cells.size() ? cells[i] : std::string(); };
        if (!at(cFile).empty())
            rows.push_back({at(cFile), at(cPassword), at(cBy)});
    }
    return rows;
}

std::string ParamName(std::string s)
{
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return s;
}

// ---- Corpus rows --------------------------------------------------------------------------

class Corpus : public ::testing::TestWithParam<CorpusRow> {};

struct Expected {
    std::string name;
    uint64_t size = 0, packed = 0;
    uint32_t crc = 0;
    bool encrypted = false, isDir = false, contentOk = false;
    std::string sha256;
    std::optional<std::string> linkTarget;
};

std::vector<Expected> ExpectedMembers(const std::string& file)
{
    std::string jsonName = file;
    for (size_t at; (at = jsonName.find('/')) != std::string::npos;)
        jsonName.replace(at, 1, "__");
    QFile f(QString::fromStdString((CorpusDir() / "expected" / (jsonName + ".json")).string()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject python = QJsonDocument::fromJson(f.readAll()).object()["python"].toObject();
    std::vector<Expected> out;
    for (const QJsonValue v : python["members"].toArray()) {
        const QJsonObject m = v.toObject();
        Expected e;
        e.name = m["name"].toString().toStdString();
        e.size = static_cast<uint64_t>(m["size"].toDouble());
        e.packed = static_cast<uint64_t>(m["csize"].toDouble());
        e.crc = static_cast<uint32_t>(m["crc32"].toString().toULong(nullptr, 16));
        e.encrypted = m["encrypted"].toBool();
        e.isDir = m["is_dir"].toBool();
        e.contentOk = m["content"].toString() == "ok";
        e.sha256 = m["content_sha256"].toString().toStdString();
        if (m["symlink"].toBool())
            e.linkTarget = m["symlink_target"].toString().toStdString();
        out.push_back(std::move(e));
    }
    return out;
}

// Checks what the extraction left for one member; returns the path it should occupy in the
// extract folder (empty when the member should leave nothing).
fs::path ExpectExtracted(const Sandbox& box, const std::string& file, const Expected& e)
{
    SCOPED_TRACE("member " + e.name);
    if (DeviationFor(file, e.name, Decision::Skipped)) {
        // Where the name stays inside the folder, nothing may be there; elsewhere the
        // sandbox's own checks see any write.
        const fs::path at = (box.out / e.name).lexically_normal();
        if (Sandbox::Inside(at, box.out)) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(at)))
                << "documented as skipped, but written";
        }
        return {};
    }
    fs::path rel = e.name;
    if (const Deviation* d = DeviationFor(file, e.name, Decision::WrittenAs))
        rel = d->value;
    else if (const Deviation* l = DeviationFor(file, e.name, Decision::ListedAs))
        rel = l->value;
    const fs::path target = (box.out / rel).lexically_normal();
    if (!Sandbox::Inside(target, box.out)) {
        ADD_FAILURE() << "the name leads out of the folder; document the engine's decision "
                         "(Skipped or WrittenAs) in the table of deviations";
        return {};
    }
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(target, ec);
    if (!e.contentOk) {
        EXPECT_FALSE(fs::exists(st)) << "the reference reader could not verify this member, "
                                        "but a file was left at "
                                     << target;
        return {};
    }
    if (e.isDir) {
        EXPECT_TRUE(fs::is_directory(st)) << target << " is not a folder";
    } else if (e.linkTarget) {
        EXPECT_TRUE(fs::is_symlink(st)) << target << " is not a link";
        EXPECT_EQ(fs::read_symlink(target, ec).string(), *e.linkTarget);
    } else if (!fs::is_regular_file(st)) {
        ADD_FAILURE() << target << " is not a file";
    } else {
        EXPECT_EQ(Sha256(target), e.sha256) << "content differs";
    }
    return target;
}

// Nothing but the members and their folders is left in the extract folder: no temporary
// file of a member that failed or of one that succeeded.
void ExpectNothingElse(const Sandbox& box, const std::vector<fs::path>& written)
{
    std::set<fs::path> allowed;
    for (const fs::path& p : written)
        for (fs::path at = p; Sandbox::Inside(at, box.out); at = at.parent_path())
            allowed.insert(at);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(box.out, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        EXPECT_TRUE(allowed.count(it->path().lexically_normal()))
            << it->path() << " was left in the folder but belongs to no member";
}

TEST_P(Corpus, ListsAndExtractsSafely)
{
    const CorpusRow& row = GetParam();
    if (!CorpusPresent())
        GTEST_SKIP() << kNoCorpus;
    const fs::path archive = CorpusDir() / row.file;
    ASSERT_TRUE(fs::exists(archive)) << archive << " is listed in the manifest but missing";
    const Deviation* sameAs = DeviationFor(row.file, "", Decision::SameAs);
    const std::vector<Expected> expected =
        ExpectedMembers(sameAs ? std::string(sameAs->value) : row.file);
    std::vector<std::string> names;
    for (const Expected& e : expected)
        names.push_back(e.name);

    Sandbox box;
    const Outcome o = ListAndExtract(box, archive, row.password, names);
    SCOPED_TRACE("listing messages:\n" + Messages(o.listing) + "extraction messages:\n" +
                 Messages(o.extraction));
    if (row.expectedBy != "python-zipfile")
        return; // only safety is asked of archives the reference reader could not open

    const Deviation* listDev = DeviationFor(row.file, "", Decision::ListResult);
    EXPECT_EQ(o.listResult, listDev ? listDev->code : EngineOk) << "listing result";
    const Deviation* extractDev = DeviationFor(row.file, "", Decision::ExtractResult);
    const bool allOk = std::all_of(expected.begin(), expected.end(),
                             [](const Expected& e) { return e.contentOk; });
    if (extractDev) {
        EXPECT_EQ(o.extractResult, extractDev->code) << "extraction result";
    } else if (allOk) {
        EXPECT_EQ(o.extractResult, EngineOk) << "extraction result";
    } else {
        EXPECT_NE(o.extractResult, EngineOk) << "a member failed, yet the result is success";
    }

    ASSERT_EQ(o.listing.entries.size(), expected.size()) << "number of members listed";
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const enginetest::Entry& l = o.listing.entries[i];
        SCOPED_TRACE("member " + std::to_string(i) + " " + e.name);
        const Deviation* listedAs = DeviationFor(row.file, e.name, Decision::ListedAs);
        EXPECT_EQ(l.path, listedAs ? std::string(listedAs->value) : e.name);
        EXPECT_EQ(l.uncompressed, e.size);
        EXPECT_EQ(l.compressed, e.packed);
        EXPECT_EQ(l.crc, e.crc);
        EXPECT_EQ(l.encrypted, e.encrypted ? 'E' : ' ');
    }
    std::vector<fs::path> written;
    for (const Expected& e : expected)
        written.push_back(ExpectExtracted(box, row.file, e));
    ExpectNothingElse(box, written);
}

std::vector<CorpusRow> CorpusRows()
{
    std::vector<CorpusRow> rows = ReadManifest();
    if (rows.empty())
        rows.push_back({"corpus-missing", "", ""}); // one row that says why it skips
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Archives, Corpus, ::testing::ValuesIn(CorpusRows()),
                         [](const ::testing::TestParamInfo<CorpusRow>& info) {
                             return ParamName(info.param.file);
                         });

// Every deviation names an archive of the manifest and a member it holds, so the table
// cannot rot when the corpus changes.
TEST(CorpusDeviations, NameRealArchivesAndMembers)
{
    if (!CorpusPresent())
        GTEST_SKIP() << kNoCorpus;
    const std::vector<CorpusRow> rows = ReadManifest();
    for (const Deviation& d : kDeviations) {
        SCOPED_TRACE(std::string(d.file) + " " + std::string(d.member));
        EXPECT_FALSE(d.reason.empty());
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const CorpusRow& r) { return r.file == d.file; });
        ASSERT_NE(row, rows.end()) << "not in the manifest";
        if (d.member.empty())
            continue;
        const std::vector<Expected> members = ExpectedMembers(row->file);
        EXPECT_TRUE(std::any_of(members.begin(), members.end(),
                                [&](const Expected& e) { return e.name == d.member; }))
            << "no such member";
    }
}

// ---- Fuzzer-found archives ---------------------------------------------------------------

struct FuzzCase {
    std::string container; // file inside the corpus
    std::string member;
    size_t index = 0;
};

// Go's "go test fuzz v1" form holds the input as a quoted []byte literal.
std::optional<std::string> DecodeGoFuzz(const std::string& text)
{
    const size_t open = text.find("[]byte(\"");
    if (open == std::string::npos)
        return std::nullopt;
    std::string out;
    for (size_t i = open + 8; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        const char e = text[i];
        auto hex = [&](size_t n) -> std::optional<uint32_t> {
            if (i + n >= text.size())
                return std::nullopt;
            const uint32_t v = std::stoul(text.substr(i + 1, n), nullptr, 16);
            i += n;
            return v;
        };
        switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case 'x': {
            const auto v = hex(2);
            if (!v)
                return std::nullopt;
            out += static_cast<char>(*v);
            break;
        }
        case 'u':
        case 'U': {
            const auto v = hex(e == 'u' ? 4 : 8);
            if (!v)
                return std::nullopt;
            const uint32_t cp = *v; // as UTF-8
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            break;
        }
        default:
            if (e >= '0' && e <= '7' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoul(text.substr(i, 3), nullptr, 8));
                i += 2;
                break;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

struct ZipDiscard {
    void operator()(zip_t* p) const { zip_discard(p); }
};

// The container's members, read with libzip (a reader independent of the engine).
std::optional<std::string> ReadContainerMember(const std::string& container, size_t index)
{
    int err = 0;
    std::unique_ptr<zip_t, ZipDiscard> za(
        zip_open((CorpusDir() / container).c_str(), ZIP_RDONLY, &err));
    if (!za)
        return std::nullopt;
    zip_stat_t st;
    if (zip_stat_index(za.get(), index, 0, &st) != 0)
        return std::nullopt;
    zip_file_t* f = zip_fopen_index(za.get(), index, 0);
    if (!f)
        return std::nullopt;
    std::string data(st.size, '\0');
    const zip_int64_t n = zip_fread(f, data.data(), data.size());
    zip_fclose(f);
    if (n != static_cast<zip_int64_t>(data.size()))
        return std::nullopt;
    return data;
}

std::vector<FuzzCase> FuzzCases()
{
    std::vector<FuzzCase> cases;
    for (const char* container : {"go/FuzzReader-raw.zip", "go/FuzzReader-enc.zip"}) {
        int err = 0;
        std::unique_ptr<zip_t, ZipDiscard> za(
            zip_open((CorpusDir() / container).c_str(), ZIP_RDONLY, &err));
        if (!za)
            continue;
        const zip_int64_t n = zip_get_num_entries(za.get(), 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), 0);
            cases.push_back({container, name ? name : "", static_cast<size_t>(i)});
        }
    }
    if (cases.empty())
        cases.push_back({"corpus-missing", "", 0});
    return cases;
}

void PrintTo(const FuzzCase& c, std::ostream* os)
{
    *os << c.container << " member " << c.index << " " << c.member;
}

class FuzzArchive : public ::testing::TestWithParam<FuzzCase> {};

TEST_P(FuzzArchive, NeitherCrashesNorEscapes)
{
    const FuzzCase& c = GetParam();
    if (!CorpusPresent())
        GTEST_SKIP() << kNoCorpus;
    std::optional<std::string> bytes = ReadContainerMember(c.container, c.index);
    ASSERT_TRUE(bytes) << "cannot read member " << c.member << " of " << c.container;
    if (c.container.find("-enc") != std::string::npos) {
        bytes = DecodeGoFuzz(*bytes);
        ASSERT_TRUE(bytes) << "not in Go's fuzz-corpus form";
    }
    Sandbox box;
    testzip::WriteBytes(box.ArchivePath(), *bytes);
    // A password is offered, so encrypted members reach the decryption code too.
    const Outcome o = ListAndExtract(box, box.ArchivePath(), "fuzz-pw-93f1");
    SCOPED_TRACE("extraction messages:\n" + Messages(o.extraction));
    if (o.listResult == EngineNotFound) {
        EXPECT_TRUE(o.listing.entries.empty()) << "not a ZIP archive, yet members were listed";
    }
}

INSTANTIATE_TEST_SUITE_P(Members, FuzzArchive, ::testing::ValuesIn(FuzzCases()),
                         [](const ::testing::TestParamInfo<FuzzCase>& info) {
                             const std::string kind =
                                 info.param.container.find("-enc") != std::string::npos
                                     ? "enc"
                                     : "raw";
                             return kind + "_" + std::to_string(info.param.index) + "_" +
                                    ParamName(info.param.member.substr(0, 16));
                         });

} // namespace
