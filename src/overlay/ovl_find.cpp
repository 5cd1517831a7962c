// Overlay search and check: a file is looked for in the current directory,
// then along PATH, then in the kit directories beside the executable; an
// overlay's header must carry this program's code and data addresses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/kit_dirs.h"
#include "overlay/overlay.h"
#include "platform/process.h"
#include "screen/win.h"

std::string ovl_path;
uint32_t ovl_data_limit = OVL_DATA_BASE + OVL_DATA_AREA;

namespace {

void report(int row_title, const char* title, int row_name, const std::string& name) {
    win_clear(PANE_MESSAGE);
    win_printf(PANE_MESSAGE, row_title, 'C', "%s", title);
    win_printf(PANE_MESSAGE, row_name, 'C', "%s", win_fit_tail(PANE_MESSAGE, name));
}

}  // namespace

void overlay_reset() {
    ovl_path.clear();
    config_faults.clear();
    config_file_named = false;
    ovl_data_limit = OVL_DATA_BASE + OVL_DATA_AREA;
}

int ovl_search_path(const std::string& name, std::string& out_path) {
    out_path = name;
    if (name.find('/') != std::string::npos) return kit_file_exists(out_path) ? 1 : 0;
    if (kit_file_exists(out_path)) return 1;
    for (const auto& dirs : {kit_path_dirs(plat::env("PATH").value_or("")), kit_home_dirs()}) {
        for (const std::string& dir : dirs) {
            out_path = dir + name;
            if (kit_file_exists(out_path)) return 1;
        }
    }
    return 0;
}

int ovl_find(const std::string& name, int show_errors) {
    ovl_path = name + ".OVR";
    std::string candidate;
    if (!ovl_search_path(ovl_path, candidate)) {
        if (show_errors) report(4, "Overlay file not found:", 5, ovl_path);
        return 0;
    }
    ovl_path = candidate;
    const int fd = ::open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        if (show_errors) report(4, "Overlay file not found:", 5, ovl_path);
        return 0;
    }
    unsigned char words[8] = {};
    const ssize_t got = ::read(fd, words, sizeof words);
    ::close(fd);
    const unsigned code_address = words[2] | words[3] << 8;
    const unsigned data_address = words[6] | words[7] << 8;
    if (got < 8 || code_address != OVL_CODE_BASE || data_address != OVL_DATA_BASE) {
        if (show_errors) report(3, "Invalid overlay file:", 4, fmt("%s.OVR", name));
        return 0;
    }
    ovl_path.resize(ovl_path.size() - 4);
    return 1;
}
