// zidez: the program entry. --help and --version are answered on standard
// output without touching the screen; otherwise zidez takes the terminal,
// runs the shell, and gives the terminal back on every way out.
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Answers on standard output. A text that cannot be written (a full disk,
// a closed pipe) is an error, not a success.
int answer(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "zidez: write error: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (has_option(args, "--help")) return answer(kUsage);
    if (has_option(args, "--version")) return answer(std::string("zidez ") + ZIDEZ_VERSION + "\n");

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
