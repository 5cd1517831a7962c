// The file and environment functions of the zidez table: the kit-file
// lookup, reading a text file (regular files only, size-capped, never a
// FIFO or device that could block), opening the command file of operator
// answers, and reading an environment variable. Nothing here writes a file
// or runs a program.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "files/config_dir.h"
#include "files/kit_dirs.h"
#include "files/line_input.h"
#include "overlay/overlay.h"
#include "overlay/sandbox.h"
#include "overlay/sandbox_api.h"
#include "platform/process.h"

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

bool same_ignoring_case(const char* a, const std::string& b) {
    if (std::strlen(a) != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool is_directory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory part of a found path as it is spelt on disk: each
// component matched exactly, else without regard to case.
std::string on_disk(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || is_directory(path.substr(0, slash + 1))) return path;
    std::string done = path[0] == '/' ? "/" : "";
    size_t pos = done.size();
    while (pos <= slash) {
        const size_t end = path.find('/', pos);
        const std::string comp = path.substr(pos, end - pos);
        pos = end + 1;
        if (comp.empty()) continue;
        std::string next = done + comp;
        if (!is_directory(next)) {
            if (DIR* d = ::opendir(done.empty() ? "." : done.c_str())) {
                while (const dirent* e = ::readdir(d))
                    if (same_ignoring_case(e->d_name, comp) && is_directory(done + e->d_name)) {
                        next = done + e->d_name;
                        break;
                    }
                ::closedir(d);
            }
        }
        done = next + "/";
    }
    return done + path.substr(slash + 1);
}

// Where a kit file is found: the current directory, PATH, the kit
// directories. Returns the path as spelt on disk, or nil and the last
// candidate tried.
int find_file(lua_State* L) {
    const std::string name = arg_text(L, 1, "the file name");
    std::string path;
    const bool found = !name.empty() && ovl_search_path(name, path);
    if (found) {
        push(L, on_disk(path));
        return 1;
    }
    lua_pushnil(L);
    push(L, path);
    return 2;
}

// Where the configuration file is found: the current directory, the
// user's configuration directory, then as a kit file (PATH, the kit
// directories). A name with a '/' is that path only.
int find_config(lua_State* L) {
    const std::string name = arg_text(L, 1, "the file name");
    std::string path = name;
    bool found = !name.empty() && kit_file_exists(path);
    if (!found && !name.empty() && name.find('/') == std::string::npos) {
        if (const std::string dir = config_dir(); !dir.empty()) {
            path = dir + name;
            found = kit_file_exists(path);
        }
        if (!found) found = ovl_search_path(name, path);
    }
    if (found) {
        push(L, on_disk(path));
        return 1;
    }
    lua_pushnil(L);
    push(L, name);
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
    {"find_config", api<find_config>},
    {"read_file", api<read_file>},
    {"open_command_file", api<open_command_file>},
    {"getenv", api<getenv>},
    {nullptr, nullptr},
};

}  // namespace

void open_files(lua_State* L) { luaL_setfuncs(L, kFunctions, 0); }

}  // namespace sbx
