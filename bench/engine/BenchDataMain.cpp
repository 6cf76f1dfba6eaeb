// engine_bench_data <folder> [--quick]: writes the benchmark archives that are missing from
// folder (see BenchData.h for what they hold).
#include "bench/engine/BenchData.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "--quick")) || argc > 3) {
        std::fprintf(stderr, "usage: engine_bench_data <folder> [--quick]\n");
        return 64;
    }
    try {
        enginebench::GenerateMissing(argv[1], argc == 3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
