// Key decoder: terminal byte sequences and the BIOS keys they give, and the
// lone-Esc timeout, driven through the time input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/term_keys.h"

namespace {

using plat::KeyDecoder;

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char buf[8];
        if (c == 0x1B)
            out += "\\e";
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

std::string hex_keys(const std::deque<uint16_t>& keys) {
    std::string out;
    for (uint16_t k : keys) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", k);
        out += buf;
    }
    return out;
}

constexpr int kDelay = 50;

// Feeds the bytes at once, then lets the Esc delay pass.
std::deque<uint16_t> decode_all(const std::string& bytes,
                                const plat::KeyTable& table = plat::make_key_table()) {
    KeyDecoder d(table, kDelay, true);
    std::deque<uint16_t> keys;
    d.feed(bytes, 1000, keys);
    d.expire(1000 + kDelay, keys);
    return keys;
}

struct KeyCase {
    std::string bytes;
    std::deque<uint16_t> keys;
};

void expect_cases(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        const auto got = decode_all(c.bytes);
        EXPECT_EQ(hex_keys(got), hex_keys(c.keys)) << "input: " << printable(c.bytes);
    }
}

TEST(TermKeys, SingleBytes) {
    expect_cases({
        {"a", {0x1E61}},
        {"A", {0x1E41}},
        {"z", {0x2C7A}},
        {"1", {0x0231}},
        {"0", {0x0B30}},
        {" ", {0x3920}},
        {"/", {0x352F}},
        {"~", {0x297E}},
        {"\r", {0x1C0D}},
        {"\n", {0x1C0D}},
        {"\x7f", {0x0E08}},
        {"\x08", {0x0E08}},
        {"\t", {0x0F09}},
        {"\x01", {0x1E01}},
        {"\x04", {0x2004}},
        {"\x1a", {0x2C1A}},
        {"ab\r", {0x1E61, 0x3062, 0x1C0D}},
    });
}

TEST(TermKeys, AltCombinations) {
    expect_cases({
        {"\x1b"
         "d",
         {0x2000}},
        {"\x1b"
         "D",
         {0x2000}},
        {"\x1b"
         "a",
         {0x1E00}},
        {"\x1b"
         "1",
         {0x7800}},
        {"\x1b"
         "0",
         {0x8100}},
        {"\x1b"
         "=",
         {0x8300}},
        {"\x1b\r", {0x1C00}},
        {"\x1b\x7f", {0x0E00}},
        {"\x1b\x1b[A", {0x9800}},
        {"\x1b\x1bOP", {0x6800}},
        {"\x1b[1;3P", {0x6800}},
        {"\x1b[1;3B", {0xA000}},
        {"\x1b[", {0x1A00}},  // Alt+[ once nothing follows
        {"\x1b\x01", {}},     // Ctrl+Alt+A: no BIOS key
    });
}

TEST(TermKeys, FunctionKeysOfEveryTerminalFamily) {
    expect_cases({
        // xterm / tmux / screen
        {"\x1bOP", {0x3B00}},
        {"\x1bOQ", {0x3C00}},
        {"\x1bOR", {0x3D00}},
        {"\x1bOS", {0x3E00}},
        {"\x1b[15~", {0x3F00}},
        {"\x1b[17~", {0x4000}},
        {"\x1b[18~", {0x4100}},
        {"\x1b[19~", {0x4200}},
        {"\x1b[20~", {0x4300}},
        {"\x1b[21~", {0x4400}},
        // rxvt / PuTTY
        {"\x1b[11~", {0x3B00}},
        {"\x1b[14~", {0x3E00}},
        // Linux console
        {"\x1b[[A", {0x3B00}},
        {"\x1b[[E", {0x3F00}},
        // modifiers
        {"\x1b[15;2~", {0x5800}},
        {"\x1b[1;5P", {0x5E00}},
        {"\x1b[21;3~", {0x7100}},
    });
}

TEST(TermKeys, CursorAndEditingKeys) {
    expect_cases({
        // normal and application cursor mode
        {"\x1b[A", {0x4800}},
        {"\x1b[B", {0x5000}},
        {"\x1b[C", {0x4D00}},
        {"\x1b[D", {0x4B00}},
        {"\x1bOA", {0x4800}},
        {"\x1bOB", {0x5000}},
        {"\x1bOC", {0x4D00}},
        {"\x1bOD", {0x4B00}},
        // Home and End in xterm, VT220/tmux/PuTTY and rxvt forms
        {"\x1b[H", {0x4700}},
        {"\x1bOH", {0x4700}},
        {"\x1b[1~", {0x4700}},
        {"\x1b[7~", {0x4700}},
        {"\x1b[F", {0x4F00}},
        {"\x1bOF", {0x4F00}},
        {"\x1b[4~", {0x4F00}},
        {"\x1b[8~", {0x4F00}},
        {"\x1b[5~", {0x4900}},
        {"\x1b[6~", {0x5100}},
        {"\x1b[2~", {0x5200}},
        {"\x1b[3~", {0x5300}},
        // Ctrl forms: xterm modifiers, rxvt
        {"\x1b[1;5H", {0x7700}},
        {"\x1b[1;5F", {0x7500}},
        {"\x1b[7^", {0x7700}},
        {"\x1b[8^", {0x7500}},
        {"\x1b[1;5A", {0x8D00}},
        {"\x1bOa", {0x8D00}},
        {"\x1b[5;5~", {0x8400}},
        {"\x1b[Z", {0x0F00}},
    });
}

TEST(TermKeys, UnknownSequencesAreSwallowedWhole) {
    expect_cases({
        {"\x1b[200~x", {0x2D78}},
        {"\x1b[?1;2cq", {0x1071}},
        {"\x1b[99;99Xb", {0x3062}},
        {"\x1bOzb", {0x3062}},
        {"\x1b[12\x01", {0x1E01}},  // cut by a control byte: the byte still counts
        {"\x1b[1;5", {}},           // cut off by the Esc delay
        {"ab\x1b[Ac", {0x1E61, 0x3062, 0x4800, 0x2E63}},
    });
}

TEST(TermKeys, Utf8BecomesCp437OrNothing) {
    expect_cases({
        {"\xce\xb1", {0x00E0}},      // alpha
        {"\xe2\x94\x82", {0x00B3}},  // box vertical
        {"\xe2\x96\x91"
         "a",
         {0x00B0, 0x1E61}},
        {"\xe2\x82\xac", {}},  // euro sign: not in the set
        {"\xe2\x98\xba", {}},  // smiley: would be a control code
        {"\xff", {}},
        {"\xc3"
         "a",
         {0x1E61}},  // broken sequence: the ASCII byte survives
        {"\xc3", {}},
    });
}

TEST(TermKeys, LoneEscWaitsExactlyTheDelay) {
    KeyDecoder d(plat::make_key_table(), kDelay, true);
    std::deque<uint16_t> keys;
    d.feed("\x1b", 1000, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(d.ms_until_expiry(1000), 50);
    EXPECT_EQ(d.ms_until_expiry(1030), 20);
    d.expire(1049, keys);
    EXPECT_TRUE(keys.empty());
    d.expire(1050, keys);
    EXPECT_EQ(hex_keys(keys), hex_keys({0x011B}));
    EXPECT_EQ(d.ms_until_expiry(1050), -1);
}

TEST(TermKeys, SequenceSplitAcrossReadsStaysOneKey) {
    KeyDecoder d(plat::make_key_table(), kDelay, true);
    std::deque<uint16_t> keys;
    d.feed("\x1b", 1000, keys);
    d.feed("[1", 1040, keys);
    d.expire(1060, keys);  // 20 ms after the last byte: not yet settled
    d.feed(";5H", 1080, keys);
    d.feed("\xce", 1090, keys);
    d.feed("\xb1", 1100, keys);
    EXPECT_EQ(hex_keys(keys), hex_keys({0x7700, 0x00E0}));
}

TEST(TermKeys, EscThenKeyWithinOrAfterTheDelay) {
    KeyDecoder d(plat::make_key_table(), kDelay, true);
    std::deque<uint16_t> keys;
    d.feed("\x1b", 1000, keys);
    d.feed("x", 1030, keys);  // within the delay: Alt+X
    d.feed("\x1b", 2000, keys);
    d.expire(2050, keys);  // the delay passed: Esc, then a plain x
    d.feed("x", 2060, keys);
    d.feed("\x1b\x1b", 3000, keys);
    d.expire(3050, keys);  // two Esc presses
    EXPECT_EQ(hex_keys(keys), hex_keys({0x2D00, 0x011B, 0x2D78, 0x011B, 0x011B}));
}

TEST(TermKeys, DelayFromEnvironment) {
    EXPECT_EQ(plat::esc_delay_ms(nullptr, false), 50);
    EXPECT_EQ(plat::esc_delay_ms(nullptr, true), 100);
    EXPECT_EQ(plat::esc_delay_ms("25", true), 25);
    EXPECT_EQ(plat::esc_delay_ms("", true), 100);
    EXPECT_EQ(plat::esc_delay_ms("fast", false), 50);

    KeyDecoder d(plat::make_key_table(), 100, true);
    std::deque<uint16_t> keys;
    d.feed("\x1b", 0, keys);
    d.expire(99, keys);
    EXPECT_TRUE(keys.empty());
    d.expire(100, keys);
    EXPECT_EQ(hex_keys(keys), hex_keys({0x011B}));
}

TEST(TermKeys, TerminalEntriesAddToTheBuiltIns) {
    const std::string seq = "\x1bOw";  // a terminal's own End key
    EXPECT_TRUE(decode_all(seq).empty());
    const auto table = plat::make_key_table({{seq, 0x4F00}, {"\x7f", 0x1234}});
    EXPECT_EQ(hex_keys(decode_all(seq, table)), hex_keys({0x4F00}));
    EXPECT_EQ(hex_keys(decode_all("\x7f", table)), hex_keys({0x0E08}));  // single bytes stay fixed
    EXPECT_EQ(hex_keys(decode_all("\x1b[A", table)), hex_keys({0x4800}));
}

// 8-bit Meta: Alt+key as the key's byte + 0x80, raw outside UTF-8 and as
// that code point in UTF-8 (xterm's default when Meta does not send Esc).
TEST(TermKeys, EightBitMetaIsAlt) {
    const struct {
        const char* bytes;
        bool utf8;
        std::deque<uint16_t> keys;
    } cases[] = {
        {"\xe4", false, {0x2000}},
        {"\xc3\xa4", true, {0x2000}},  // Alt+d
        {"\xc4", false, {0x2000}},
        {"\xc3\x84", true, {0x2000}},  // Alt+D
        {"\xf1", false, {0x1000}},
        {"\xc3\xb1", true, {0x1000}},  // Alt+q
        {"\xb1", false, {0x7800}},
        {"\xc2\xb1", true, {0x7800}},                    // Alt+1
        {"\xe4\xe1q", false, {0x2000, 0x1E00, 0x1071}},  // Alt+d, Alt+a, q
        {"\x81\xffq", false, {0x1071}},
        {"\xc2\x81q", true, {0x1071}},  // no Alt key: dropped
    };
    for (const auto& c : cases) {
        KeyDecoder d(plat::make_key_table(), kDelay, c.utf8);
        std::deque<uint16_t> keys;
        d.feed(c.bytes, 0, keys);
        EXPECT_EQ(hex_keys(keys), hex_keys(c.keys)) << printable(c.bytes) << (c.utf8 ? " UTF-8" : " C");
    }
}

}  // namespace

// Found by fuzzing: a long run of Esc bytes recursed once per byte (65,536
// overflowed the stack) and took time in the square of its length.
TEST(TermKeys, LongEscRunSettlesIntoEscKeys) {
    const std::deque<uint16_t> keys = decode_all(std::string(65536, '\x1b'));
    ASSERT_EQ(keys.size(), 65536u);
    for (uint16_t k : keys) ASSERT_EQ(k, 0x011B);
}

TEST(TermKeys, EscRunBeforeASequenceEndsInAlt) {
    // The last Esc before an escape sequence is Alt with its key.
    const std::deque<uint16_t> keys = decode_all(std::string(3, '\x1b') + "\x1b[A");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], 0x011B);
    EXPECT_EQ(keys[1], 0x011B);
    EXPECT_EQ(keys[2], 0x9800);
}

namespace {

using plat::MouseKind;

uint16_t mk(MouseKind kind, int row, int col) { return plat::mouse_key(kind, row, col); }

// Mouse reports in the SGR and the X10 form become mouse keys of the screen
// cell under the pointer: left presses are clicks, wheel steps wheel
// events; releases, motion and other buttons are dropped, and so is a
// report outside the 80x25 screen (shifted by the screen's origin).
TEST(TermKeys, MouseReports) {
    const struct {
        std::string bytes;
        int top, left;
        std::deque<uint16_t> keys;
    } cases[] = {
        {"\x1b[<0;5;4M", 0, 0, {mk(MouseKind::Click, 3, 4)}},
        {"\x1b[<0;5;4m", 0, 0, {}},  // release
        {"\x1b[<64;1;1M\x1b[<65;80;25M",
         0,
         0,
         {mk(MouseKind::WheelUp, 0, 0), mk(MouseKind::WheelDown, 24, 79)}},
        {"\x1b[<2;5;4M\x1b[<1;5;4M\x1b[<32;5;4M", 0, 0, {}},     // right, middle, motion
        {"\x1b[<66;5;4M", 0, 0, {}},                             // horizontal wheel
        {"\x1b[<0;81;4M\x1b[<0;5;26M", 0, 0, {}},                // outside the screen
        {"\x1b[<0;21;9M", 7, 20, {mk(MouseKind::Click, 1, 0)}},  // centred in 120x40
        {"\x1b[<0;5;1M", -1, 0, {mk(MouseKind::Click, 1, 4)}},   // 80x24: terminal row 1 is screen row 2
        {"\x1b[<4;5;4M", 0, 0, {mk(MouseKind::Click, 3, 4)}},    // with Shift
        {"\x1b[<0;5;4Mq", 0, 0, {mk(MouseKind::Click, 3, 4), 0x1071}},
        {"\x1b[<0;5Mq\x1b[<0;5;4;1Mq", 0, 0, {0x1071, 0x1071}},  // malformed: dropped whole
        {"\x1b[M !%", 0, 0, {mk(MouseKind::Click, 4, 0)}},       // X10: button 0 at 1,5
        {"\x1b[M#!%", 0, 0, {}},                                 // X10 release
        {"\x1b[Ma&*", 0, 0, {mk(MouseKind::WheelDown, 9, 5)}},   // X10 wheel down
        {"\x1b[M", 0, 0, {}},                                    // cut off
    };
    for (const auto& c : cases) {
        KeyDecoder d(plat::make_key_table(), kDelay, true);
        d.set_origin(c.top, c.left);
        std::deque<uint16_t> keys;
        d.feed(c.bytes, 1000, keys);
        d.expire(1000 + kDelay, keys);
        EXPECT_EQ(hex_keys(keys), hex_keys(c.keys)) << printable(c.bytes);
    }
}

// A second left press on the same cell within the double-click time is a
// double click; a third starts over; another cell or a late press is a click.
TEST(TermKeys, DoubleClicks) {
    KeyDecoder d(plat::make_key_table(), kDelay, true);
    std::deque<uint16_t> keys;
    const std::string at = "\x1b[<0;5;4M", release = "\x1b[<0;5;4m", other = "\x1b[<0;6;4M";
    d.feed(at + release, 1000, keys);
    d.feed(at + release, 1000 + KeyDecoder::kDoubleClickMs, keys);
    d.feed(at, 1500, keys);
    d.feed(other, 1600, keys);
    d.feed(at, 1700, keys);
    d.feed(at, 1700 + KeyDecoder::kDoubleClickMs + 1, keys);
    const uint16_t click = mk(MouseKind::Click, 3, 4), dbl = mk(MouseKind::DoubleClick, 3, 4);
    EXPECT_EQ(hex_keys(keys), hex_keys({click, dbl, click, mk(MouseKind::Click, 3, 5), click, click}));
}

// Mouse keys are none that a keyboard gives, and carry their cell whole.
TEST(TermKeys, MouseKeysKeepTheirCell) {
    for (int row : {0, 12, 24})
        for (int col : {0, 40, 79})
            for (MouseKind kind :
                 {MouseKind::Click, MouseKind::DoubleClick, MouseKind::WheelUp, MouseKind::WheelDown}) {
                const uint16_t key = mk(kind, row, col);
                ASSERT_TRUE(plat::is_mouse_key(key));
                const plat::MouseEvent e = plat::mouse_event(key);
                EXPECT_EQ(e.kind, kind);
                EXPECT_EQ(e.row, row);
                EXPECT_EQ(e.col, col);
            }
    for (int key : {0x0000, 0x1C0D, 0xA500, 0x8C00, 0x00FF, -1}) EXPECT_FALSE(plat::is_mouse_key(key)) << key;
}

}  // namespace
