// Finding the quick-reference document: "VADO.DOC" in the current
// directory, then "vado.doc" in each PATH entry (split at ':', an empty
// entry naming the root), names matched without regard to case; then the
// kit directories beside the executable. The path reported when nothing is
// found is the last candidate of the current directory and PATH search.
#include <string>

#include "files/dir.h"
#include "platform/process.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* kDocName = "VADO.DOC";
constexpr const char* kPathName = "vado.doc";

// The candidate with its last component as found on disk, when a plain or
// read-only file of that name exists.
bool found_file(const std::string& candidate, std::string& path) {
    std::string name;
    if (!dir_find(candidate, name, 0x01, 0)) return false;
    path = dir_found_path;
    return true;
}

bool search_path_entries(const std::string& value, std::string& last, std::string& path) {
    size_t start = 0;
    for (;;) {
        const size_t end = value.find(':', start);
        std::string entry = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (entry.empty() || entry.back() != '/') entry += '/';
        last = entry + kPathName;
        if (found_file(last, path)) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

bool search_kit_dirs(std::string& path) {
    const std::string exe = plat::executable_dir();
    if (exe.empty()) return false;
    for (const std::string& dir : {exe, exe + "../share/zidez/"})
        if (found_file(dir + kDocName, path)) return true;
    return false;
}

}  // namespace

std::string view_find_document() {
    std::string path;
    std::string last = kDocName;
    if (found_file(last, path)) return path;
    const auto value = plat::env("PATH");
    if (value && search_path_entries(*value, last, path)) return path;
    if (search_kit_dirs(path)) return path;
    return last;
}
