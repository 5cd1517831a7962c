// zidez: the program entry. --help and --version are answered on standard
// output without touching the screen; otherwise zidez takes the terminal,
// runs the shell, and gives the terminal back on every way out.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "shell/shell.h"

namespace {

constexpr const char* kUsage =
    "Usage: zidez [CONFIGFILE]\n"
    "Menu front-end of the ZRM Starter Kit for programmable-logic designs.\n"
    "\n"
    "  CONFIGFILE   configuration file to read at start-up (default ZIDEZ.CFG)\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n";

bool has_option(const std::vector<std::string>& args, const char* option) {
    for (const std::string& a : args)
        if (a == option) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (has_option(args, "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (has_option(args, "--version")) {
        std::printf("zidez %s\n", ZIDEZ_VERSION);
        return 0;
    }

    std::string error;
    auto terminal = plat::TerminalBackend::open(error);
    if (!terminal) {
        std::fprintf(stderr, "zidez: %s\n", error.c_str());
        return 1;
    }
    plat::attach(terminal.get());
    int status = 1;
    std::string failure;
    try {
        status = shell_run(args);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    plat::run_exit_cleanup();
    plat::attach(nullptr);
    terminal.reset();
    if (!failure.empty()) {
        std::fprintf(stderr, "zidez: %s\n", failure.c_str());
        return 1;
    }
    return status;
}
