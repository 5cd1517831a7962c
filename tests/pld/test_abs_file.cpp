// The absolute file: a write read back, and damaged files.
#include <gtest/gtest.h>

#include "pld/abs_file.h"

namespace {

pld::AbsFile sample() {
    pld::AbsFile a;
    a.design = "DEMO";
    a.source = "DEMO.PLD";
    a.device = "P16R4";
    a.security = true;
    a.pins = {{1, "CLK", pld::PinUse::Clock, false},
              {11, "OE", pld::PinUse::Enable, true},
              {14, "Q0", pld::PinUse::Registered, false},
              {19, "CY", pld::PinUse::Combinational, true}};
    a.fuses = pld::FuseMap(2048);
    for (int n = 3; n < 2048; n += 5) a.fuses.set(n, 1);
    return a;
}

TEST(AbsFile, WriteReadsBack) {
    const pld::AbsFile a = sample();
    const std::string text = pld::abs_write(a);
    EXPECT_EQ(text.rfind("ZRM-ABS 1\n", 0), 0u);
    EXPECT_NE(text.find("\npin 19 CY comb low\n"), std::string::npos);
    const auto b = pld::abs_read(text, "D.ABS");
    ASSERT_TRUE(b) << b.error().text();
    EXPECT_EQ(b->design, "DEMO");
    EXPECT_EQ(b->source, "DEMO.PLD");
    EXPECT_EQ(b->device, "P16R4");
    EXPECT_TRUE(b->security);
    EXPECT_EQ(b->pins, a.pins);
    EXPECT_EQ(b->fuses, a.fuses);
    ASSERT_NE(b->find("q0"), nullptr);
    EXPECT_EQ(b->find("q0")->pin, 14);
}

TEST(AbsFile, DamageIsFound) {
    const std::string good = pld::abs_write(sample());
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"ZRM-JED\n", 1, "not an absolute file"},
        {good.substr(0, good.find("end\n")), 0, "cut short"},
        {with("L00000 0", "L00000 1"), 0, "checksum does not match"},
        {with("pin 14 Q0 reg high", "pin 14 Q0 latch high"), 9, "unknown pin use 'latch'"},
        {with("pin 14 Q0 reg high", "pin 14 Q0 reg"), 9, "pin takes"},
        {with("fuses 2048", "fuses 20"), 0, "bad fuse line"},
    };
    for (const Case& c : cases) {
        const auto r = pld::abs_read(c.text, "D.ABS");
        ASSERT_FALSE(r) << c.message;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().text();
        if (c.line) {
            EXPECT_EQ(r.error().line, c.line) << c.message;
        }
    }
}

}  // namespace

namespace {

TEST(AbsFile, EmptyNamesReadBack) {
    pld::AbsFile a = sample();
    a.source.clear();
    a.design.clear();
    const auto b = pld::abs_read(pld::abs_write(a), "D.ABS");
    ASSERT_TRUE(b) << b.error().text();
    EXPECT_EQ(b->source, "");
    EXPECT_EQ(b->fuses, a.fuses);
}

}  // namespace
