// External tool runs: edit, compile and simulate.
#pragma once

#include <string>

extern int compile_options[21];
extern std::string compile_flags;
extern int simulate_options[7];
extern std::string simulate_flags;

void tools_reset();
int tool_edit();
int tool_compile();
int tool_simulate();
void tool_strip_extension(std::string& path);
