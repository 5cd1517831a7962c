// Directory browser: dir_pick_file, the file picker of every file command.
#pragma once

#include <string>

extern std::string last_picked;
extern std::string picked_path;

void browser_reset();
int dir_pick_file(std::string& dest, const std::string& start_dir);
