// GAL devices: one array whose cells a mode (the SYN and AC0 fuses) and a
// fuse or two a cell (AC1, XOR) configure. A configured mode is a plain
// Device, so that the fitter and the simulator need not know GALs:
//  - simple mode: a cell is a combinational output of all its rows, always
//    enabled, or (AC1 = 1) an input on its feedback column; a cell with no
//    feedback column (a 16V8's pins 15 and 16) is an output whatever its
//    AC1, as a map is read;
//  - complex mode: every cell combinational, its first row the enable term;
//  - registered mode: a cell is a register (AC1 = 0) or (AC1 = 1) a
//    combinational output whose first row is the enable term.
// XOR = 1: the pin shows the OR; 0: its complement (an inverting cell).
//
// A device of configurable cells (a 22V10) has no modes: each cell is
// registered (S1 = 0) or combinational (S1 = 1) and shows the OR (S0 = 1) or
// its complement (S0 = 0) on its own, with its enable row either way. A
// registered cell feeds back its flip-flop's /Q, which is the pin's level
// only when the cell inverts; a combinational one feeds back the pin. A
// power-down fuse, where the device has one, is programmed off (0), so that
// its pin stays an ordinary input.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "pld/device.h"
#include "pld/fuse_map.h"

namespace pld {

struct GalCell {
    bool ac1 = false;        // AC1; on a configurable cell S1 (combinational)
    bool inverting = false;  // XOR = 0; on a configurable cell S0 = 0

    bool operator==(const GalCell&) const = default;
};

// The mode's device with its cells configured, cells in the mode's order.
Device gal_configure(const Device& mode, const std::vector<GalCell>& cells);

// The configuration a fuse map programs, read from its mode and cell fuses.
base::Result<Device> gal_from_fuses(const Device& gal, const FuseMap& fuses);

// True when `row`'s product-term-disable fuse (the device's "ptd" run, one
// fuse a row, 1 keeps the term) is 0: the term is gone from the array and
// reads false whatever its AND fuses say. False on a device without one.
bool term_disabled(const Device& dev, const FuseMap& fuses, int row);

// Sets the mode bits, each cell's AC1 and XOR (or S1 and S0) fuses, the
// power-down fuse off, every product term's
// PTD fuse (all terms kept: unused rows are off through their intact
// fuses) and the signature row (text, up to 8 bytes, most significant bit
// first; the rest 0).
void gal_program(const Device& gal, const Device& mode, const std::vector<GalCell>& cells,
                 const std::string& signature, FuseMap& fuses);

}  // namespace pld
