// Quick-reference viewer.
#pragma once

#include <cstddef>
#include <string>

extern std::string view_path;
// Largest document loaded (a setting; "Memory allocation error" past it).
extern size_t view_size_cap;

void viewer_reset();
int view_quick_reference();
