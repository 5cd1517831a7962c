// The kit search directories and the existence test every kit search uses.
#include "files/kit_dirs.h"

#include "files/dir.h"
#include "platform/process.h"

// Builds an ordered list of directory prefixes and tests whether a candidate path names a file.
// Apart from the empty prefix for the current directory, a file name is meant to be appended
// directly, so executable_dir must supply its own trailing '/'.
std::vector<std::string> kit_path_dirs(std::string_view path_value) {
    std::vector<std::string> dirs;
    size_t start = 0;
    for (;;) {
        const size_t end = path_value.find(':', start);
        std::string dir(path_value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // For "/usr/bin::/opt/" this gives "/usr/bin/", "/" and "/opt/".
        if (dir.empty() || dir.back() != '/') dir += '/';
        dirs.push_back(std::move(dir));
        if (end == std::string_view::npos) return dirs;
        start = end + 1;
    }
}

std::vector<std::string> kit_home_dirs() {
    const std::string exe = plat::executable_dir();
    if (exe.empty()) return {};
    return {exe, exe + "../share/zidez/"};
}

std::vector<std::string> kit_search_dirs() {
    std::vector<std::string> dirs{""};
    for (std::string& d : kit_path_dirs(plat::env("PATH").value_or(""))) dirs.push_back(std::move(d));
    for (std::string& d : kit_home_dirs()) dirs.push_back(std::move(d));
    return dirs;
}

bool kit_file_exists(std::string& path) {
    std::string name;
    if (!dir_find(path, name, 0x01, 0)) return false;
    // Only a successful search rewrites path; after a miss the caller keeps its own spelling.
    path = dir_found_path;
    return true;
}
