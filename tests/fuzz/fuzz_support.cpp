#include "fuzz_support.h"

#include "platform/display.h"
#include "platform/process.h"
#include "shell/shell.h"

namespace fz {

Session::Session(std::string answers) : answers_(std::move(answers)) {
    shell_reset_all();
    plat::attach(&backend);
    plat::set_command_runner([](const std::string&) { return 0; });
    backend.on_idle = [this] {
        backend.type(static_cast<unsigned char>(answers_[next_++ % answers_.size()]));
    };
    shell_draw_screen();
}

Session::~Session() {
    plat::attach(nullptr);
    plat::set_command_runner({});
    shell_reset_all();
}

std::string Reader::piece(char sep) {
    std::string out;
    while (pos < size && data[pos] != static_cast<uint8_t>(sep)) out += static_cast<char>(data[pos++]);
    if (pos < size) ++pos;
    return out;
}

}  // namespace fz
