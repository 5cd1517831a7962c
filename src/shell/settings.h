// The settings block: the values the configuration step may set at start-up
// and the rest of the program only reads; and the shell globals other
// subsystems read (cursor shapes, next-state values). Data only.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

inline constexpr int16_t STATE_QUIT = 0;
inline constexpr int16_t STATE_MENU = 1;
inline constexpr int16_t STATE_KEEP_MESSAGE = 2;
inline constexpr int16_t STATE_NOT_IMPLEMENTED = -1;

inline constexpr uint8_t CURSOR_HIDDEN = 0x20;
extern uint8_t cursor_start_line;
extern uint8_t cursor_end_line;
extern int video_mode;

extern std::string config_file_name;
extern uint8_t machine_type;
extern std::string editor_command;
extern std::string version_text;
extern std::string msg_file_name;
extern std::array<std::optional<std::string>, 5> macro_texts;  // F6..F10
extern uint8_t macro_no_prompt;
extern int16_t refresh_device_label;
extern int16_t cmd_file_active;
extern std::FILE* cmd_file;
extern std::string cmd_file_name;
extern int16_t cmd_file_state;
extern int16_t cmd_file_lines;

// Program-start values; closes an open command file.
void settings_reset();
