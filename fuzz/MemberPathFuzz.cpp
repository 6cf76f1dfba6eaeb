// The name and link checks on arbitrary names and link targets. A target path that is
// allowed is relative, made of real parts only; a link that is allowed never climbs above
// the extract folder when its target is walked from the link's folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "directory/MemberPath.h"

namespace {

void CheckTarget(std::string_view name, bool keepFolders, bool underscore)
{
    std::string out, why;
    if (!crvx::MakeTargetPath(name, keepFolders, underscore, out, why)) {
        if (why.empty())
            corvexfuzz::Broken("a refusal without a reason");
        return;
    }
    if (out.empty() || out.front() == '/' || out.back() == '/')
        corvexfuzz::Broken("target path not relative or with an empty part: " + out);
    if (out.find('\0') != std::string::npos || out.find('\\') != std::string::npos)
        corvexfuzz::Broken("target path with NUL or backslash");
    if (!keepFolders && out.find('/') != std::string::npos)
        corvexfuzz::Broken("folders kept although not asked for");
    size_t start = 0, parts = 0;
    for (size_t i = 0; i <= out.size(); ++i) {
        if (i < out.size() && out[i] != '/')
            continue;
        const std::string_view part(out.data() + start, i - start);
        if (part.empty() || part == "." || part == "..")
            corvexfuzz::Broken("target path with part '" + std::string(part) + "': " + out);
        ++parts;
        start = i + 1;
    }
    if (parts > 1024 || out.size() >= 4096)
        corvexfuzz::Broken("target path too deep or too long");
}

void CheckLink(std::string_view linkPath, std::string_view target)
{
    if (!crvx::LinkStaysInside(linkPath, target))
        return;
    if (target.empty() || target.front() == '/' || target.find('\\') != std::string_view::npos ||
        target.find('\0') != std::string_view::npos)
        corvexfuzz::Broken("an absolute or odd target allowed");
    long depth = -1;  // of the folder holding the link
    size_t start = 0;
    for (size_t i = 0; i <= linkPath.size(); ++i) {
        if (i < linkPath.size() && linkPath[i] != '/' && linkPath[i] != '\\')
            continue;
        const std::string_view part = linkPath.substr(start, i - start);
        if (!part.empty() && part != ".")
            ++depth;
        start = i + 1;
    }
    start = 0;
    for (size_t i = 0; i <= target.size(); ++i) {
        if (i < target.size() && target[i] != '/')
            continue;
        const std::string_view part = target.substr(start, i - start);
        if (part == "..")
            --depth;
        else if (!part.empty() && part != ".")
            ++depth;
        if (depth < 0)
            corvexfuzz::Broken("link " + std::string(linkPath) + " -> " + std::string(target) + " climbs out");
        start = i + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool keep = input.ConsumeBool(), underscore = input.ConsumeBool();
    const std::string name = input.ConsumeRandomLengthString(8192);
    const std::string target = input.ConsumeRemainingBytesAsString();
    CheckTarget(name, keep, underscore);
    std::string linkPath, why;
    if (crvx::MakeTargetPath(name, true, false, linkPath, why))
        CheckLink(linkPath, target);
    return 0;
}
