// The message table lookup and msg_show with an arbitrary message file and
// arbitrary typed arguments, while a macro plays (so the box opens and
// closes). The box gives back the screen it covered, cell for cell, and
// msg_find only ever points inside the table.
//   input: number (2 bytes), flags, argument count, arguments (kind byte,
//   then 2 bytes of number or a text up to NUL), the table.
#include <vector>

#include "fuzz_support.h"
#include "platform/display.h"
#include "screen/kbd.h"
#include "screen/msg.h"
#include "settings/settings.h"

namespace {

FmtArg read_arg(fz::Reader& in) {
    const uint8_t kind = in.byte();
    if (kind % 3 == 2) return FmtArg(in.piece('\0'));
    const int value = in.byte() | in.byte() << 8;
    if (kind % 3 == 0) return FmtArg(static_cast<int>(static_cast<int16_t>(value)));
    return FmtArg(static_cast<long>(value) * 65599L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Session session("zc");
    fz::Reader in{data, size};
    const int number = in.byte() | in.byte() << 8;
    const uint8_t flags = in.byte();
    std::vector<FmtArg> args;
    for (int n = in.byte() % 7; n > 0; --n) args.push_back(read_arg(in));
    while (args.size() < 6) args.emplace_back("");
    msg_set_table(std::vector<uint8_t>(data + in.pos, data + size));
    settings.macro_no_prompt = flags & 2 ? 1 : 0;
    kbd_start_macro("x");

    const plat::CellBuffer before = plat::frame().cells;
    msg_box_open();
    msg_box_close();
    fz::require(plat::frame().cells == before);

    if (msg_find(number))
        fz::require(msg_text < msg_table.size() && msg_text + msg_text_len <= msg_table.size());
    msg_show(number, flags & 1, {args[0], args[1], args[2], args[3], args[4], args[5]});
    msg_show(1027, true);
    msg_show(2500, false, {args[0], args[1]});
    return 0;
}
