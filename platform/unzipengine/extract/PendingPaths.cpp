#include "extract/PendingPaths.h"

namespace crvx {

void PendingPaths::Count(const Plan& p, int delta)
{
    const std::string_view target(p.target);
    if (target.empty() || p.kind == Kind::Refused)
        return;
    // Every folder on the way; a file or a link names its last part, a folder member's path
    // is a folder too.
    for (size_t end = target.find('/'); end != std::string_view::npos; end = target.find('/', end + 1))
        if (end > 0)
            Change(target.substr(0, end), false, delta);
    if (target.back() != '/')
        Change(target, p.kind != Kind::Folder, delta);
}

void PendingPaths::Change(std::string_view sPath, bool bName, int delta)
{
    const size_t key = Key(sPath);
    auto found = m_claims.find(key);
    if (delta > 0) {
        if (found == m_claims.end())
            found = m_claims.emplace(key, Claims{}).first;
        ++(bName ? found->second.names : found->second.ways);
        return;
    }
    if (found == m_claims.end())
        return;
    uint32_t& count = bName ? found->second.names : found->second.ways;
    if (count > 0)
        --count;
    if (found->second.names == 0 && found->second.ways == 0)
        m_claims.erase(found);
}

bool PendingPaths::NamedOnTheWay(std::string_view sFolder) const
{
    for (size_t end = sFolder.find('/');; end = sFolder.find('/', end + 1)) {
        if ((end == std::string_view::npos || end > 0) && Named(sFolder.substr(0, end)))
            return true;
        if (end == std::string_view::npos)
            return false;
    }
}

}  // namespace crvx
