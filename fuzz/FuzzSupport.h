// Helpers the harnesses share: the fuzzer's bytes as a file the engine can open by name,
// and a way to stop the run on a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvexfuzz {

// The bytes in an unnamed in-memory file; Path() opens it like any regular file.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool Ok() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

// Prints what broke and aborts, so libFuzzer keeps the input.
[[noreturn]] void Broken(const std::string& what);

}  // namespace corvexfuzz
