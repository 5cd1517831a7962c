// Packing an overlay file: the 14-byte header (seven little-endian words:
// magic, code address, code size, data address, data size, uninitialised
// size, entry) followed by the code image (Lua source text) and the data
// image.
#pragma once

#include <cstdint>
#include <string>

#include "overlay/overlay.h"

inline constexpr size_t OVL_HEADER_SIZE = 14;

struct OvlHeader {
    uint16_t magic = OVL_MAGIC;
    uint16_t code_address = OVL_CODE_BASE;
    uint16_t code_size = 0;
    uint16_t data_address = OVL_DATA_BASE;
    uint16_t data_size = 0;
    uint16_t uninitialised_size = 0;
    uint16_t entry = OVL_CODE_BASE;
};

// Builds the file in out. The sizes in `header` are filled in from the
// images. Unless `unchecked`, refuses (false, with the reason) a code image
// that is bytecode or holds a NUL, and images that the loader would refuse;
// unchecked still refuses what the 16-bit fields cannot hold.
bool ovl_pack(const std::string& code, const std::string& data, OvlHeader header, bool unchecked,
              std::string& out, std::string& error);

// Reads the header words back (false when shorter than the header).
bool ovl_read_header(const std::string& file, OvlHeader& header);
