// The message table lookup and msg_show with an arbitrary message file and
// arguments, while a macro plays (so the box opens and closes).
#include "fuzz_support.h"
#include "platform/display.h"
#include "screen/kbd.h"
#include "screen/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Session session("zc");
    if (size < 2) return 0;
    const int number = data[0] | data[1] << 8;
    msg_set_table(std::vector<uint8_t>(data + 2, data + size));
    kbd_start_macro("x");
    const plat::CellBuffer before = plat::frame().cells;
    msg_box_open();
    msg_box_close();
    if (plat::frame().cells != before) __builtin_trap();
    msg_show(number, number & 1, {"text", 42, 70000L, "%n%s", -1, "x"});
    msg_show(1027, true);
    msg_show(2500, false, {1, 2});
    return 0;
}
