// The minimisers' benchmark driver: minimises a single-output function read
// from a Berkeley PLA file, or checks a result against the function by truth
// table. bench_min.py runs it beside espresso.
//
//   bench_min -m LEVEL [-b BUDGET_MS] FILE.pla     prints the terms as PLA
//   bench_min --check FUNCTION.pla RESULT.pla      exit 0 when RESULT implements FUNCTION
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kesl/min/minimise.h"

namespace {

using kesl::min::Cover;
using kesl::min::Cube;

// A negative inputs means that no .i line has been read yet. on holds the terms that must be
// covered, dc those that may be.
struct Pla {
    int inputs = -1;
    Cover on, dc;
};

// Fills pla from one file and returns false with error set at the first problem; pla may then be
// partly filled. The failing returns use the comma operator: the message is assigned, then false
// is the value returned.
bool read_pla(const char* path, Pla& pla, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = std::string("cannot open ") + path, false;
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        std::istringstream words(line);
        std::string a, b;
        if (!(words >> a) || a[0] == '#') continue;
        if (a == ".i") {
            words >> pla.inputs;
        } else if (a == ".o") {
            int outputs = 0;
            words >> outputs;
            if (outputs != 1) return error = "only single-output functions", false;
        } else if (a == ".e" || a == ".end") {
            // Whatever follows the end mark is ignored.
            break;
        } else if (a[0] == '.') {
            continue;  // .p, .type fd, .ilb, .ob
        } else {
            words >> b;
            // A term before the .i line fails here, as inputs is still -1. The limit of 64 keeps
            // the shifts below within a 64-bit mask.
            if (pla.inputs < 0 || pla.inputs > 64 || int(a.size()) != pla.inputs || b.size() != 1)
                return error = std::string(path) + ":" + std::to_string(lineno) + ": bad term", false;
            // Column v of the text becomes bit v, leftmost column lowest. "1-0" sets care to
            // binary 101 and value to 001; the dash leaves its bit clear in both.
            Cube c;
            for (int v = 0; v < pla.inputs; ++v) {
                if (a[v] == '-' || a[v] == '2') continue;
                c.care |= 1ull << v;
                if (a[v] == '1') c.value |= 1ull << v;
            }
            // A term with any other output, such as 0, is dropped: points in neither cover count
            // as off.
            if (b == "1")
                pla.on.push_back(c);
            else if (b == "-" || b == "2")
                pla.dc.push_back(c);
        }
    }
    if (pla.inputs < 0) return error = std::string(path) + ": no .i line", false;
    return true;
}

// The points of a cover, one bit a point (inputs <= 24).
std::vector<bool> points(const Cover& f, int n) {
    // One bit for each input combination, so 24 inputs take 16,777,216 bits, or 2 MB.
    std::vector<bool> t(std::size_t(1) << n, false);
    for (const Cube& c : f) {
        std::uint64_t free = ~c.care & ((1ull << n) - 1);
        // Every subset of the free variables, added to the cube's values.
        for (std::uint64_t s = 0;; s = (s - free) & free) {
            t[c.value | s] = true;
            if (s == free) break;
        }
    }
    return t;
}

// Returns 0 when the result implements the function, 1 at the first wrong point and 2 when the
// files can't be compared.
int check(const char* function, const char* result) {
    Pla f, r;
    std::string error;
    if (!read_pla(function, f, error) || !read_pla(result, r, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    // The limit is tested before the tables are built, since each further input doubles them.
    if (f.inputs != r.inputs || f.inputs > 24) {
        std::cerr << "inputs differ or exceed 24\n";
        return 2;
    }
    // Only the result's on terms count as its cover; its own don't-care terms are not looked at.
    std::vector<bool> on = points(f.on, f.inputs), dc = points(f.dc, f.inputs), got = points(r.on, f.inputs);
    for (std::size_t p = 0; p < on.size(); ++p) {
        // The on test comes first and ignores dc, so a point listed in both must still be covered.
        // A point only in dc passes either way.
        if (on[p] && !got[p]) return std::cerr << "on-point " << p << " not covered\n", 1;
        if (got[p] && !on[p] && !dc[p]) return std::cerr << "off-point " << p << " covered\n", 1;
    }
    std::cout << "ok " << r.on.size() << "\n";
    return 0;
}

// The reverse of read_pla's term parsing: care 101 with value 001 and three inputs prints as "1-0
// 1". The shift binds tighter than the &, so each test picks out bit v.
void write_pla(const Cover& f, int n) {
    std::string out = ".i " + std::to_string(n) + "\n.o 1\n.p " + std::to_string(f.size()) + "\n";
    for (const Cube& c : f) {
        for (int v = 0; v < n; ++v) out += (c.care >> v & 1) ? ((c.value >> v & 1) ? '1' : '0') : '-';
        out += " 1\n";
    }
    out += ".e\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--check") return check(argv[2], argv[3]);
    kesl::min::Options opt;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-m" && i + 1 < argc)
            opt.level = kesl::min::Level(std::atoi(argv[++i]));
        else if (a == "-b" && i + 1 < argc)
            opt.budget = std::chrono::milliseconds(std::atol(argv[++i]));
        else
            file = argv[i];
    }
    // atoi gives an unchecked number, so the level is held to 0 to 4 here before it reaches the
    // minimiser.
    if (!file || int(opt.level) < 0 || int(opt.level) > 4) {
        std::cerr << "usage: bench_min -m LEVEL [-b BUDGET_MS] FILE.pla | --check FUNCTION.pla RESULT.pla\n";
        return 2;
    }
    Pla pla;
    std::string error;
    if (!read_pla(file, pla, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    kesl::min::Report report;
    Cover r = kesl::min::minimise(pla.on, pla.dc, pla.inputs, opt, report);
    // Notices go to stderr, so stdout carries nothing but the PLA text.
    if (report.exact_abandoned) std::cerr << "exact search abandoned at the budget\n";
    write_pla(r, pla.inputs);
    // Status 3 still comes with a written cover; it tells a caller that the exact search ran out
    // of budget.
    return report.exact_abandoned ? 3 : 0;
}
