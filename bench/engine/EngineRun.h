#pragma once
// One engine call over a whole archive through the C interface, with callbacks that only
// count (and, when asked, print): what the benchmark programs time.
#include <cstdint>
#include <string>

namespace enginebench {

enum class Mode { List, Extract, Test };

struct Run {
    Mode mode = Mode::List;
    std::string archive;
    std::string folder;   // extraction target
    std::string password; // answer to every password request; empty: none given
    bool verbose = false; // print the engine's messages and listed members on stdout
};

struct RunResult {
    int32_t result = 0;   // the engine's result
    uint64_t members = 0; // members listed, or members the engine went through
};

// Not reentrant: the engine's callbacks carry no context.
RunResult RunEngine(const Run& run);

} // namespace enginebench
