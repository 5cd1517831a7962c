// Whole runs of TOVA in a temporary directory: hand-made fuse maps of a
// P16L8 and a P16R4 from the kit's device library, the files each option
// writes, exit statuses, and the files a failed run must leave alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/file_io.h"
#include "pld/abs_file.h"
#include "pld/jedec.h"
#include "tova/run.h"

namespace fs = std::filesystem;

namespace {

const std::string kLibrary = ZIDEZ_SOURCE_DIR "/kit/ZRM.DL";

// Rows are 32 fuses on these devices; every fuse of `row` blown except the
// columns named, which stay intact (connected).
void row(pld::FuseMap& f, int r, std::initializer_list<int> intact) {
    f.fill(r * 32, 32, 1);
    for (int c : intact) f.set(r * 32 + c, 0);
}

// P16L8: !Y = 19 is A & B (pin 19 inverts, so Y is the sum); !Z = 18 is B,
// enabled by A (row 8). Every other row keeps all fuses: always false.
pld::AbsFile and_design() {
    pld::AbsFile a;
    a.design = "AND2";
    a.source = "AND2.PLD";
    a.device = "P16L8";
    a.pins = {{2, "A", pld::PinUse::Input, false},
              {3, "B", pld::PinUse::Input, false},
              {18, "Z", pld::PinUse::Combinational, true},
              {19, "Y", pld::PinUse::Combinational, true}};
    a.fuses = pld::FuseMap(2048);
    row(a.fuses, 0, {});      // pin 19 always enabled
    row(a.fuses, 1, {0, 4});  // A & B
    row(a.fuses, 8, {0});     // pin 18 enabled by A
    row(a.fuses, 9, {4});     // B
    return a;
}

// P16R4: !Q = 17 registered, Q := Q ^ EN. The register feeds back its pin's
// level at column 10 (= !Q), so Q is column 11.
pld::AbsFile toggle_design() {
    pld::AbsFile a;
    a.design = "TOG";
    a.source = "TOG.PLD";
    a.device = "P16R4";
    a.pins = {{1, "CLK", pld::PinUse::Clock, false},
              {2, "EN", pld::PinUse::Input, false},
              {11, "OE", pld::PinUse::Enable, false},
              {17, "Q", pld::PinUse::Registered, true}};
    a.fuses = pld::FuseMap(2048);
    row(a.fuses, 16, {0, 10});  // EN & Q... the pin's level is !Q: EN & !Q
    row(a.fuses, 17, {1, 11});  // !EN & Q
    return a;
}

struct Kit {
    std::string dir;
    Kit() {
        char tmpl[] = "/tmp/tova-run-XXXXXX";
        dir = std::string(::mkdtemp(tmpl)) + "/";
    }
    ~Kit() { fs::remove_all(dir); }
    void put(const std::string& name, const std::string& text) const { std::ofstream(dir + name) << text; }
    std::string get(const std::string& name) const {
        auto t = base::read_whole(dir + name, base::kMaxKitInput);
        return t ? *t : "(missing)";
    }
    void design(const pld::AbsFile& a) const {
        put(a.design + ".ABS", pld::abs_write(a));
        pld::Jedec j;
        j.header = a.design;
        j.pins = 20;
        j.fuses = a.fuses;
        put(a.design + ".JED", pld::jedec_write(j));
    }
    struct Ran {
        int status;
        std::string out, err;
    };
    Ran run(const std::string& flags, const std::string& si) const {
        tova::Options o;
        bool help, version;
        std::string e = tova::parse_args({"-" + flags + "u", kLibrary, dir + si}, o, help, version);
        EXPECT_EQ(e, "");
        std::ostringstream out, err;
        const int status = tova::run(o, "", out, err);
        return {status, out.str(), err.str()};
    }
};

const char kAndSi[] =
    "DESIGN AND2\nORDER A B | Y Z\nVECTORS\n"
    "0 0 | 0 Z\n1 0 | 0 0\n1 1 | 1 1\n0 1 | 0 Z\nEND\n";

const char kToggleSi[] =
    "DESIGN TOG\nORDER CLK EN OE | Q\nVECTORS\n"
    "C 1 0 | 1\nC 1 0 | 0\nC 0 0 | 0\nC 1 0 | 1\n0 0 1 | Z\nEND\n";

TEST(RunTest, CombinationalDesignPassesAndWritesItsListing) {
    Kit k;
    k.design(and_design());
    k.put("AND2.SI", kAndSi);
    auto r = k.run("l", "AND2.SI");
    EXPECT_EQ(r.status, tova::kExitPass) << r.err;
    EXPECT_EQ(r.out, "4 vectors, 4 passed, 0 failed\n");
    const std::string so = k.get("AND2.SO");
    EXPECT_NE(so.find("TOVA simulation of AND2 (P16L8), vectors from AND2.SI"), std::string::npos) << so;
    EXPECT_NE(so.find("\n4 vectors, 4 passed, 0 failed\n"), std::string::npos) << so;
    EXPECT_EQ(so.find("Waveforms"), std::string::npos);
}

TEST(RunTest, RegisteredDesignWithFeedbackPasses) {
    Kit k;
    k.design(toggle_design());
    k.put("TOG.SI", kToggleSi);
    auto r = k.run("v", "TOG.SI");
    EXPECT_EQ(r.status, tova::kExitPass) << r.out << r.err;
    EXPECT_NE(r.out.find("5 vectors, 5 passed, 0 failed"), std::string::npos);
    EXPECT_FALSE(fs::exists(k.dir + "TOG.SO"));  // no l, no listing
}

TEST(RunTest, AWrongVectorExitsOneAndTheListingNamesTheSignal) {
    Kit k;
    k.design(and_design());
    k.put("AND2.SI", "DESIGN AND2\nORDER A B | Y Z\nVECTORS\n1 1 | 1 1\n1 1 | 0 1\nEND\n");
    auto r = k.run("lj", "AND2.SI");
    EXPECT_EQ(r.status, tova::kExitFail);
    const std::string so = k.get("AND2.SO");
    EXPECT_NE(so.find("| FAIL Y\n"), std::string::npos) << so;
    EXPECT_NE(so.find("2 vectors, 1 passed, 1 failed"), std::string::npos) << so;
    // The JEDEC file gets no vectors the design fails.
    auto jed = pld::jedec_read(k.get("AND2.JED"), "AND2.JED");
    ASSERT_TRUE(jed) << jed.error().text();
    EXPECT_TRUE(jed->vectors.empty());
    EXPECT_NE(r.out.find("AND2.JED not changed"), std::string::npos);
}

TEST(RunTest, OptionJWritesTestVectorsAProgrammerCanApply) {
    Kit k;
    const pld::AbsFile a = toggle_design();
    k.design(a);
    k.put("TOG.SI", kToggleSi);
    auto r = k.run("j", "TOG.SI");
    ASSERT_EQ(r.status, tova::kExitPass) << r.err;
    auto jed = pld::jedec_read(k.get("TOG.JED"), "TOG.JED");  // both checksums checked
    ASSERT_TRUE(jed) << jed.error().text();
    EXPECT_EQ(jed->fuses, a.fuses);
    // Pin by pin, 1 to 20; 10 and 20 are power. First the starting state
    // of every register (14 to 17): Q = 0 on the active-low pin 17 is a
    // high level, the three registers without a signal are low.
    const std::vector<std::string> want = {"PXXXXXXXXNXXX0001XXN", "C1XXXXXXXN0XXXXXLXXN",
                                           "C1XXXXXXXN0XXXXXHXXN", "C0XXXXXXXN0XXXXXHXXN",
                                           "C1XXXXXXXN0XXXXXLXXN", "00XXXXXXXN1XXXXXZXXN"};
    EXPECT_EQ(jed->vectors, want);
    EXPECT_NE(k.get("TOG.JED").find("QV6*"), std::string::npos);
    EXPECT_NE(k.get("TOG.JED").find("\nV0006 00XXXXXXXN1XXXXXZXXN*\n"), std::string::npos);
    // Run again: the vectors are replaced, not added.
    ASSERT_EQ(k.run("j", "TOG.SI").status, tova::kExitPass);
    EXPECT_EQ(pld::jedec_read(k.get("TOG.JED"), "TOG.JED")->vectors.size(), want.size());
}

// The JEDEC file TOVA rewrites keeps the mode its owner gave it.
TEST(RunTest, OptionJKeepsTheJedecFilesMode) {
    Kit k;
    k.design(toggle_design());
    k.put("TOG.SI", kToggleSi);
    const std::string jed = k.dir + "TOG.JED", before = k.get("TOG.JED");
    ASSERT_EQ(::chmod(jed.c_str(), 0640), 0);
    ASSERT_EQ(k.run("j", "TOG.SI").status, tova::kExitPass);
    EXPECT_NE(k.get("TOG.JED"), before);  // replaced: the vectors are in
    struct stat st {};
    ASSERT_EQ(::stat(jed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(RunTest, WaveformOptions) {
    Kit k;
    k.design(toggle_design());
    k.put("TOG.SI", kToggleSi);
    auto w = k.run("lw", "TOG.SI");
    EXPECT_EQ(w.status, tova::kExitPass);
    std::string so = k.get("TOG.SO");
    EXPECT_NE(so.find("Vector  Line"), std::string::npos);
    EXPECT_NE(so.find("\nCLK   _/\\__/\\__/\\__/\\_____\n"), std::string::npos) << so;
    auto d = k.run("vd", "TOG.SI");
    EXPECT_EQ(d.out.find("Vector  Line"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("\nQ     ----\\_______/---zzzz\n"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("5 vectors, 5 passed, 0 failed"), std::string::npos);
}

TEST(RunTest, ErrorsExitTwoAndLeaveThePreviousOutputs) {
    Kit k;
    k.design(and_design());
    k.put("AND2.SI", kAndSi);
    ASSERT_EQ(k.run("lj", "AND2.SI").status, tova::kExitPass);
    const std::string so = k.get("AND2.SO"), jed = k.get("AND2.JED");
    struct Fault {
        const char* si;
        const char* message;
    } faults[] = {
        {"DESIGN AND2\nORDER A B | Y Z\nVECTORS\n1 1 | 1\nEND\n",
         "AND2.SI:4: too few values: 3, ORDER names 4 (2 inputs, 2 outputs)"},
        {"DESIGN AND2\nORDER A B | Q3\nVECTORS\nEND\n", "AND2.SI:2: Q3 is not a signal of AND2"},
        {"DESIGN AND2\nORDER A Y | Z\nVECTORS\nEND\n",
         "AND2.SI:2: Y is an output of AND2; it cannot be driven as an input"},
        {"DESIGN OTHER\nORDER A | B\nVECTORS\nEND\n",
         "AND2.SI:1: no OTHER.ABS beside it (tried OTHER.ABS, other.abs, OTHER.abs, other.ABS): compile "
         "OTHER.PLD with option a first"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.si);
        k.put("AND2.SI", f.si);
        auto r = k.run("lj", "AND2.SI");
        EXPECT_EQ(r.status, tova::kExitError);
        EXPECT_EQ(r.err, "TOVA: " + k.dir + f.message + "\n");
        EXPECT_EQ(k.get("AND2.SO"), so);
        EXPECT_EQ(k.get("AND2.JED"), jed);
    }
    // j without a JEDEC file: an error, and the listing is not written either.
    k.put("AND2.SI", kAndSi);
    fs::remove(k.dir + "AND2.JED");
    fs::remove(k.dir + "AND2.SO");
    auto r = k.run("lj", "AND2.SI");
    EXPECT_EQ(r.status, tova::kExitError);
    EXPECT_NE(r.err.find("no AND2.JED beside it (tried AND2.JED, and2.jed, AND2.jed, and2.JED): compile "
                         "AND2.PLD with option j first"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(k.dir + "AND2.SO"));
    // A damaged NAME.JED (a fuse flipped, the checksums left): refused and
    // left as it was, rather than given a transmission checksum that hides
    // the damage.
    std::string damaged = jed;
    damaged[damaged.find("\nL00000 ") + 8] ^= 1;
    k.put("AND2.JED", damaged);
    r = k.run("j", "AND2.SI");
    EXPECT_EQ(r.status, tova::kExitError);
    EXPECT_NE(r.err.find("AND2.JED:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": fuse checksum is "), std::string::npos) << r.err;
    EXPECT_EQ(k.get("AND2.JED"), damaged);
    // An unreadable vector file, and a library that is not there.
    r = k.run("l", "NONE.SI");
    EXPECT_EQ(r.status, tova::kExitError);
    EXPECT_NE(r.err.find("NONE.SI: cannot open"), std::string::npos) << r.err;
    tova::Options o;
    o.si_path = k.dir + "AND2.SI";
    o.library = true;
    o.library_path = k.dir + "NO.DL";
    std::ostringstream out, err;
    EXPECT_EQ(tova::run(o, "", out, err), tova::kExitError);
    EXPECT_NE(err.str().find("NO.DL"), std::string::npos) << err.str();
}

// A long run read and written a vector at a time: a fault far down the
// file (found after tens of thousands of vectors were run) still exits 2
// with nothing on standard output and every file as it was, and leaves no
// scratch file behind; a whole run shows on the screen what it lists.
TEST(RunTest, AFaultFarDownALongFileLeavesEverythingAsItWas) {
    Kit k;
    k.design(toggle_design());
    std::string many;
    for (int i = 0; i < 20000; ++i) many += i % 2 ? "C 1 0 | 0\n" : "C 1 0 | 1\n";
    const std::string head = "DESIGN TOG\nORDER CLK EN OE | Q\nVECTORS\n";
    k.put("TOG.SI", head + many + "END\n");
    auto whole = k.run("lvwj", "TOG.SI");
    ASSERT_EQ(whole.status, tova::kExitPass) << whole.err;
    EXPECT_EQ(whole.out, k.get("TOG.SO"));
    EXPECT_NE(whole.out.find("\n20000 vectors, 20000 passed, 0 failed\n"), std::string::npos);
    const std::string so = k.get("TOG.SO"), jed = k.get("TOG.JED");
    const struct {
        std::string tail;
        std::string message;
    } faults[] = {
        {"C 1 0 | 2\nEND\n", "TOG.SI:20004: '2' is not a value for output Q (0, 1, Z or X)"},
        {"PRELOAD EN=1\nC 1 0 | 1\nEND\n", "TOG.SI:20004: EN is not a registered output of TOG"},
        {"", "TOG.SI:20003: no END after the vectors"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.message);
        k.put("TOG.SI", head + many + f.tail);
        const auto before = fs::directory_iterator(k.dir);
        size_t files = 0;
        for (const auto& e : before) files += e.is_regular_file();
        auto r = k.run("lvwj", "TOG.SI");
        EXPECT_EQ(r.status, tova::kExitError);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "TOVA: " + k.dir + f.message + "\n");
        EXPECT_EQ(k.get("TOG.SO"), so);
        EXPECT_EQ(k.get("TOG.JED"), jed);
        size_t after = 0;
        for (const auto& e : fs::directory_iterator(k.dir)) after += e.is_regular_file();
        EXPECT_EQ(after, files);
    }
}

// TOVA's j adds vectors only to a NAME.JED that reads whole (both
// checksums, every field in range) and holds exactly the map of the NAME.ABS
// it simulated; anything else exits 2 with the reason and leaves the file.
TEST(RunTest, OptionJRefusesAJedecFileThatIsNotTheMapItSimulated) {
    Kit k;
    const pld::AbsFile a = and_design();
    k.design(a);
    k.put("AND2.SI", kAndSi);
    const std::string good = k.get("AND2.JED");
    const auto jedec_of = [](const pld::FuseMap& fuses, bool security) {
        pld::Jedec j;
        j.header = "AND2";
        j.pins = 20;
        j.fuses = fuses;
        j.security = security;
        return pld::jedec_write(j);
    };
    std::string flipped = good;  // fuse 2 blown, both checksums left
    flipped[flipped.find("\nL00000 ") + 9] ^= 1;
    std::string transmission = good;  // a header byte changed
    transmission[transmission.find("AND2")] = 'X';
    pld::FuseMap other = a.fuses;
    other.set(1034, !other.get(1034));
    std::string qf16 = good;
    qf16.replace(qf16.find("QF2048"), 6, "QF16");
    std::string past_qf = good;
    past_qf.insert(past_qf.find("\nC"), "\nL02048 1*");
    const struct {
        std::string jed;
        std::string reason;
    } cases[] = {
        {flipped, ": fuse checksum is "},
        {transmission, ": transmission checksum is "},
        {qf16, ": fuse 16 beyond QF"},
        {jedec_of(pld::FuseMap(16), false), "AND2.JED does not hold the map of " + k.dir +
                                                "AND2.ABS: it has 16 fuses, the design 2048; compile again"},
        {past_qf, ": fuse 2048 beyond QF"},
        {jedec_of(other, false),
         "AND2.JED does not hold the map of " + k.dir + "AND2.ABS: fuse 1034 differs; compile again"},
        {jedec_of(toggle_design().fuses, false),
         "AND2.JED does not hold the map of " + k.dir + "AND2.ABS: fuse 0 differs; compile again"},
        {jedec_of(pld::FuseMap(2560), false),
         "AND2.JED does not hold the map of " + k.dir +
             "AND2.ABS: it has 2560 fuses, the design 2048; compile again"},
        {jedec_of(a.fuses, true),
         "AND2.JED does not hold the map of " + k.dir + "AND2.ABS: the security fuse differs; compile again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        k.put("AND2.JED", c.jed);
        const auto r = k.run("j", "AND2.SI");
        EXPECT_EQ(r.status, tova::kExitError);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("TOVA: " + k.dir + "AND2.JED", 0), 0u) << r.err;
        EXPECT_EQ(k.get("AND2.JED"), c.jed);
    }
    // The file of the map it simulated takes the vectors.
    k.put("AND2.JED", good);
    EXPECT_EQ(k.run("j", "AND2.SI").status, tova::kExitPass);
    EXPECT_EQ(pld::jedec_read(k.get("AND2.JED"), "AND2.JED")->vectors.size(), 4u);
}

// An absolute file that names one pin twice, names the supply or ground
// pin, or gives a name no vector file can, is refused, not simulated.
TEST(RunTest, AnAbsoluteFileWithImpossiblePinsIsRefused) {
    const struct {
        pld::AbsPin extra;
        const char* message;
    } cases[] = {
        {{2, "A2", pld::PinUse::Input, false}, "AND2.ABS: A2: pin 2 is named twice"},
        {{20, "VCC", pld::PinUse::Input, false}, "AND2.ABS: VCC: pin 20 of P16L8 is the supply pin"},
        {{10, "GND", pld::PinUse::Input, false}, "AND2.ABS: GND: pin 10 of P16L8 is the ground pin"},
        // Names no vector file can give: the vectors TOVA makes must read back.
        {{4, "a", pld::PinUse::Input, false}, "AND2.ABS: a: pins 2 and 4 have the same name"},
        {{4,
          "H\xff"
          "X",
          pld::PinUse::Input, false},
         "AND2.ABS: pin 4: 'H?X' is no signal name (a letter, then letters, digits and '_', at most 31)"},
        {{4, "4X", pld::PinUse::Input, false},
         "AND2.ABS: pin 4: '4X' is no signal name (a letter, then letters, digits and '_', at most 31)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Kit k;
        pld::AbsFile a = and_design();
        a.pins.push_back(c.extra);
        k.design(a);
        k.put("AND2.SI", kAndSi);
        const auto r = k.run("l", "AND2.SI");
        EXPECT_EQ(r.status, tova::kExitError);
        EXPECT_EQ(r.err, "TOVA: " + k.dir + c.message + "\n");
        EXPECT_FALSE(fs::exists(k.dir + "AND2.SO"));
    }
}

TEST(RunTest, FilesAreFoundInAnySpellingAndAStaleAbsIsReported) {
    Kit k;
    pld::AbsFile a = and_design();
    k.put("and2.abs", pld::abs_write(a));
    k.put("and2.si", kAndSi);
    k.put("and2.pld", "; newer than its absolute file\n");
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (k.dir + "and2.abs").c_str(), old, 0), 0);
    auto r = k.run("l", "and2.si");
    EXPECT_EQ(r.status, tova::kExitPass) << r.err;
    EXPECT_NE(r.err.find("and2.abs is older than " + k.dir + "and2.pld: compile it again"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(k.dir + "and2.so"));  // the listing takes the vector file's case
}

TEST(RunTest, Arguments) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
        const char* flags;  // l v j w d u as set
        std::string library, si;
    } cases[] = {
        {{"-", "A.SI"}, "", "", "", "A.SI"},
        {{"-lvjwd", "A.SI"}, "", "lvjwd", "", "A.SI"},
        {{"-u", "X.DL", "A.SI"}, "", "u", "X.DL", "A.SI"},
        {{"A.SI"}, "", "", "", "A.SI"},
        {{"-q", "A.SI"}, "unknown option 'q' (options: j l v u d w)", "", "", ""},
        {{"-u", "A.SI"}, "no vector file (NAME.SI) named", "u", "A.SI", ""},
        {{"-l"}, "no vector file (NAME.SI) named", "l", "", ""},
        {{"-l", "A.SI", "B.SI"}, "unexpected argument B.SI", "l", "", "A.SI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        tova::Options o;
        bool help, version;
        EXPECT_EQ(tova::parse_args(c.args, o, help, version), c.error);
        if (!c.error.empty()) continue;
        std::string flags;
        if (o.listing) flags += 'l';
        if (o.view) flags += 'v';
        if (o.jedec) flags += 'j';
        if (o.waves) flags += 'w';
        if (o.waves_only) flags += 'd';
        if (o.library) flags += 'u';
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(o.library_path, c.library);
        EXPECT_EQ(o.si_path, c.si);
    }
}

}  // namespace
