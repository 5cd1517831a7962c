#include "fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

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

const std::string& scratch() {
    static const std::string dir = [] {
        char templ[] = "/tmp/zidez-fuzz-XXXXXX";
        if (!::mkdtemp(templ) || ::chdir(templ) != 0) std::abort();
        const std::string path = templ;
        ::setenv("PATH", (path + "/nowhere").c_str(), 1);
        ::unsetenv("VISUAL");
        ::unsetenv("EDITOR");
        return path;
    }();
    return dir;
}

std::string write_file(const std::string& name, const std::string& bytes) {
    const std::string path = scratch() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string scratch_listing() {
    std::vector<std::string> entries;
    if (DIR* d = ::opendir(scratch().c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::string(e->d_name) == "..") continue;  // others change it
            struct stat st {};
            const std::string path = scratch() + "/" + e->d_name;
            ::lstat(path.c_str(), &st);
            entries.push_back(std::string(e->d_name) + " " + std::to_string(st.st_size) + " " +
                              std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
        }
        ::closedir(d);
    }
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& e : entries) out += e + "\n";
    return out;
}

}  // namespace fz
