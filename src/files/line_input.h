// Line input: the line editor and the prompted operator input, which may
// take its lines from the command file.
#pragma once

#include <string>

// Edits `text` (its current contents count towards max). Returns the last
// key's ASCII code: 13, 27, or the character that filled the line.
int kbd_edit_line(std::string& text, size_t max, int pane);
// The keyboard prompt of the Operator Input pane: ">" on its last row, the
// line edited into text (as typed, not upper-cased), then the pane scrolled.
int kbd_prompt_line(std::string& text, size_t max);
int kbd_read_line(size_t max);
void str_upper(std::string& text);
