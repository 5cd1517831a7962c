// ANSI writer. Colour: BIOS colour numbers have blue in bit 0 and red in
// bit 2, ANSI the other way round, so the two bits are swapped. Every SGR
// starts from a reset, so no attribute state is carried between cells
// except the last one sent in this update.
#include "platform/term_writer.h"

#include <string>

#include "platform/cp437.h"

namespace plat {
namespace {

constexpr char kAnsiOfBios[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";

void append_move(std::string& out, int row, int col) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(col + 1);
    out += 'H';
}

// Writes one cell's glyph, switching the line-drawing set on or off.
void append_glyph(std::string& out, uint8_t ch, const TermCaps& caps, bool& in_acs) {
    if (caps.utf8) {
        append_utf8(out, cp437_to_unicode(ch));
        return;
    }
    const char letter = cp437_acs_fallback(ch);
    const char mapped = letter && !caps.enter_acs.empty() && caps.acs_map.size() == 128
                            ? caps.acs_map[static_cast<uint8_t>(letter)]
                            : '\0';
    if (mapped) {
        if (!in_acs) out += caps.enter_acs;
        in_acs = true;
        out += mapped;
        return;
    }
    if (in_acs) out += caps.exit_acs;
    in_acs = false;
    out += cp437_ascii_fallback(ch);
}

// A glyph without the line-drawing set, for text outside the screen.
void append_plain_glyph(std::string& out, uint8_t ch, const TermCaps& caps) {
    if (caps.utf8) append_utf8(out, cp437_to_unicode(ch));
    else out += cp437_ascii_fallback(ch);
}

bool blank(Cell c) { return c.ch == ' ' || c.ch == 0x00 || c.ch == 0xFF; }

struct RowWriter {
    const TermCaps& caps;
    std::string& out;
    int attr = -1;  // the attribute last selected, -1 before the first
    bool in_acs = false;

    void cell(Cell c) {
        if (c.attr != attr) {
            out += sgr_for(c.attr, caps);
            attr = c.attr;
        }
        append_glyph(out, c.ch, caps, in_acs);
    }
    void finish() {
        if (in_acs) out += caps.exit_acs;
        in_acs = false;
    }
};

// Draws the cells of one row that differ from prev (all of them without
// prev), one positioned run per stretch of changed cells. True if any.
bool draw_row(RowWriter& w, const Cell* prev, const Cell* next, int row) {
    bool any = false;
    int col = 0;
    while (col < kCols) {
        if (prev && prev[col] == next[col]) {
            ++col;
            continue;
        }
        append_move(w.out, row, col);
        while (col < kCols && !(prev && prev[col] == next[col])) w.cell(next[col++]);
        any = true;
    }
    return any;
}

}  // namespace

std::string acs_map_from_acsc(std::string_view acsc) {
    std::string map(128, '\0');
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
        const auto letter = static_cast<uint8_t>(acsc[i]);
        if (letter < 128) map[letter] = acsc[i + 1];
    }
    return map;
}

std::string sgr_for(uint8_t attr, const TermCaps& caps) {
    std::string s = "\x1b[0";
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    if (caps.mono) {
        // As a monochrome adapter: a light grey background is reverse video.
        if (fg & 0x08) s += ";1";
        if (bg == 7) s += ";7";
    } else {
        if (fg >= 8 && caps.bright_colors) {
            s += ";9";
        } else {
            if (fg >= 8) s += ";1";
            s += ";3";
        }
        s += kAnsiOfBios[fg & 7];
        s += ";4";
        s += kAnsiOfBios[bg];
    }
    if (attr & 0x80) s += ";5";
    s += 'm';
    return s;
}

std::string render_frame(const Frame* prev, const Frame& next, const TermCaps& caps) {
    std::string out;
    if (!prev) {
        // From an unknown state (a child may have left a line-drawing set
        // selected): cursor off, attributes and character set reset, clear.
        out += caps.hide_cursor;
        out += kReset;
        out += caps.exit_acs;
        out += kClear;
    }
    RowWriter w{caps, out};
    bool drawn = false;
    for (int row = 0; row < kRows; ++row) {
        const Cell* before = prev ? &prev->cells[row * kCols] : nullptr;
        drawn |= draw_row(w, before, &next.cells[row * kCols], row);
    }
    w.finish();

    const bool hidden = next.cursor_hidden();
    const bool was_hidden = prev ? prev->cursor_hidden() : true;
    if (hidden) {
        if (!was_hidden) out += caps.hide_cursor;
        return out;
    }
    const bool moved = !prev || prev->cursor_row != next.cursor_row || prev->cursor_col != next.cursor_col;
    if (drawn || moved || was_hidden) append_move(out, next.cursor_row, next.cursor_col);
    if (was_hidden) out += caps.show_cursor;
    return out;
}

std::string render_notice(int width, int height, const TermCaps& caps) {
    std::string text = "need 80x25, have " + std::to_string(width) + "x" + std::to_string(height);
    if (width >= 0 && text.size() > static_cast<size_t>(width)) text.resize(static_cast<size_t>(width));
    std::string out = caps.hide_cursor;
    out += kReset;
    out += kClear;
    out += text;
    return out;
}

std::string render_plain_text(const Frame& frame, const TermCaps& caps) {
    std::string out(kClear);
    int last = kRows - 1;
    auto row_end = [&](int row) {
        int end = kCols;
        while (end > 0 && blank(frame.cells[row * kCols + end - 1])) --end;
        return end;
    };
    while (last >= 0 && row_end(last) == 0) --last;
    for (int row = 0; row <= last; ++row) {
        if (row > 0) out += "\r\n";
        const int end = row_end(row);
        for (int col = 0; col < end; ++col) append_plain_glyph(out, frame.cells[row * kCols + col].ch, caps);
    }
    append_move(out, frame.cursor_row, frame.cursor_col);
    return out;
}

std::string console_text(std::string_view cp437, const TermCaps& caps) {
    std::string out;
    for (char c : cp437) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '\n' || c == '\r' || c == '\b' || c == '\t' || c == '\a') out += c;
        else append_plain_glyph(out, byte, caps);
    }
    return out;
}

}  // namespace plat
