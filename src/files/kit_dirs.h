// Where the kit's own files (overlays, message file, quick reference,
// configuration file) are looked for: the current directory, the PATH
// entries, then the kit directories beside the executable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The entries of a PATH value as directories ending in '/'; it is split at
// ':', and an empty entry names the root.
std::vector<std::string> kit_path_dirs(std::string_view path_value);
// The executable's directory and ../share/zidez/ beside it; none when the
// executable's place cannot be told.
std::vector<std::string> kit_home_dirs();
// Every directory a kit file is looked for in, in order; "" is the current
// directory.
std::vector<std::string> kit_search_dirs();
// Whether a plain or read-only file is at path, each component matched
// without regard to case; path is then rewritten as spelt on disk.
bool kit_file_exists(std::string& path);
