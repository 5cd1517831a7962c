// The circuit TOVA simulates: a programmed AND-OR array as its fuses make
// it, independent of how a device library describes the part. A row of the
// array is one product term; each column of a row reads one signal, true
// or complemented; an intact fuse connects the column to the row's AND. A
// term a GAL's PTD fuse disables is a row with every fuse intact: never
// true.
//
// Signals are numbered 0..pins-1 for the pin levels (pin N is signal N-1)
// and pins..pins+cells-1 for the registers' states. A register holds the
// level its output pin shows when enabled; a feedback that reads the
// flip-flop's other output (a 22V10's /Q behind a buffer that does not
// invert) is a column pair that reads that level complemented.
//
// A device may have an asynchronous-reset row, which while true holds every
// flip-flop at Q = 0, and a synchronous-preset row, which when true at the
// clock's rising edge loads every flip-flop with Q = 1; a register's pin
// shows Q, or /Q when the cell inverts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tova {

constexpr int kMaxColumns = 64;  // one 64-bit word a row

struct Column {
    int signal = 0;           // pin level (pin-1), register state (pins+cell), -1: none (reads low)
    bool complement = false;  // the column reads the signal's complement
};

// One output of the array: its sum rows, its enable and its storage.
struct Cell {
    int pin = 0;              // 1-based pin the cell drives
    std::vector<int> rows;    // rows ORed into the cell's sum
    int oe_row = -1;          // product-term enable; -1 when none
    int oe_pin = 0;           // global enable pin, active low; 0 when none
    bool registered = false;  // D flip-flop clocked by the model's clock pin
    bool inverting = false;   // pin level = complement of the sum (or of D)
};

struct Model {
    std::string device;  // the part's mnemonic, for reports
    int pins = 0;
    int clock_pin = 0;    // 0 when the part has no register clock
    int reset_row = -1;   // asynchronous reset of every register, -1 when none
    int preset_row = -1;  // synchronous preset of every register, -1 when none
    std::vector<Column> columns;
    std::vector<uint64_t> rows;  // bit c set: the fuse of column c is intact
    std::vector<Cell> cells;

    int signals() const { return pins + static_cast<int>(cells.size()); }
    int reg_signal(int cell) const { return pins + cell; }
    // The cell that drives `pin`, or -1.
    int cell_of_pin(int pin) const {
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].pin == pin) return static_cast<int>(i);
        return -1;
    }
};

// "" when the model is sound (columns, rows and cells refer to what exists),
// else what is wrong with it.
std::string check_model(const Model& m);

}  // namespace tova
