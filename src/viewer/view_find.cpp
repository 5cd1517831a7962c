// Finding the quick-reference document: "VADO.DOC" in the current
// directory, then "vado.doc" in each PATH entry (split at ':', an empty
// entry naming the root), names matched without regard to case; then the
// kit directories beside the executable. The path reported when nothing is
// found is the last candidate of the current directory and PATH search.
#include <string>

#include "files/kit_dirs.h"
#include "platform/process.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* kDocName = "VADO.DOC";
constexpr const char* kPathName = "vado.doc";

}  // namespace

std::string view_find_document() {
    std::string path = kDocName;
    if (kit_file_exists(path)) return path;
    std::string last = kDocName;
    if (const auto value = plat::env("PATH")) {
        for (const std::string& dir : kit_path_dirs(*value)) {
            path = last = dir + kPathName;
            if (kit_file_exists(path)) return path;
        }
    }
    for (const std::string& dir : kit_home_dirs()) {
        path = dir + kDocName;
        if (kit_file_exists(path)) return path;
    }
    return last;
}
