#include "tests/platform/unzipengine/EngineHarness.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace enginetest {

namespace {

// The engine calls plain functions; they report to the run in progress.
EngineRun* g_current = nullptr;
struct Recorder {
    static int32_t Print(const char* sText, uint32_t lLength)
    {
        std::string line(sText, lLength);
        g_current->prints.push_back(line);
        g_current->events.push_back("print:" + line);
        return 0;
    }
    static int32_t Replace(const char* sPath)
    {
        g_current->replacePaths.emplace_back(sPath);
        g_current->events.push_back(std::string("replace:") + sPath);
        if (g_current->replaceAnswers.empty())
            return OverwriteNo;
        int32_t answer = g_current->replaceAnswers.front();
        g_current->replaceAnswers.pop_front();
        return answer;
    }
    static int32_t Password(char* sBuffer, int32_t lSize, const char* sPrompt, const char* sName)
    {
        g_current->passwordNames.emplace_back(sName);
        g_current->passwordPrompts.emplace_back(sPrompt);
        g_current->events.push_back(std::string("password:") + sName);
        if (g_current->passwordAnswers.empty())
            return 1;
        PasswordAnswer a = g_current->passwordAnswers.front();
        g_current->passwordAnswers.pop_front();
        if (a.refuse)
            return 1;
        std::strncpy(sBuffer, a.text.c_str(), static_cast<size_t>(lSize) - 1);
        sBuffer[lSize - 1] = '\0';
        return 0;
    }
    static int32_t Service(const char* sName, uint64_t)
    {
        g_current->serviceNames.emplace_back(sName);
        g_current->events.push_back(std::string("service:") + sName);
        return g_current->stopAtMember == sName ? 1 : 0;
    }
    static void MemberOutcome(void* pContext, const char* sName, int32_t eOutcome, int32_t eResult,
                              const char* sReason)
    {
        auto* run = static_cast<EngineRun*>(pContext);
        run->outcomes.push_back({sName, eOutcome, eResult, sReason});
        run->events.push_back(std::string("outcome:") + sName);
    }
    static void MemberFacts(void* pContext, const MemberDetails* pDetails)
    {
        Details d;
        d.raw = *pDetails;
        d.path = pDetails->Path ? pDetails->Path : "";
        d.isLink = pDetails->LinkTarget != nullptr;
        d.linkTarget = d.isLink ? pDetails->LinkTarget : "";
        d.raw.Path = d.raw.LinkTarget = nullptr;
        static_cast<EngineRun*>(pContext)->details.push_back(d);
    }
    static void ArchiveFactsOf(void* pContext, const ArchiveDetails* pDetails)
    {
        ArchiveFacts a;
        a.raw = *pDetails;
        a.comment = pDetails->Comment ? pDetails->Comment : "";
        a.nameEncoding = pDetails->NameEncoding ? pDetails->NameEncoding : "";
        a.raw.Comment = a.raw.NameEncoding = nullptr;
        static_cast<EngineRun*>(pContext)->archives.push_back(a);
    }
    static void Directory(uint64_t u, uint64_t c, int32_t r, int32_t mo, int32_t d, int32_t y, int32_t h,
                          int32_t mi, int32_t f, const char* p, const char* m, uint32_t crc, int32_t e)
    {
        g_current->entries.push_back({u, c, r, mo, d, y, h, mi, f, p, m, crc, e});
    }
};

// Fills a name list as the binding does: names, then one empty text, then nulls.
struct Names {
    NameList list{};
    std::vector<std::string> storage;
    char empty[1] = {0};
    explicit Names(const std::vector<std::string>& names) : storage(names)
    {
        for (size_t i = 0; i < storage.size(); ++i)
            list.Name[i] = storage[i].data();
        list.Name[storage.size()] = empty;
    }
};

}  // namespace

int32_t EngineRun::Call(const std::filesystem::path& archive, const std::string& folder)
{
    std::string zipName = archive.string();
    std::string folderText = folder;
    options.ZipFileName = zipName.data();
    options.ExtractFolder = folderText.data();
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = &Recorder::Print;
    callbacks.ReplaceCallback = &Recorder::Replace;
    callbacks.PasswordCallback = &Recorder::Password;
    callbacks.DirectoryEntryCallback = &Recorder::Directory;
    callbacks.ServiceCallback = &Recorder::Service;
    Names in(include), ex(exclude);
    g_current = this;
    int32_t result;
    if (extended) {
        extras.pContext = this;
        extras.MemberOutcomeCallback = &Recorder::MemberOutcome;
        extras.MemberDetailsCallback = &Recorder::MemberFacts;
        extras.ArchiveDetailsCallback = &Recorder::ArchiveFactsOf;
        extras.pStop = &stop;
        extras.pBytesDone = &bytesDone;
        extras.NameEncoding = nameEncoding.c_str();
        result = Wiz_SingleEntryUnzipEx(static_cast<int32_t>(include.size()), &in.list,
                                        static_cast<int32_t>(exclude.size()), &ex.list, &options, &callbacks,
                                        &extras);
    } else {
        result = Wiz_SingleEntryUnzip(static_cast<int32_t>(include.size()), &in.list,
                                      static_cast<int32_t>(exclude.size()), &ex.list, &options, &callbacks);
    }
    g_current = nullptr;
    results = callbacks.Results;
    options.ZipFileName = options.ExtractFolder = nullptr;
    return result;
}

int32_t EngineRun::List(const std::filesystem::path& archive)
{
    options.ListContents = 1;
    return Call(archive, std::string());
}

int32_t EngineRun::Extract(const std::filesystem::path& archive, const std::filesystem::path& folder)
{
    options.ListContents = 0;
    return Call(archive, folder.string());
}

int32_t EngineRun::Test(const std::filesystem::path& archive)
{
    options.ListContents = 0;
    options.TestZip = 1;
    return Call(archive, std::string());
}

bool EngineRun::Printed(const std::string& fragment) const
{
    for (const auto& line : prints)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

std::string EngineRun::AllPrints() const
{
    std::string all;
    for (const auto& line : prints)
        all += line + "\n";
    return all;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& root)
{
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto& p = it->path();
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0)
            continue;
        std::string rel = p.lexically_relative(root).string();
        std::ostringstream v;
        v << std::oct << st.st_mode << std::dec << " mtime " << st.st_mtim.tv_sec;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = readlink(p.c_str(), target, sizeof target);
            v << " -> " << std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISREG(st.st_mode)) {
            std::string data = ReadFile(p);
            v << " size " << data.size() << " crc "
              << crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        }
        tree[rel] = v.str();
    }
    return tree;
}

SmallDisk::SmallDisk(const std::filesystem::path& at, uint64_t lBytes) : m_at(at)
{
    std::filesystem::create_directories(at);
    const std::string size = "size=" + std::to_string(lBytes);
    m_mounted = mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        umount2(m_at.c_str(), MNT_DETACH);
}

}  // namespace enginetest
