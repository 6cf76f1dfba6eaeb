#include "extract/PendingPaths.h"

namespace crvx {

PendingPaths::Keys PendingPaths::KeysOf(const Plan& p)
{
    Keys keys;
    const std::string_view target(p.target);
    keys.name = Key(target);
    if (target.empty() || p.kind == Kind::Refused)
        return keys;
    // Every folder on the way; a file or a link names its last part, a folder member's path
    // is a folder too.
    for (size_t end = target.find('/'); end != std::string_view::npos; end = target.find('/', end + 1))
        if (end > 0)
            keys.ways.push_back(Key(target.substr(0, end)));
    if (target.back() != '/') {
        if (p.kind == Kind::Folder)
            keys.ways.push_back(keys.name);
        else
            keys.named = true;
    }
    return keys;
}

void PendingPaths::Count(const Keys& keys, int delta)
{
    for (const size_t key : keys.ways)
        Change(key, false, delta);
    if (keys.named)
        Change(keys.name, true, delta);
}

void PendingPaths::Change(size_t key, bool bName, int delta)
{
    auto found = m_claims.find(key);
    if (delta > 0) {
        if (found == m_claims.end())
            found = m_claims.emplace(key, Claims{}).first;
        ++(bName ? found.value().names : found.value().ways);
        return;
    }
    if (found == m_claims.end())
        return;
    uint32_t& count = bName ? found.value().names : found.value().ways;
    if (count > 0)
        --count;
    if (found->second.names == 0 && found->second.ways == 0)
        m_claims.erase(found);
}

bool PendingPaths::NamedOnTheWay(const Keys& keys) const
{
    // The folders on the way to a file or a link end with its own folder.
    for (const size_t key : keys.ways)
        if (Named(key))
            return true;
    return false;
}

}  // namespace crvx
