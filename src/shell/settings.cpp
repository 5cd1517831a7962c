// The settings block and the shell globals, with their program-start values.
#include "shell/settings.h"

uint8_t cursor_start_line = 6;
uint8_t cursor_end_line = 7;
int video_mode = 3;

std::string config_file_name = "ZIDEZ.CFG";
uint8_t machine_type = 0xFF;
std::string editor_command = "EDLIN";
std::string version_text = "v3.00";
std::string msg_file_name = "RARAV.IZO";
std::array<std::optional<std::string>, 5> macro_texts;
uint8_t macro_no_prompt = 0;
int16_t refresh_device_label = 0;
int16_t cmd_file_active = 0;
std::FILE* cmd_file = nullptr;
std::string cmd_file_name;
int16_t cmd_file_state = 0;
int16_t cmd_file_lines = 0;

void settings_reset() {
    cursor_start_line = 6;
    cursor_end_line = 7;
    video_mode = 3;
    config_file_name = "ZIDEZ.CFG";
    machine_type = 0xFF;
    editor_command = "EDLIN";
    version_text = "v3.00";
    msg_file_name = "RARAV.IZO";
    macro_texts = {};
    macro_no_prompt = 0;
    refresh_device_label = 0;
    cmd_file_active = 0;
    if (cmd_file) std::fclose(cmd_file);
    cmd_file = nullptr;
    cmd_file_name.clear();
    cmd_file_state = 0;
    cmd_file_lines = 0;
}
