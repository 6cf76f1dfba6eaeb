#pragma once
// A private folder for one test, removed with everything in it when the object goes away.
// It lives under $CORVEX_TEST_WORK when set (the test's own scratch folder), else under the
// system's temporary folder. Removal never follows links and first restores the owner's
// permissions on folders an extraction may have left unreadable.
#include <filesystem>
#include <string_view>

namespace testzip {

class ScratchDir {
public:
    explicit ScratchDir(std::string_view sTag = "scratch");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& sub) const { return m_path / sub; }

private:
    std::filesystem::path m_path;
};

} // namespace testzip
