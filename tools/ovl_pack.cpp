// The overlay packer's core: header words, the checks that keep a packed
// overlay loadable, and the reverse reading used by its tests.
#include "ovl_pack.h"

namespace {

// Builds an overlay image in memory and reads its header words back. ovl_pack takes the sizes from
// the two images, lets loadable judge the completed header unless unchecked is set, and then
// writes the words followed by code and data. put_word and word_at share the low-byte-first order,
// and ovl_read_header relies on the word order used in ovl_pack, so both sides must change
// together.
void put_word(std::string& out, uint16_t w) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
}

// The casts to unsigned char stop bytes from 0x80 up being sign-extended into the other half. The
// caller ensures that offset + 1 is inside s.
uint16_t word_at(const std::string& s, size_t offset) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[offset]) |
                                 static_cast<unsigned char>(s[offset + 1]) << 8);
}

bool loadable(const std::string& code, const OvlHeader& h, std::string& error) {
    if (code.rfind("\x1bLua", 0) == 0) {
        error = "the code image is Lua bytecode; overlays carry source text only";
        return false;
    }
    if (code.find('\0') != std::string::npos) {
        error = "the code image holds a NUL byte; it must be source text";
        return false;
    }
    if (h.magic != OVL_MAGIC || h.code_address != OVL_CODE_BASE || h.data_address != OVL_DATA_BASE) {
        error =
            "the magic word and the two addresses must be this program's (use --unchecked for a test file)";
        return false;
    }
    // Summed in 32 bits, as three 16-bit words could wrap round and appear to fit. An end exactly
    // at the area's limit is accepted.
    const uint32_t end = uint32_t{h.data_address} + h.data_size + h.uninitialised_size;
    if (end > OVL_DATA_BASE + OVL_DATA_AREA) {
        error = "data image and uninitialised data exceed the " + std::to_string(OVL_DATA_AREA) +
                "-byte overlay data area";
        return false;
    }
    return true;
}

}  // namespace

bool ovl_pack(const std::string& code, const std::string& data, OvlHeader header, bool unchecked,
              std::string& out, std::string& error) {
    // Must come before the casts below, which would otherwise cut 65536 down to 0.
    if (code.size() > 0xFFFF || data.size() > 0xFFFF) {
        error = "an image is larger than 65535 bytes, the most a header word can give";
        return false;
    }
    // Both sizes are set before loadable runs, because it adds data_size to find the end of the
    // data.
    header.code_size = static_cast<uint16_t>(code.size());
    header.data_size = static_cast<uint16_t>(data.size());
    // A refusal returns before out is cleared, so its old contents remain.
    if (!unchecked && !loadable(code, header, error)) return false;
    out.clear();
    for (uint16_t w : {header.magic, header.code_address, header.code_size, header.data_address,
                       header.data_size, header.uninitialised_size, header.entry})
        put_word(out, w);
    out += code;
    out += data;
    return true;
}

bool ovl_read_header(const std::string& file, OvlHeader& h) {
    // Checked first, so h stays untouched on failure and word_at never reads past the end.
    if (file.size() < OVL_HEADER_SIZE) return false;
    h.magic = word_at(file, 0);
    h.code_address = word_at(file, 2);
    h.code_size = word_at(file, 4);
    h.data_address = word_at(file, 6);
    h.data_size = word_at(file, 8);
    h.uninitialised_size = word_at(file, 10);
    h.entry = word_at(file, 12);
    return true;
}
