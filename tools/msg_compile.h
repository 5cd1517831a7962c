// Compiling the readable message source into the message file.
//
// Source: '#' starts a comment line; blank lines are ignored. A record
// starts with its number (0 to 65535) alone on a line; each following line
// is one line of its text block:
//
//     ROW ALIGN STYLE "TEXT"
//
// ROW 1 to 10 (a Message Center row), ALIGN C, L or R, STYLE 0 to 255
// (decimal or 0x hex; 7 is normal text), TEXT in double quotes with the
// escapes \" \\ and \xHH. The text is a format of the program's own
// formatter: only %c %d %u %o %x %s (with '-', '0', width, precision, 'l'
// or 'h') and %% are accepted, at most four conversions a line and six a
// record.
//
// Output: the records in source order, each its number (2 bytes, low byte
// first), the length of its text block (1 byte), and the block: per line
// '0' + row, the alignment, the style, the text and a zero byte.
#pragma once

#include <string>
#include <string_view>

// False with "NAME:LINE: reason" in error at the first fault.
bool msg_compile(std::string_view source, const std::string& source_name, std::string& out,
                 std::string& error);
