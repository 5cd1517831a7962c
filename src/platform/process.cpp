// Process services: the command processor (/bin/sh, spawned so that a
// processor that cannot start is told apart from a command that fails), the
// environment, the machine model byte, and the program's exit paths.
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"

extern char** environ;

namespace plat {
namespace {

CommandRunner g_runner;
std::string g_processor = "/bin/sh";
std::function<void()> g_cleanup;
ExitHandler g_exit_handler;

// Ignores SIGINT and SIGQUIT while a child runs, as system() does, so a
// Ctrl-C ends the child and not the program.
struct IgnoreInterrupts {
    struct sigaction old_int{}, old_quit{};
    IgnoreInterrupts() {
        struct sigaction ign{};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGINT, &ign, &old_int);
        sigaction(SIGQUIT, &ign, &old_quit);
    }
    ~IgnoreInterrupts() {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
    }
};

int spawn_shell(const std::string& command_line) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::string arg0 = "sh", dash_c = "-c", cmd = command_line;
    char* argv[] = {arg0.data(), dash_c.data(), cmd.data(), nullptr};
    IgnoreInterrupts guard;
    pid_t pid = -1;
    int rc = posix_spawn(&pid, g_processor.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return -1;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int run_command(const std::string& command_line) {
    hand_over();
    if (g_runner) return g_runner(command_line);
    return spawn_shell(command_line);
}

void set_command_runner(CommandRunner runner) { g_runner = std::move(runner); }

void set_command_processor(const std::string& path) { g_processor = path.empty() ? "/bin/sh" : path; }

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

uint8_t machine_model_byte() {
    auto id = env("ZIDEZ_MACHINE_ID");
    if (!id || id->empty()) return 0xFC;
    char* end = nullptr;
    unsigned long value = std::strtoul(id->c_str(), &end, 16);
    if (*end != '\0' || value > 0xFF) return 0xFC;
    return static_cast<uint8_t>(value);
}

std::string shell_quote(const std::string& word) {
    static const char kSafe[] = "_./+-,:@%^=";
    bool plain = !word.empty();
    for (unsigned char c : word) {
        if (!std::isalnum(c) && !std::strchr(kSafe, c)) plain = false;
        if (c >= 0x80) plain = false;
    }
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

void set_exit_cleanup(std::function<void()> cleanup) { g_cleanup = std::move(cleanup); }

void run_exit_cleanup() {
    if (g_cleanup) {
        auto cleanup = std::move(g_cleanup);
        g_cleanup = nullptr;
        cleanup();
    }
}

void set_exit_handler(ExitHandler handler) { g_exit_handler = std::move(handler); }

void exit_program(int code, const std::string& text) {
    if (g_exit_handler) {
        g_exit_handler(code, text);
        std::abort();  // a handler must not return
    }
    run_exit_cleanup();
    if (!text.empty()) {
        ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
        (void)ignored;
    }
    std::exit(code);
}

}  // namespace plat

namespace plat {

std::string executable_dir() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace plat
