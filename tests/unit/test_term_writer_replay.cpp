// The writer's updates replayed on a small model of a terminal (cursor
// positioning, SGR, UTF-8 glyphs two columns wide, the line-drawing shift):
// after the bytes of render_frame(prev, next) a terminal showing prev shows
// next, cell by cell, in colour, 8-colour, monochrome and non-UTF-8 set-ups,
// for random changes of every size, with characters of names beyond the
// 256 glyphs; and no SGR code ever asks for blink. This checks the short forms (attribute changes
// sent as differences, unchanged cells written over, shortened moves)
// without fixing the bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/term_writer.h"
#include "platform/unicode.h"

namespace {

using plat::Cell;
using plat::Frame;
using plat::TermCaps;

struct Look {
    int fg = -1, bg = -1;  // SGR colour codes, -1 default
    bool bold = false, blink = false, reverse = false;
    friend bool operator==(const Look&, const Look&) = default;
};

struct ModelCell {
    std::string glyph = " ";
    Look look;
};

class Model {
public:
    explicit Model(const TermCaps& caps) : caps_(caps) {}
    ModelCell cells[plat::kRows][plat::kCols];

    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) i = step(bytes, i);
    }
    // What the cell at `col` of a frame row should look like: the glyph and
    // the look sgr_for gives. A wide character's tail shows as "" (its
    // head covers it); a stray tail is a blank, a character whose cells do
    // not fit its width its stand-in byte.
    ModelCell expected(const Cell* row, int col) const {
        auto head = [&](int at) {
            return row[at].uc && row[at].uc != plat::kWideTail && at + 1 < plat::kCols &&
                   row[at + 1].uc == plat::kWideTail && plat::unicode_width(row[at].uc) == 2;
        };
        // The tail of a wide character looks as its head does.
        Cell c = row[col];
        if (caps_.utf8 && c.uc == plat::kWideTail && col > 0 && head(col - 1)) c.attr = row[col - 1].attr;
        auto& look = looks_[c.attr];
        if (!look) {
            const std::string full = plat::sgr_for(c.attr, caps_);  // "\x1b[...m"
            Look l;
            apply_sgr(l, full.substr(2, full.size() - 3));
            look = l;
        }
        std::string glyph;
        if (!caps_.utf8)
            glyph = std::string(1, plat::cp437_ascii_fallback(c.ch));
        else if (c.uc == plat::kWideTail)
            glyph = col > 0 && head(col - 1) ? "" : " ";
        else if (c.uc && (head(col) || plat::unicode_width(c.uc) == 1))
            plat::append_utf8(glyph, c.uc);
        else
            plat::append_utf8(glyph, plat::cp437_to_unicode(c.ch));
        return ModelCell{glyph, *look};
    }

private:
    size_t step(const std::string& b, size_t i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c == 0x1B && i + 1 < b.size() && b[i + 1] == '[') return csi(b, i + 2);
        if (c == 0x0E || c == 0x0F) {
            acs_ = c == 0x0E;
            return i + 1;
        }
        EXPECT_GE(c, 0x20) << "control byte " << int(c) << " sent";
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string glyph = b.substr(i, len);
        size_t n = 0;
        const auto cp = plat::decode_utf8(glyph, n);
        const bool wide = caps_.utf8 && cp && plat::unicode_width(*cp) == 2;
        if (acs_) glyph = "acs:" + glyph;
        put(glyph, wide);
        return i + len;
    }
    size_t csi(const std::string& b, size_t i) {
        std::string params;
        while (i < b.size() && (std::isdigit(static_cast<unsigned char>(b[i])) || b[i] == ';' || b[i] == '?'))
            params += b[i++];
        const char final = b[i];
        if (final == 'H') {
            const size_t semi = params.find(';');
            row_ = params.empty() ? 0 : std::stoi(params.substr(0, semi)) - 1;
            col_ = semi == std::string::npos ? 0 : std::stoi(params.substr(semi + 1)) - 1;
            wrap_ = false;
        } else if (final == 'm') {
            sgr(params);
        } else if (final == 'J') {
            for (auto& r : cells)
                for (auto& c : r) c = ModelCell{" ", look_};
        }
        return i + 1;
    }
    void sgr(const std::string& params) { apply_sgr(look_, params); }
    static void apply_sgr(Look& look_, const std::string& params) {
        size_t at = 0;
        do {
            const size_t semi = params.find(';', at);
            const std::string p =
                params.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
            const int n = p.empty() ? 0 : std::stoi(p);
            if (n == 0)
                look_ = Look{};
            else if (n == 1)
                look_.bold = true;
            else if (n == 22)
                look_.bold = false;
            else if (n == 5 || n == 25)
                ADD_FAILURE() << "blink (SGR " << n << ") sent";
            else if (n == 7)
                look_.reverse = true;
            else if (n == 27)
                look_.reverse = false;
            else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97))
                look_.fg = n;
            else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107))
                look_.bg = n;
            else
                ADD_FAILURE() << "SGR " << n;
            at = semi == std::string::npos ? std::string::npos : semi + 1;
        } while (at != std::string::npos);
    }
    // As terminals do: writing over either half of a wide character
    // wipes the other half too.
    void put(const std::string& glyph, bool wide) {
        if (wrap_ || (wide && col_ == plat::kCols - 1)) {
            ADD_FAILURE() << "wrote past the end of row " << row_;
            return;
        }
        auto& row = cells[row_];
        for (int c : {col_, wide ? col_ + 1 : col_}) {
            if (row[c].glyph.empty() && c > 0) row[c - 1].glyph = " ";
            if (c + 1 < plat::kCols && row[c + 1].glyph.empty()) row[c + 1].glyph = " ";
        }
        row[col_] = ModelCell{glyph, look_};
        if (wide) row[++col_] = ModelCell{"", look_};
        if (col_ == plat::kCols - 1)
            wrap_ = true;
        else
            ++col_;
    }

    const TermCaps& caps_;
    mutable std::optional<Look> looks_[256];
    Look look_;
    int row_ = 0, col_ = 0;
    bool wrap_ = false, acs_ = false;
};

TermCaps with(bool utf8, bool mono, bool bright) {
    TermCaps caps;
    caps.utf8 = utf8;
    caps.mono = mono;
    caps.bright_colors = bright;
    if (!utf8) {
        caps.enter_acs = "\x0e";
        caps.exit_acs = "\x0f";
        caps.acs_map = plat::acs_map_from_acsc("jjkkllmmnnqqttuuvvwwxx");
    }
    return caps;
}

// A frame of random runs over a random base, as screens change: a few
// attributes, text and box characters.
Frame random_change(std::mt19937& rng, const Frame& base, int runs) {
    static const uint8_t kAttrs[] = {0x07, 0x17, 0x1F, 0x70, 0x71, 0xF0, 0xF1, 0x1A, 0x0F, 0x87, 0x4E};
    static const uint8_t kChars[] = {' ', 'a', 'Z', '*', 0xC4, 0xB3, 0xC9, 0xDA, 0x10, 0x00, 0x82, 0xFF};
    // Characters of names: narrow and wide, each with its stand-in byte.
    static const char32_t kWide[] = {U'\u8a2d', U'\U0001F525', U'\uAC00'};
    static const char32_t kNarrow[] = {U'\u00e9', U'\u0416', U'\u2603'};
    Frame f = base;
    for (int r = 0; r < runs; ++r) {
        const int row = static_cast<int>(rng() % plat::kRows), col = static_cast<int>(rng() % plat::kCols);
        const int len = 1 + static_cast<int>(rng() % 30);
        const uint8_t attr = kAttrs[rng() % sizeof kAttrs];
        for (int k = 0; k < len && col + k < plat::kCols; ++k) {
            Cell* cell = &f.cells[row * plat::kCols + col + k];
            const uint8_t a = rng() % 4 ? attr : kAttrs[rng() % sizeof kAttrs];
            const unsigned kind = rng() % 16;
            if (kind == 0 && col + k + 1 < plat::kCols) {
                cell[0] = Cell{'?', a, kWide[rng() % 3]};
                cell[1] = Cell{' ', a, plat::kWideTail};
                ++k;
            } else if (kind == 1) {
                cell[0] = Cell{'?', a, kNarrow[rng() % 3]};
            } else if (kind == 2 && rng() % 4 == 0) {
                cell[0] = Cell{' ', a, rng() % 2 ? plat::kWideTail : kWide[0]};  // a broken pair
            } else {
                cell[0] = Cell{kChars[rng() % sizeof kChars], a};
            }
        }
    }
    f.cursor_start = rng() % 2 ? 0x20 : 6;
    f.cursor_row = static_cast<int>(rng() % plat::kRows);
    f.cursor_col = static_cast<int>(rng() % plat::kCols);
    return f;
}

void expect_shows(const Model& m, const Frame& f, const std::string& what) {
    int wrong = 0;
    for (int r = 0; r < plat::kRows; ++r)
        for (int c = 0; c < plat::kCols; ++c) {
            const ModelCell want = m.expected(&f.cells[r * plat::kCols], c);
            const ModelCell& got = m.cells[r][c];
            if ((got.glyph != want.glyph && !got.glyph.starts_with("acs:")) || !(got.look == want.look)) {
                if (++wrong <= 3)
                    ADD_FAILURE() << what << ": cell " << r << "," << c << " shows '" << got.glyph
                                  << "', not '" << want.glyph << "'";
            }
        }
}

TEST(TermWriterReplay, UpdatesLeaveTheNextFrameOnScreen) {
    const TermCaps setups[] = {with(true, false, true), with(true, false, false), with(true, true, true),
                               with(false, false, true)};
    std::mt19937 rng(424242);
    for (const TermCaps& caps : setups) {
        Model m(caps);
        Frame shown = random_change(rng, Frame{}, 40);
        m.feed(plat::render_frame(nullptr, shown, caps));
        expect_shows(m, shown, "full redraw");
        for (int step = 0; step < 300; ++step) {
            const Frame next = random_change(rng, shown, 1 + static_cast<int>(rng() % 12));
            const std::string bytes = plat::render_frame(&shown, next, caps);
            m.feed(bytes);
            expect_shows(m, next, "step " + std::to_string(step));
            shown = next;
        }
    }
}

}  // namespace
