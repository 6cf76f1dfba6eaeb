// create_floor: the files of an archive made in an empty folder with the calls a plain
// extractor makes for each (the folders on the way, then create the name, write, set the
// time, close), their bytes taken from memory: nothing is read from the archive after its
// directory and nothing is decoded. The floor bench/compare sets the small-files rows
// against: what the file system alone costs for those files.
//
//   build/bin/create_floor <archive> <empty folder>    prints "seconds=<time>"
#include "directory/CentralDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The folder descriptor for a path inside the target ("" is the target), made on first use.
class Folders {
public:
    explicit Folders(int root) { m_open[""] = root; }
    ~Folders()
    {
        for (const auto& [path, fd] : m_open)
            if (!path.empty())
                close(fd);
    }

    int Open(const std::string& path)
    {
        if (auto it = m_open.find(path); it != m_open.end())
            return it->second;
        const size_t slash = path.rfind('/');
        const int parent = Open(slash == std::string::npos ? std::string() : path.substr(0, slash));
        const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
        if (parent < 0 || (mkdirat(parent, leaf.c_str(), 0755) != 0 && errno != EEXIST))
            return -1;
        const int fd = openat(parent, leaf.c_str(), O_DIRECTORY | O_PATH | O_CLOEXEC);
        m_open[path] = fd;
        return fd;
    }

private:
    std::unordered_map<std::string, int> m_open;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: create_floor <archive> <empty folder>\n");
        return 64;
    }
    crvx::CentralDirectory cd;
    if (!cd.Open(argv[1])) {
        std::fprintf(stderr, "create_floor: %s: %s\n", argv[1], cd.Problem().c_str());
        return 1;
    }
    const int root = open(argv[2], O_DIRECTORY | O_PATH | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[2]);
        return 1;
    }
    uint64_t largest = 0;
    for (const crvx::Member& m : cd.Members())
        largest = std::max(largest, m.uncompressedSize);
    if (largest > (64u << 20)) {
        std::fprintf(stderr, "create_floor: for archives of small members (the largest is %llu bytes)\n",
                     static_cast<unsigned long long>(largest));
        return 1;
    }
    const std::vector<char> bytes(static_cast<size_t>(largest), 'x');
    const timespec times[2] = {{1592224440, 0}, {1592224440, 0}};

    const auto start = std::chrono::steady_clock::now();
    Folders folders(root);
    size_t made = 0;
    for (const crvx::Member& m : cd.Members()) {
        const std::string name(cd.Name(m));
        if (name.empty() || name.find("..") != std::string::npos || name.front() == '/')
            continue;  // only the plain names the bench archives hold
        if (name.back() == '/') {
            folders.Open(name.substr(0, name.size() - 1));
            continue;
        }
        const size_t slash = name.rfind('/');
        const int dir = folders.Open(slash == std::string::npos ? std::string() : name.substr(0, slash));
        const char* leaf = name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        const int fd = openat(dir, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "create_floor: %s: cannot be made\n", name.c_str());
            return 1;
        }
        const bool ok = write(fd, bytes.data(), m.uncompressedSize) == static_cast<ssize_t>(m.uncompressedSize) &&
                        futimens(fd, times) == 0;
        if (close(fd) != 0 || !ok) {
            std::fprintf(stderr, "create_floor: %s: cannot be written\n", name.c_str());
            return 1;
        }
        ++made;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(root);
    std::printf("seconds=%.3f files=%zu\n", seconds, made);
    return 0;
}
