// ANSI writer and CP437 glyph tables: the exact bytes that small screen
// changes send, colour and monochrome attributes, and the fallbacks for a
// terminal outside a UTF-8 locale.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/cp437.h"
#include "platform/term_writer.h"

namespace {

using plat::Cell;
using plat::Frame;
using plat::TermCaps;

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B)
            out += "\\e";
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

#define EXPECT_BYTES(actual, expected) EXPECT_EQ(printable(actual), printable(expected))

Frame blank(bool cursor_hidden = true) {
    Frame f;
    if (cursor_hidden) f.cursor_start = f.cursor_end = 0x20;
    return f;
}

void put(Frame& f, int row, int col, std::string_view text, uint8_t attr) {
    for (char c : text) f.cells[row * plat::kCols + col++] = Cell{static_cast<uint8_t>(c), attr};
}

TEST(TermWriter, UnchangedFrameSendsNothing) {
    const Frame f = blank(false);
    EXPECT_BYTES(plat::render_frame(&f, f, TermCaps{}), "");
}

TEST(TermWriter, OneChangedCell) {
    const Frame a = blank();
    Frame b = a;
    put(b, 2, 5, "X", 0x1F);
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}), "\x1b[3;6H\x1b[0;97;44mX");
}

TEST(TermWriter, RunsAreSeparateAndShareTheLastAttribute) {
    const Frame a = blank();
    Frame b = a;
    put(b, 0, 10, "abc", 0x17);
    put(b, 0, 20, "d", 0x17);
    put(b, 24, 79, "e", 0x71);
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}),
                 "\x1b[1;11H\x1b[0;37;44mabc"
                 "\x1b[1;21Hd"
                 "\x1b[25;80H\x1b[34;47me");  // only what changes from the attribute before
}

TEST(TermWriter, ShortUnchangedStretchIsWrittenOver) {
    Frame a = blank();
    put(a, 6, 45, "  Allows you to edit", 0x17);
    Frame b = a;
    put(b, 6, 45, "  This function will", 0x17);
    // "Th" and "is fun" change, " " and "ction " and "w" do not: writing a
    // cell or two is cheaper than the jump; a long stretch is jumped.
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}), "\x1b[7;48H\x1b[0;37;44mThis function will");
    Frame c = a;
    put(c, 6, 45, "X", 0x17);
    put(c, 6, 64, "Y", 0x17);
    EXPECT_BYTES(plat::render_frame(&a, c, TermCaps{}), "\x1b[7;46H\x1b[0;37;44mX\x1b[7;65HY");
}

TEST(TermWriter, AttributeChangesSendOnlyWhatDiffers) {
    TermCaps eight;
    eight.bright_colors = false;
    TermCaps mono;
    mono.mono = true;
    const struct {
        uint8_t from, to;
        const TermCaps* caps;
        const char* sent;
    } cases[] = {
        {0x17, 0x1F, nullptr, "\x1b[97mb"},  // foreground only
        {0x17, 0x71, nullptr, "\x1b[34;47mb"},
        {0x70, 0xF0, nullptr, "\x1b[107mb"},  // bright background on, never blink
        {0xF0, 0x70, nullptr, "\x1b[47mb"},   // and off
        {0x70, 0xF0, &eight, "b"},            // 8 colours: bit 7 shows as nothing
        {0x1F, 0x17, &eight, "\x1b[22mb"},    // bold off, same colour
        {0x17, 0x1E, &eight, "\x1b[1;33mb"},
        {0x07, 0x70, &mono, "\x1b[7mb"},  // reverse on
        {0x70, 0x07, &mono, "\x1b[0mb"},  // off: the reset is shorter
        {0x0F, 0x1A, &mono, "b"},         // both bright on a monochrome display
        {0xF0, 0x0F, nullptr, "\x1b[97;40mb"},
        {0x70, 0x87, &mono, "\x1b[0;1mb"},  // the full form when it is shorter
    };
    for (const auto& c : cases) {
        const TermCaps& caps = c.caps ? *c.caps : TermCaps{};
        Frame x = blank();
        put(x, 0, 0, "a", c.from);
        put(x, 0, 1, "c", c.to);
        Frame y = x;
        put(y, 0, 0, "A", c.from);
        put(y, 0, 1, "b", c.to);
        const std::string out = plat::render_frame(&x, y, caps);
        const std::string first = "\x1b[H" + plat::sgr_for(c.from, caps) + "A";
        ASSERT_EQ(out.rfind(first, 0), 0u) << printable(out);
        EXPECT_BYTES(out.substr(first.size()), c.sent) << "from " << int(c.from) << " to " << int(c.to);
    }
}

TEST(TermWriter, AttributeChangeAloneResendsTheCell) {
    Frame a = blank();
    put(a, 1, 0, "ab", 0x17);
    Frame b = a;
    put(b, 1, 1, "b", 0x70);
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}), "\x1b[2;2H\x1b[0;30;47mb");
}

TEST(TermWriter, CursorMovesShowsAndHides) {
    Frame a = blank(false);
    Frame b = a;
    b.cursor_row = 4;
    b.cursor_col = 9;
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}), "\x1b[5;10H");

    Frame hidden = b;
    hidden.cursor_start = 0x20;
    EXPECT_BYTES(plat::render_frame(&b, hidden, TermCaps{}), "\x1b[?25l");
    EXPECT_BYTES(plat::render_frame(&hidden, b, TermCaps{}), "\x1b[5;10H\x1b[?25h");

    // Drawing moves the terminal's cursor: it is put back afterwards.
    Frame c = b;
    put(c, 0, 0, "Z", 0x07);
    EXPECT_BYTES(plat::render_frame(&b, c, TermCaps{}), "\x1b[H\x1b[0;37;40mZ\x1b[5;10H");
}

TEST(TermWriter, FullRedrawClearsAndDrawsEveryRow) {
    Frame f = blank(false);
    put(f, 0, 0, "T", 0x07);
    f.cursor_row = 1;
    const std::string out = plat::render_frame(nullptr, f, TermCaps{});
    EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[H\x1b[0;37;40mT  ", 0), 0u) << printable(out);
    for (int row = 2; row <= 25; ++row)
        EXPECT_NE(out.find("\x1b[" + std::to_string(row) + "H"), std::string::npos) << row;
    EXPECT_TRUE(out.ends_with("\x1b[2H\x1b[?25h")) << printable(out);
}

TEST(TermWriter, ColourAttributes) {
    TermCaps eight;
    eight.bright_colors = false;
    const struct {
        uint8_t attr;
        const char* sixteen;
        const char* eight;
    } cases[] = {
        {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},   {0x17, "\x1b[0;37;44m", "\x1b[0;37;44m"},
        {0x0F, "\x1b[0;97;40m", "\x1b[0;1;37;40m"}, {0x1A, "\x1b[0;92;44m", "\x1b[0;1;32;44m"},
        {0x04, "\x1b[0;31;40m", "\x1b[0;31;40m"},   // BIOS red is ANSI 1
        {0x41, "\x1b[0;34;41m", "\x1b[0;34;41m"},   // blue on red
        {0x63, "\x1b[0;36;43m", "\x1b[0;36;43m"},   // cyan on brown
        {0xF0, "\x1b[0;30;107m", "\x1b[0;30;47m"},  // bit 7: bright background
        {0xF1, "\x1b[0;34;107m", "\x1b[0;34;47m"},  {0x9F, "\x1b[0;97;104m", "\x1b[0;1;37;44m"},
    };
    for (const auto& c : cases) {
        EXPECT_BYTES(plat::sgr_for(c.attr, TermCaps{}), c.sixteen) << "attr " << int(c.attr);
        EXPECT_BYTES(plat::sgr_for(c.attr, eight), c.eight) << "attr " << int(c.attr);
    }
}

TEST(TermWriter, MonochromeUsesNoColourCodes) {
    TermCaps mono;
    mono.mono = true;
    const struct {
        uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0m"},     {0x70, "\x1b[0;7m"}, {0x0F, "\x1b[0;1m"},
        {0xF0, "\x1b[0;1;7m"}, {0x87, "\x1b[0;1m"}, {0x1A, "\x1b[0;1m"},
    };
    for (const auto& c : cases) EXPECT_BYTES(plat::sgr_for(c.attr, mono), c.sgr) << "attr " << int(c.attr);

    const Frame a = blank();
    Frame b = a;
    put(b, 0, 0, "ab", 0x70);
    EXPECT_BYTES(plat::render_frame(&a, b, mono), "\x1b[H\x1b[0;7mab");
}

TEST(TermWriter, ControlBytesAndBoxCharactersAsGlyphs) {
    const Frame a = blank();
    Frame b = a;
    const uint8_t bytes[] = {0x00, 0x01, 0x0A, 0x10, 0x11, 0x1B, 0x7F, 0xC9, 0xCD, 0xBB, 0xB3, 0xC4};
    for (int i = 0; i < 12; ++i) b.cells[i] = Cell{bytes[i], 0x07};
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}),
                 "\x1b[H\x1b[0;37;40m"
                 " \u263A\u25D9\u25BA\u25C4\u2190\u2302\u2554\u2550\u2557\u2502\u2500");
}

TEST(TermWriter, NoByteIsSentRaw) {
    // Every glyph is printable: no C0 or C1 control code, no DEL.
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t cp = plat::cp437_to_unicode(static_cast<uint8_t>(byte));
        EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << "byte " << byte;
        if (byte != 0) {
            EXPECT_TRUE(seen.insert(cp).second) << "byte " << byte << " repeats a glyph";
        }
        const char ascii = plat::cp437_ascii_fallback(static_cast<uint8_t>(byte));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "byte " << byte;
    }
    for (int byte = 0x20; byte < 0x7F; ++byte) {
        EXPECT_EQ(plat::cp437_to_unicode(static_cast<uint8_t>(byte)), static_cast<char32_t>(byte));
        EXPECT_EQ(plat::cp437_ascii_fallback(static_cast<uint8_t>(byte)), byte);
    }
}

TEST(TermWriter, TypedCharactersMapBackToTheUpperHalf) {
    for (int byte = 0x80; byte < 256; ++byte)
        EXPECT_EQ(plat::unicode_to_cp437(plat::cp437_to_unicode(static_cast<uint8_t>(byte))), byte);
    EXPECT_FALSE(plat::unicode_to_cp437(U'\u263A').has_value());  // the glyph of 0x01
    EXPECT_FALSE(plat::unicode_to_cp437(U'A').has_value());
}

TEST(TermWriter, FallbacksOutsideUtf8) {
    TermCaps ascii;
    ascii.utf8 = false;
    TermCaps vt100 = ascii;
    vt100.enter_acs = "\x0e";
    vt100.exit_acs = "\x0f";
    vt100.acs_map = plat::acs_map_from_acsc("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");

    const Frame a = blank();
    Frame b = a;
    const uint8_t bytes[] = {0xC9, 0xCD, 0xBB, 'x', 0x10, 0x82, 0xDA};
    for (int i = 0; i < 7; ++i) b.cells[i] = Cell{bytes[i], 0x07};
    EXPECT_BYTES(plat::render_frame(&a, b, ascii), "\x1b[H\x1b[0;37;40m+=+x>e+");
    // 0x10 has a VT100 arrow, but this terminal's acsc lacks '+': ASCII then.
    EXPECT_BYTES(plat::render_frame(&a, b, vt100), "\x1b[H\x1b[0;37;40m\x0elqk\x0fx>e\x0el\x0f");
    // A full redraw first leaves any line-drawing set a child left selected.
    EXPECT_EQ(plat::render_frame(nullptr, b, vt100).rfind("\x1b[?25l\x1b[0m\x0f\x1b[H\x1b[2J", 0), 0u);
}

TEST(TermWriter, TextLeftForAChildProgram) {
    Frame f = blank();
    EXPECT_BYTES(plat::render_plain_text(f, TermCaps{}), "\x1b[H\x1b[2J\x1b[H");

    put(f, 0, 0, "Type EXIT to go back to KESL menu.", 0x07);
    f.cursor_row = 1;
    EXPECT_BYTES(plat::render_plain_text(f, TermCaps{}),
                 "\x1b[H\x1b[2JType EXIT to go back to KESL menu.\x1b[2H");

    // Rows down to the last non-blank one, blanks at their ends cut, no
    // attributes; glyphs as on the screen.
    put(f, 3, 2, "\xc9x ", 0x1F);
    f.cursor_row = 10;
    f.cursor_col = 5;
    EXPECT_BYTES(plat::render_plain_text(f, TermCaps{}),
                 "\x1b[H\x1b[2JType EXIT to go back to KESL menu.\r\n\r\n\r\n  \u2554x\x1b[11;6H");
}

TEST(TermWriter, ConsoleTextWhileAChildHasTheTerminal) {
    TermCaps ascii;
    ascii.utf8 = false;
    EXPECT_BYTES(plat::console_text("Press any key to continue\n", TermCaps{}),
                 "Press any key to continue\n");
    EXPECT_BYTES(plat::console_text("a\rb\bc\t\a", TermCaps{}), "a\rb\bc\t\a");
    EXPECT_BYTES(plat::console_text("\x82\x1b[2J\x01", TermCaps{}), "\u00e9\u2190[2J\u263A");
    EXPECT_BYTES(plat::console_text("\x82\x1b", ascii), "e<");
}

TEST(TermWriter, NoticeForASmallTerminal) {
    EXPECT_BYTES(plat::render_notice(79, 24, TermCaps{}),
                 "\x1b[?25l\x1b[0m\x1b[H\x1b[2Jneed 80x24, have 79x24 - resize, or Ctrl-C to quit");
    EXPECT_BYTES(plat::render_notice(10, 5, TermCaps{}), "\x1b[?25l\x1b[0m\x1b[H\x1b[2Jneed 80x24");
}

}  // namespace

namespace {

// Where the screen goes in terminals of each size, and that every position
// the writer sends is shifted by it (row 0 left out at 24 rows).
TEST(TermWriter, ViewportCentresOrDropsTheTopRow) {
    const struct {
        int width, height;
        bool fits;
        int top, left;
    } cases[] = {
        {80, 25, true, 0, 0},    {80, 24, true, -1, 0}, {120, 40, true, 7, 20}, {81, 26, true, 0, 0},
        {100, 24, true, -1, 10}, {79, 25, false, 0, 0}, {80, 23, false, 0, 0},  {0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto vp = plat::viewport_for(c.width, c.height);
        ASSERT_EQ(vp.has_value(), c.fits) << c.width << "x" << c.height;
        if (vp) {
            EXPECT_EQ(vp->top, c.top) << c.width << "x" << c.height;
            EXPECT_EQ(vp->left, c.left) << c.width << "x" << c.height;
        }
    }

    const Frame a = blank(false);
    Frame b = a;
    put(b, 0, 0, "T", 0x07);
    put(b, 1, 5, "X", 0x07);
    b.cursor_row = 24;
    b.cursor_col = 79;
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}, {7, 20}),
                 "\x1b[8;21H\x1b[0;37;40mT\x1b[9;26HX\x1b[32;100H");
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}, {-1, 0}), "\x1b[1;6H\x1b[0;37;40mX\x1b[24;80H");
    // A full redraw clears the whole terminal first: the margin is blank
    // in the default colours.
    const std::string full = plat::render_frame(nullptr, b, TermCaps{}, {7, 20});
    EXPECT_EQ(full.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[8;21H", 0), 0u) << printable(full);
}

// A name's wide character is sent once for its two cells; writing over
// either half sends the other half again.
TEST(TermWriter, WideCharactersTakeTwoCells) {
    Frame a = blank();
    Frame b = a;
    b.cells[3] = Cell{'?', 0x07, U'\u8a2d'};
    b.cells[4] = Cell{' ', 0x07, plat::kWideTail};
    b.cells[5] = Cell{'?', 0x07, U'\u00e9'};
    EXPECT_BYTES(plat::render_frame(&a, b, TermCaps{}), "\x1b[1;4H\x1b[0;37;40m\u8a2d\u00e9");
    Frame c = b;
    c.cells[4] = Cell{'x', 0x07};
    EXPECT_BYTES(plat::render_frame(&b, c, TermCaps{}), "\x1b[1;4H\x1b[0;37;40m?x");
    TermCaps ascii;
    ascii.utf8 = false;
    EXPECT_BYTES(plat::render_frame(&a, b, ascii), "\x1b[1;4H\x1b[0;37;40m? ?");
}

}  // namespace
