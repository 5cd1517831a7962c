// JEDEC files: the checksums, a write read back, and damaged files.
#include <gtest/gtest.h>

#include "pld/jedec.h"

namespace {

pld::Jedec sample() {
    pld::Jedec j;
    j.header = "KESL test\nsecond line";
    j.pins = 20;
    j.fuses = pld::FuseMap(2048);
    for (int n = 0; n < 2048; n += 7) j.fuses.set(n, 1);
    j.vectors = {"0001 C01XXXXX0NXXXXLHXN"};
    return j;
}

TEST(FuseChecksum, SumsBytesLowFuseFirst) {
    pld::FuseMap m(10);
    m.set(0, 1);  // byte 0 = 0x01
    m.set(9, 1);  // byte 1 = 0x02 (fuse 9 is bit 1 of the padded last byte)
    EXPECT_EQ(m.checksum(), 3);
    EXPECT_EQ(pld::FuseMap(2048, 1).checksum(), 256 * 0xFF);
    EXPECT_EQ(pld::FuseMap(2560, 1).checksum(), (320 * 0xFF) & 0xFFFF);
}

TEST(Jedec, WriteReadsBack) {
    const pld::Jedec j = sample();
    const std::string text = pld::jedec_write(j);
    const auto back = pld::jedec_read(text, "T.JED");
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->header, j.header);
    EXPECT_EQ(back->pins, 20);
    EXPECT_EQ(back->fuses, j.fuses);
    EXPECT_FALSE(back->security);
    EXPECT_EQ(back->vectors, j.vectors);
}

TEST(Jedec, LayoutAndChecksums) {
    pld::Jedec j = sample();
    j.security = true;
    const std::string text = pld::jedec_write(j);
    EXPECT_EQ(text.front(), '\x02');
    EXPECT_NE(text.find("\nQP20*\nQF2048*\nQV1*\nG1*\nF0*\nL00000 10000001000000100000010000001000*\n"),
              std::string::npos);
    char c[16];
    std::snprintf(c, sizeof c, "\nC%04X*\n", unsigned{j.fuses.checksum()});
    EXPECT_NE(text.find(c), std::string::npos);
    const size_t etx = text.find('\x03');
    ASSERT_NE(etx, std::string::npos);
    std::snprintf(c, sizeof c, "%04X", unsigned{pld::jedec_byte_sum(text.substr(0, etx + 1))});
    EXPECT_EQ(text.substr(etx + 1), std::string(c) + "\n");
    EXPECT_TRUE(pld::jedec_read(text, "T.JED")->security);
}

TEST(Jedec, DamageIsFound) {
    const std::string good = pld::jedec_write(sample());
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"no file here", "no STX"},
        {good.substr(0, good.find('\x03')), "no ETX"},
        // A fuse flipped and the transmission checksum left: the fuse sum
        // no longer matches the C field.
        {[&] {
             std::string t = good;
             t[t.find("L00000 ") + 8] = '1';
             return t;
         }(),
         "fuse checksum is"},
        // A header character changed: only the transmission checksum sees it.
        {[&] {
             std::string t = good;
             t[2] = 'X';
             return t;
         }(),
         "transmission checksum is"},
        {[&] {
             std::string t = good;
             t.replace(t.find("QF2048"), 6, "QF2040");
             return t;
         }(),
         "beyond QF"},
        {[&] {
             std::string t = good;
             t[t.find("L00000 ") + 7] = '2';
             return t;
         }(),
         "bad fuse value '2'"},
    };
    for (const Case& c : cases) {
        const auto r = pld::jedec_read(c.text, "T.JED");
        ASSERT_FALSE(r) << c.message;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().text();
    }
}

TEST(Jedec, ReadsForeignLayout) {
    // CR LF lines, a default of 1, fuses given with blanks, no transmission
    // checksum, fields the kit does not use.
    std::string text =
        "\x02header\r\n*QP20*\r\nQF16*F1*\r\nL0004 00 00*\r\nJ1 2*X0*\r\n\x03"
        "0000";
    const auto r = pld::jedec_read(text, "T.JED");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->fuses.size(), 16);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(r->fuses.get(n), n >= 4 && n < 8 ? 0 : 1) << n;
}

}  // namespace
