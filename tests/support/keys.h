// The key values the tests type: scan code in the high byte, character in
// the low byte, as the keyboard reader returns them.
#pragma once

#include <cstdint>

namespace zt::keys {

inline constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08;
inline constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
inline constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100;
inline constexpr uint16_t kCtrlHome = 0x7700, kCtrlEnd = 0x7500;
inline constexpr uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF5 = 0x3F00;
inline constexpr uint16_t kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400;
inline constexpr uint16_t kAltD = 0x2000;

}  // namespace zt::keys
