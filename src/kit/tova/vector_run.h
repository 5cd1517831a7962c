// A vector file run against a design: the columns bound to the design's
// pins, every vector stepped through the simulator and compared.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "tova/design.h"
#include "tova/vectors.h"

namespace tova {

struct VectorResult {
    int line = 0;
    std::string in;           // the inputs as written (0 1 C X)
    std::string expected;     // 0 1 Z X
    std::string actual;       // 0 1 Z, or '?' for a pin that did not settle
    std::vector<int> failed;  // output columns that differ
    bool oscillated = false;
    // When the vector has a preload, or is the first of a design with
    // registers: every register's pin and level as the simulator holds it
    // once the preload is applied (the named ones as given, the others as
    // they were), in cell order.
    std::vector<std::pair<int, bool>> registers;
    bool pass() const { return failed.empty() && !oscillated; }
};

struct Simulation {
    std::string design;
    std::string device;
    std::vector<std::string> inputs;  // column names as ORDER writes them
    std::vector<std::string> outputs;
    std::vector<VectorResult> results;
    std::vector<base::Error> warnings;
    int passed = 0;
    int failed = 0;
};

// Errors (a name that is no signal, an output driven as an input, a
// preload of no register) carry `file` and the line of the fault.
base::Result<Simulation> simulate(const Design& d, const VectorFile& vf, const std::string& file);

// The same a vector at a time, keeping nothing of the vectors run: what
// simulate() does over its vector file, for files of any length.
class VectorRun {
public:
    // Binds the columns of `head` (a vector file's head: its vectors are
    // not looked at) to d's signals. Pre: d and file outlive the run.
    static base::Result<std::unique_ptr<VectorRun>> start(const Design& d, const VectorFile& head,
                                                          const std::string& file);
    ~VectorRun();

    // Runs v after the vectors before it: its result, valid until the next
    // call; warnings about it are appended to `warnings`.
    base::Result<const VectorResult*> step(const Vector& v, std::vector<base::Error>& warnings);
    int passed() const;
    int failed() const;
    size_t count() const;

private:
    struct Impl;
    explicit VectorRun(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tova
