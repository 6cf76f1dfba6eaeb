#include "directory/MemberPath.h"

namespace crvx {

namespace {

// Far beyond any real archive; deeper names are refused rather than walked.
constexpr size_t kMaxPathParts = 1024;
constexpr size_t kMaxPathBytes = 4096;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasDriveLetter(std::string_view s)
{
    return s.size() >= 2 && s[1] == ':' &&
           ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Calls f(part) for every part of s between separators.
template <typename F>
void ForEachPart(std::string_view s, F f)
{
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || IsSeparator(s[i])) {
            if (!f(s.substr(start, i - start)))
                return;
            start = i + 1;
        }
    }
}

}  // namespace

bool MakeTargetPath(std::string_view sName, bool bKeepFolders, bool bSpaceToUnderscore,
                    std::string& sOut, std::string& sWhy)
{
    sOut.clear();
    if (sName.find('\0') != std::string_view::npos) {
        sWhy = "its name holds a NUL byte";
        return false;
    }
    if (!sName.empty() && IsSeparator(sName[0])) {
        sWhy = "its name is an absolute path";
        return false;
    }
    if (HasDriveLetter(sName)) {
        sWhy = "its name starts with a drive letter";
        return false;
    }
    if (sName.size() >= kMaxPathBytes) {
        sWhy = "its name is longer than a path may be";
        return false;
    }
    bool upward = false;
    size_t parts = 0;
    std::string_view last;
    ForEachPart(sName, [&](std::string_view part) {
        if (part == "..") {
            upward = true;
            return false;
        }
        if (part.empty() || part == ".")
            return true;
        ++parts;
        if (bKeepFolders) {
            if (!sOut.empty())
                sOut.push_back('/');
            sOut.append(part);
        }
        last = part;
        return true;
    });
    if (upward) {
        sWhy = "its name leads out of the folder (\"..\")";
        return false;
    }
    if (parts > kMaxPathParts) {
        sWhy = "its name is nested more than " + std::to_string(kMaxPathParts) + " folders deep";
        return false;
    }
    if (!bKeepFolders)
        sOut.assign(last);
    if (sOut.empty()) {
        sWhy = "its name is empty";
        return false;
    }
    if (bSpaceToUnderscore)
        for (char& c : sOut)
            if (c == ' ')
                c = '_';
    return true;
}

bool LinkStaysInside(std::string_view sLinkPath, std::string_view sTarget)
{
    // The system splits a target on "/" only; a "\" would make this reading differ from its.
    if (sTarget.empty() || sTarget.find('\0') != std::string_view::npos ||
        sTarget.find('\\') != std::string_view::npos || sTarget[0] == '/' || HasDriveLetter(sTarget))
        return false;
    // Depth of the folder holding the link.
    long depth = 0;
    ForEachPart(sLinkPath, [&](std::string_view part) {
        if (!part.empty() && part != ".")
            ++depth;
        return true;
    });
    --depth;
    // ".." after a named part would climb back out of whatever that part resolves to (a
    // link, perhaps made later): only leading ones are allowed.
    bool inside = depth >= 0, named = false;
    size_t start = 0;
    for (size_t i = 0; inside && i <= sTarget.size(); ++i) {
        if (i < sTarget.size() && sTarget[i] != '/')
            continue;
        std::string_view part = sTarget.substr(start, i - start);
        start = i + 1;
        if (part == "..")
            inside = !named && --depth >= 0;
        else if (!part.empty() && part != ".")
            named = true;
    }
    return inside;
}

}  // namespace crvx
