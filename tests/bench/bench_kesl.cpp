// Whole compiles of KESL, in-process: read the design and the library,
// parse, fit, minimise, and write NAME.JED, .LST, .ABS and .DOC (options
// j, l, a, x, f), at each minimisation level. Prints the median of five
// runs for each design and level in milliseconds.
//   bench_kesl LIBRARY.DL DESIGN.PLD...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kesl/compile.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_kesl LIBRARY.DL DESIGN.PLD...\n");
        return 2;
    }
    char tmpl[] = "/tmp/bench_kesl_XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    std::printf("%-12s %8s %8s %8s %8s %8s   (ms, median of 5, whole compile with j l a x f)\n", "design",
                "m0", "m1", "m2", "m3", "m4");
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const fs::path src = argv[i];
        fs::copy_file(src, dir / src.filename(), fs::copy_options::overwrite_existing);
        std::printf("%-12s", src.stem().c_str());
        for (const char* level : {"m0", "m1", "m2", "m3", "m4"}) {
            std::vector<double> ms;
            for (int run = 0; run < 5; ++run) {
                kesl::Request r;
                r.flags = std::string("jlaxfu") + level;
                r.library = argv[1];
                r.design = (dir / src.stem()).string();
                r.version = "bench";
                kesl::Compilation c;
                const auto t0 = std::chrono::steady_clock::now();
                const kesl::Outcome out = kesl::compile(r, c);
                const auto t1 = std::chrono::steady_clock::now();
                if (out.status != 0) {
                    std::fprintf(stderr, "%s %s: %s\n", src.c_str(), level,
                                 out.errors.empty() ? "" : out.errors[0].c_str());
                    status = 1;
                }
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
            std::sort(ms.begin(), ms.end());
            std::printf(" %8.2f", ms[2]);
        }
        std::printf("\n");
    }
    fs::remove_all(dir);
    return status;
}
