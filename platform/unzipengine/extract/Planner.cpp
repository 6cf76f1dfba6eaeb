#include "extract/Planner.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "directory/MemberPath.h"

namespace crvx {

namespace {

bool MatchesIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string FoldCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

bool Planner::Select(const std::vector<std::string_view>& include, const std::vector<std::string_view>& exclude,
                     Reporter& reporter)
{
    const bool exact = m_options.CaseSensitiveFileNames != 0;
    auto key = [&](std::string_view s) { return exact ? std::string(s) : FoldCase(s); };
    std::unordered_map<std::string, size_t> wanted;
    for (size_t i = 0; i < include.size(); ++i)
        wanted.emplace(key(include[i]), i);
    std::vector<bool> matched(include.size(), false);
    const auto& members = m_cd.Members();
    if (include.empty() && exclude.empty())
        m_selected.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        std::string_view name = m_cd.Name(members[i]);
        if (!include.empty()) {
            auto found = wanted.find(key(name));
            if (found == wanted.end())
                continue;
            matched[found->second] = true;
        }
        if (std::any_of(exclude.begin(), exclude.end(), [&](std::string_view x) {
                return exact ? x == name : MatchesIgnoringCase(x, name);
            }))
            continue;
        m_selected.push_back(static_cast<uint32_t>(i));
    }
    for (size_t i = 0; i < include.size(); ++i)
        if (!matched[i])
            reporter.Problem("no member matches " + std::string(include[i]), EngineWarning);
    if (!include.empty() && m_selected.empty()) {
        reporter.Problem("no member of the archive matches the names given", EngineNoMatch);
        return false;
    }
    return true;
}

Plan Planner::PlanFor(size_t n) const
{
    Plan p;
    p.index = m_selected[n];
    const Member& m = m_cd.Members()[p.index];
    const bool keepFolders = m_options.UseFolderNames != 0;
    p.kind = m_cd.IsFolder(m) ? Kind::Folder : m.IsSymlink() ? Kind::Link : Kind::File;
    if (p.kind == Kind::Folder && (!keepFolders || m_testOnly))
        return p;
    if (!MakeTargetPath(m_cd.Name(m), keepFolders, m_options.SpaceToUnderScore != 0, p.target, p.refusal) &&
        !m_testOnly)
        p.kind = Kind::Refused;
    size_t slash = p.target.rfind('/');
    p.nameAt = slash == std::string::npos ? 0 : slash + 1;
    return p;
}

}  // namespace crvx
