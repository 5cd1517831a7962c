// The file and environment functions of the zidez table: the kit-file
// lookup, reading a text file (regular files only, size-capped, never a
// FIFO or device that could block), opening the command file of operator
// answers, and reading an environment variable. Nothing here writes a file
// or runs a program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "overlay/overlay.h"
#include "overlay/sandbox.h"
#include "overlay/sandbox_api.h"
#include "platform/process.h"
#include "shell/settings.h"

namespace sbx {
namespace {

// Opens a regular file for reading; -1 with the reason otherwise.
int open_regular(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return -1;
    }
    return fd;
}

// Where a kit file is found: the current directory, PATH, the kit
// directories. Returns the path, or nil and the last candidate tried.
int find_file(lua_State* L) {
    const std::string name = arg_text(L, 1, "the file name");
    std::string path;
    const bool found = !name.empty() && ovl_search_path(name, path);
    if (found) {
        push(L, path);
        return 1;
    }
    lua_pushnil(L);
    push(L, path);
    return 2;
}

int read_file(lua_State* L) {
    const std::string path = arg_text(L, 1, "the path");
    std::string reason;
    const int fd = open_regular(path, reason);
    if (fd < 0) return fail(L, reason);
    std::string text;
    char block[65536];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (text.size() + static_cast<size_t>(got) > SANDBOX_READ_CAP) {
            ::close(fd);
            return fail(L, "larger than " + std::to_string(SANDBOX_READ_CAP) + " bytes");
        }
        text.append(block, static_cast<size_t>(got));
    }
    const bool failed = got < 0;
    ::close(fd);
    if (failed) return fail(L, std::strerror(errno));
    push(L, text);
    return 1;
}

// Operator answers come from this file from now on, one line per answer.
int open_command_file(lua_State* L) {
    const std::string path = arg_text(L, 1, "the path");
    std::string reason;
    const int fd = open_regular(path, reason);
    if (fd < 0) return fail(L, reason);
    std::FILE* file = ::fdopen(fd, "r");
    if (!file) {
        ::close(fd);
        return fail(L, std::strerror(errno));
    }
    if (cmd_file) std::fclose(cmd_file);
    cmd_file = file;
    cmd_file_name = path;
    cmd_file_state = 1;
    cmd_file_active = 1;
    lua_pushboolean(L, 1);
    return 1;
}

int getenv(lua_State* L) {
    const std::string name = arg_text(L, 1, "the variable's name");
    const auto value = plat::env(name.c_str());
    if (value) push(L, *value);
    else lua_pushnil(L);
    return 1;
}

constexpr luaL_Reg kFunctions[] = {
    {"find_file", api<find_file>},
    {"read_file", api<read_file>},
    {"open_command_file", api<open_command_file>},
    {"getenv", api<getenv>},
    {nullptr, nullptr},
};

}  // namespace

void open_files(lua_State* L) { luaL_setfuncs(L, kFunctions, 0); }

}  // namespace sbx
