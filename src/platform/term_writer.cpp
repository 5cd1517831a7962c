// ANSI writer. Colour: BIOS colour numbers have blue in bit 0 and red in
// bit 2, ANSI the other way round, so the two bits are swapped. The first
// SGR of an update starts from a reset; later ones change only what differs
// from the attribute before when that is shorter. Each run of changed cells
// is positioned absolutely (in the shortest form), and a short stretch of
// unchanged cells between two runs of a row is written over when that costs
// fewer bytes than the jump.
#include "platform/term_writer.h"

#include <string>

#include "platform/cp437.h"

namespace plat {
namespace {

constexpr char kAnsiOfBios[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";

constexpr int kMaxBridge = 8;  // unchanged cells a run may be carried over

// CUP, leaving out the parameters that are 1.
void append_move(std::string& out, int row, int col) {
    out += "\x1b[";
    if (row > 0 || col > 0) out += std::to_string(row + 1);
    if (col > 0) {
        out += ';';
        out += std::to_string(col + 1);
    }
    out += 'H';
}

// The SGR parameters that turn the terminal from attribute `from` into
// `to`, from what sgr_for sets; empty when both look the same.
std::string sgr_params_between(uint8_t from, uint8_t to, const TermCaps& caps) {
    std::string p;
    auto add = [&p](const std::string& code) {
        if (!p.empty()) p += ';';
        p += code;
    };
    const int ffg = from & 0x0F, tfg = to & 0x0F;
    const int fbg = (from >> 4) & 0x07, tbg = (to >> 4) & 0x07;
    if (caps.mono) {
        if ((ffg & 8) != (tfg & 8)) add(tfg & 8 ? "1" : "22");
        if ((fbg == 7) != (tbg == 7)) add(tbg == 7 ? "7" : "27");
    } else {
        if (caps.bright_colors) {
            if (ffg != tfg) add(std::string(tfg >= 8 ? "9" : "3") + kAnsiOfBios[tfg & 7]);
        } else {
            if ((ffg >= 8) != (tfg >= 8)) add(tfg >= 8 ? "1" : "22");
            if ((ffg & 7) != (tfg & 7)) add(std::string("3") + kAnsiOfBios[tfg & 7]);
        }
        if (fbg != tbg) add(std::string("4") + kAnsiOfBios[tbg]);
    }
    if ((from & 0x80) != (to & 0x80)) add(to & 0x80 ? "5" : "25");
    return p;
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
            const std::string full = sgr_for(c.attr, caps);
            if (attr < 0) {
                out += full;
            } else {
                const std::string change = sgr_params_between(static_cast<uint8_t>(attr), c.attr, caps);
                if (!change.empty()) out += change.size() + 3 < full.size() ? "\x1b[" + change + "m" : full;
            }
            attr = c.attr;
        }
        append_glyph(out, c.ch, caps, in_acs);
    }
    void finish() {
        if (in_acs) out += caps.exit_acs;
        in_acs = false;
    }
};

// Whether writing cells [from, to) of an unchanged stretch, then the cell
// at `to`, sends fewer bytes than jumping to `to` and writing it there.
bool cheaper_to_bridge(const RowWriter& w, const Cell* next, int from, int to, int row) {
    std::string over, jump;
    RowWriter a{w.caps, over, w.attr, w.in_acs};
    for (int c = from; c <= to; ++c) a.cell(next[c]);
    RowWriter b{w.caps, jump, w.attr, w.in_acs};
    append_move(jump, row, to);
    b.cell(next[to]);
    return over.size() < jump.size();
}

bool same(const Cell* prev, const Cell* next, int col) { return prev && prev[col] == next[col]; }

// Draws the cells of one row that differ from prev (all of them without
// prev): a positioned run per stretch of changed cells, carried over short
// unchanged stretches where that is cheaper. True if any.
bool draw_row(RowWriter& w, const Cell* prev, const Cell* next, int row) {
    bool any = false;
    int col = 0;
    while (col < kCols) {
        if (same(prev, next, col)) {
            ++col;
            continue;
        }
        append_move(w.out, row, col);
        any = true;
        for (;;) {
            while (col < kCols && !same(prev, next, col)) w.cell(next[col++]);
            int end = col;
            while (end < kCols && end - col <= kMaxBridge && same(prev, next, end)) ++end;
            if (end >= kCols || end - col > kMaxBridge || !cheaper_to_bridge(w, next, col, end, row)) break;
            while (col < end) w.cell(next[col++]);
        }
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
