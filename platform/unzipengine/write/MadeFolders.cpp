#include "write/MadeFolders.h"

namespace crvx {

void MadeFolders::Note(std::string_view sRelative)
{
    m_inOrder.emplace_back(sRelative);
    if (!m_index.emplace(m_inOrder.back(), m_inOrder.size() - 1).second) {
        m_inOrder.pop_back();  // known already
        return;
    }
    m_used.push_back(false);
}

void MadeFolders::MarkUsed(std::string_view sRelative)
{
    // Only folders of this call are tracked; above one that is not, none is.
    while (!sRelative.empty()) {
        auto found = m_index.find(sRelative);
        if (found == m_index.end() || m_used[found->second])
            return;
        m_used[found->second] = true;
        size_t slash = sRelative.rfind('/');
        sRelative = slash == std::string_view::npos ? std::string_view() : sRelative.substr(0, slash);
    }
}

}  // namespace crvx
