// zidez_bench: the in-process benchmarks (Google Benchmark flags), or, with
// --make-dir N / --make-nomatch N / --make-doc BYTES, only make that data set and print its
// directory, for the terminal benchmarks to use the very same data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-dir") == 0) {
        std::printf("%s\n", zb::directory_of(std::atoi(argv[2])).c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--make-nomatch") == 0) {
        std::printf("%s\n", zb::nomatch_directory_of(std::atoi(argv[2])).c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--make-doc") == 0) {
        std::printf("%s\n", zb::document_of(std::atoll(argv[2])).c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
