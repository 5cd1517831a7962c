// The next state of the main loop, which every main-menu command returns.
#pragma once

#include <cstdint>

inline constexpr int16_t STATE_QUIT = 0;
inline constexpr int16_t STATE_MENU = 1;
inline constexpr int16_t STATE_KEEP_MESSAGE = 2;
inline constexpr int16_t STATE_NOT_IMPLEMENTED = -1;
