// fmt_format with an arbitrary format and arbitrary typed arguments.
#include <vector>

#include "fuzz_support.h"
#include "screen/fmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Reader in{data, size};
    const std::string format = in.piece('\0');
    std::vector<FmtArg> args;
    while (!in.done() && args.size() < 8) {
        const uint8_t kind = in.byte();
        const int value = in.byte() | in.byte() << 8;
        if (kind % 3 == 0)
            args.emplace_back(static_cast<int>(static_cast<int16_t>(value)));
        else if (kind % 3 == 1)
            args.emplace_back(static_cast<long>(value) << 8);
        else
            args.emplace_back(in.piece('\0'));
    }
    const std::string out = fmt_format(format, args);
    // Every byte of output comes from the format, an argument, digits or padding:
    // a width is at most 32767 per conversion.
    if (out.size() > format.size() * 40000 + 1000000) __builtin_trap();
    return 0;
}
