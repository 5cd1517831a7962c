// The kit's file readers on arbitrary bytes: the device library, JEDEC and
// absolute files. None crashes; a JEDEC or absolute file that reads back
// is written and read again to the same fuses.
#include <cstdint>
#include <string>

#include "pld/abs_file.h"
#include "pld/jedec.h"
#include "pld/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)pld::parse_library(text, "F.DL");
    if (const auto jed = pld::jedec_read(text, "F.JED")) {
        const auto again = pld::jedec_read(pld::jedec_write(jed.value()), "F.JED");
        if (!again || !(again->fuses == jed->fuses) || again->security != jed->security) __builtin_trap();
    }
    if (const auto abs = pld::abs_read(text, "F.ABS")) {
        const auto again = pld::abs_read(pld::abs_write(abs.value()), "F.ABS");
        if (!again || !(again->fuses == abs->fuses) || again->pins.size() != abs->pins.size())
            __builtin_trap();
    }
    return 0;
}
