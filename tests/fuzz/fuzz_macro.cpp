// The macro player on an arbitrary macro text; the abort/continue box is
// answered by turns with C and A.
#include "fuzz_support.h"
#include "screen/kbd.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Session session("cAx\r");
    fz::Reader in{data, size};
    settings.macro_no_prompt = in.byte() & 1;
    kbd_start_macro(std::string(reinterpret_cast<const char*>(data + in.pos), size - in.pos));
    // A macro of 255 characters yields at most 255 keys before it ends.
    for (int i = 0; i < 600 && macro_active == 1; ++i) kbd_get_key();
    if (macro_active == 1) __builtin_trap();
    return 0;
}
