/*
 * Creates a uniquely named folder on construction and deletes its whole tree on destruction,
 * ignoring filesystem errors reported during that cleanup.
 */
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace testzip {

namespace {

namespace fs = std::filesystem;

void MakeRemovable(const fs::path& dir)
{
    std::error_code ec;
    // Permissions come first, since a folder can't be listed or emptied without them; is_directory
    // follows links, hence the extra symlink check.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            MakeRemovable(it->path());
}

} // namespace

ScratchDir::ScratchDir(std::string_view sTag)
{
    const char* work = std::getenv("CORVEX_TEST_WORK");
    const fs::path base = work && *work ? fs::path(work) : fs::temp_directory_path();
    fs::create_directories(base);
    // mkdtemp overwrites the six X's in place, so templ then holds the real name.
    std::string templ = (base / (std::string(sTag) + "-XXXXXX")).string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a scratch folder under " + base.string());
    m_path = templ;
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    MakeRemovable(m_path);
    fs::remove_all(m_path, ec);
}

} // namespace testzip
