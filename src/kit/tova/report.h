// The results of a simulation as text: the vector table (one line a
// vector: inputs, expected and actual outputs, pass or FAIL with the
// failing signals), the ASCII waveforms, and the summary line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tova/vector_run.h"

namespace tova {

std::string report_title(const Simulation& s, const std::string& si_name);
std::string report_table(const Simulation& s);
std::string report_waves(const Simulation& s, int width = 80);
// "N vectors, N passed, N failed"
std::string report_summary(const Simulation& s);
std::string report_summary(size_t vectors, int passed, int failed);

// The table a row at a time, as report_table() lays it out: its form
// chosen from the names alone.
class TableWriter {
public:
    TableWriter(std::vector<std::string> inputs, std::vector<std::string> outputs);
    // The lines above the rows.
    std::string head() const;
    // Appends the row of result r, the index-th vector (from 0).
    void row(std::string& t, size_t index, const VectorResult& r) const;

private:
    std::vector<std::string> inputs_, outputs_;
    bool compact_ = false;
};

// The waveforms a vector at a time, as report_waves() draws them: a block
// of vectors is drawn once the line is full, so only a block is held.
class WaveWriter {
public:
    WaveWriter(std::vector<std::string> inputs, std::vector<std::string> outputs, int width = 80);
    // Appends the section's heading to t.
    void begin(std::string& t) const;
    // Takes the next result; appends a block to t when one is complete.
    void add(std::string& t, const VectorResult& r);
    // Appends what is left (and the empty block of a run of no vectors).
    void finish(std::string& t);

private:
    void block(std::string& t);

    std::vector<std::string> inputs_, outputs_;
    size_t namew_ = 0, per_ = 1;
    size_t from_ = 0;  // the index of the block's first vector
    struct Held {
        std::string in, actual;
        bool pass = true;
    };
    std::vector<Held> held_;  // the block's vectors
    Held prev_;               // the vector before the block
};

}  // namespace tova
