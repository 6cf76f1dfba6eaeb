#pragma once
// Drives the engine through its C interface as the binding does, with scripted answers to
// its callbacks, and records every call in order.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/unzipengine/crvxzip10.h"

namespace enginetest {

struct Entry {
    uint64_t uncompressed = 0, compressed = 0;
    int32_t ratio = 0, month = 0, day = 0, year = 0, hour = 0, minute = 0, flag = 0;
    std::string path, method;
    uint32_t crc = 0;
    int32_t encrypted = 0;
};

// One password answer: the text, or a refusal (the callback answers 1).
struct PasswordAnswer {
    std::string text;
    bool refuse = false;
};

// One MemberOutcomeCallback.
struct Outcome {
    std::string name;
    int32_t outcome = -1, result = -1;
    std::string reason;
};

// A MemberDetailsCallback, its texts copied.
struct Details {
    MemberDetails raw{};
    std::string path, linkTarget;
    bool isLink = false;  // LinkTarget was not null
};

// The ArchiveDetailsCallback, its texts copied.
struct ArchiveFacts {
    ArchiveDetails raw{};
    std::string comment, nameEncoding;
};

class EngineRun {
public:
    UnzipOptions options{};
    // Set: the call goes through Wiz_SingleEntryUnzipEx with these extras (the callbacks,
    // pStop and pBytesDone are filled in by the run).
    bool extended = false;
    UnzipExtras extras{sizeof(UnzipExtras), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    std::string nameEncoding;  // handed over as extras.NameEncoding when extended
    int32_t stop = 0;          // extras.pStop points here
    uint64_t bytesDone = 0;    // extras.pBytesDone points here
    std::vector<Outcome> outcomes;
    std::vector<Details> details;
    std::vector<ArchiveFacts> archives;
    std::vector<std::string> include, exclude;

    // Scripted answers; when a queue is empty: OverwriteNo, refusal, go on.
    std::deque<int32_t> replaceAnswers;
    std::deque<PasswordAnswer> passwordAnswers;
    std::string stopAtMember;  // ServiceCallback answers 1 for this member

    // What the engine did, in order.
    std::vector<std::string> events;  // "service:x", "replace:path", "password:x", "print:..."
    std::vector<std::string> prints;
    std::vector<std::string> replacePaths;
    std::vector<std::string> passwordNames;
    std::vector<std::string> passwordPrompts;
    std::vector<std::string> serviceNames;
    std::vector<Entry> entries;
    EngineResults results{};

    int32_t List(const std::filesystem::path& archive);
    int32_t Extract(const std::filesystem::path& archive, const std::filesystem::path& folder);
    int32_t Test(const std::filesystem::path& archive);

    bool Printed(const std::string& fragment) const;  // any line contains fragment
    std::string AllPrints() const;

private:
    int32_t Call(const std::filesystem::path& archive, const std::string& folder);
};

// Everything below a folder, links not followed: path -> type, mode, content hash or link
// target. Equal snapshots mean nothing was created, changed or removed.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

std::string ReadFile(const std::filesystem::path& path);

// Mounts a small tmpfs for the test, when this process may; unmounted when destroyed.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, uint64_t lBytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
};

}  // namespace enginetest
