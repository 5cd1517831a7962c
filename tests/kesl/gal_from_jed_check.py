"""KESL --gal[=GAL] DEVICE OLD.JED: a PAL's fuse map moved to a GAL. Every
PAL design of the demo kit and of the tests is compiled to its JEDEC file,
the file moved to the GAL of its socket (and a 24-pin one to the G22V10),
and the GAL's map must compare equal by TOVA and read back under jedutil
(Debian's mame-tools) as the original design's logic. Rows that cannot be
moved are refused with the reason and no file; a TOVA that reports a
difference (a stand-in beside a copy of KESL) makes KESL say so and exit 1.
An ATF22V10C map with its power-down fuse on is refused by TOVA.

    python3 gal_from_jed_check.py KESL TOVA KIT_DIR DESIGNS_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jedutil_check import verify  # noqa: E402

failures = []


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=120)


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def device_of(path):
    return re.search(r"^\s*DEVICE\s+(\w+)", open(path).read(), re.M | re.I).group(1).upper()


def enable_pins(lib):
    pins, dev = {}, None
    for raw in open(lib):
        w = raw.split(";", 1)[0].split()
        if w and w[0] == "device":
            dev = w[1]
            pins[dev] = 0
        elif w and w[0] == "enable" and dev:
            pins[dev] = int(w[1])
    return pins


def move(kesl, tmp, source, pal, option, want, enable):
    """One row: the design compiled for its PAL into OLD.JED, moved with
    `option`; want "ok" or the words of the refusal."""
    stem = "OLD" + os.path.splitext(os.path.basename(source))[0]
    where = "%s %s %s" % (os.path.basename(source), pal, option)
    shutil.copy(source, os.path.join(tmp, stem + ".PLD"))
    r = run([kesl, "-j", pal, stem], tmp)
    if not check(r.returncode == 0, "%s: the PAL compile failed: %s" % (where, r.stderr)):
        return
    gal = os.path.join(tmp, stem + ".GAL.JED")
    if os.path.exists(gal):
        os.remove(gal)
    r = run([kesl, "-l", option, pal, stem + ".JED"], tmp)
    if want != "ok":
        check(r.returncode == 1 and want in r.stderr and not os.path.exists(gal),
              "%s: want refused (%s), got %d: %s%s" % (where, want, r.returncode, r.stdout, r.stderr))
        return
    said = "%s.GAL.JED behaves as %s.JED at every pin." % (stem, stem)
    if not check(r.returncode == 0 and "\nequal\n" in r.stdout and said in r.stdout,
                 "%s: %d: %s%s" % (where, r.returncode, r.stdout, r.stderr)):
        return
    listing = open(os.path.join(tmp, stem + ".GAL.LST")).read()
    check(listing.rstrip().endswith(said), "%s: the listing does not end with the verdict" % where)
    # The GAL's map under jedutil is the original design's logic; a 22V10's
    # registers are enabled by the PAL's enable pin low, as the PAL's were.
    verify(source, gal, where + " (jedutil)", failures,
           register_enable=enable if "22V10" in option else None)


def stand_in_tova(kesl, tmp, source):
    """A TOVA that reports a difference (exit 1) or fails (exit 2), beside a
    copy of KESL: KESL passes on the verdict and exits 1."""
    bindir = os.path.join(tmp, "bin")
    os.makedirs(bindir, exist_ok=True)
    shutil.copy(kesl, os.path.join(bindir, "KESL"))
    shutil.copy(source, os.path.join(tmp, "ODD.PLD"))
    check(run([kesl, "-j", "P16L8", "ODD"], tmp).returncode == 0, "ODD: the PAL compile failed")
    for rc, words in ((1, "ODD.GAL.JED does not behave as ODD.JED"), (2, "could not be compared")):
        tova = os.path.join(bindir, "TOVA")
        with open(tova, "w") as f:
            f.write("#!/bin/sh\necho \"args: $*\"\necho '  P19 differs'\nexit %d\n" % rc)
        os.chmod(tova, 0o755)
        r = run([os.path.join(bindir, "KESL"), "--gal", "P16L8", "ODD.JED"], tmp)
        check(r.returncode == 1 and words in r.stdout and "P19 differs" in r.stdout,
              "stand-in TOVA exit %d: KESL %d: %s%s" % (rc, r.returncode, r.stdout, r.stderr))
        check(re.search(r"args: -u \S+ --compare P16L8 ODD.JED G16V8 ODD.GAL.JED\n", r.stdout),
              "TOVA's arguments: " + r.stdout)


def power_down(kesl, tova, designs, tmp):
    """An ATF22V10C map with its power-down fuse on is refused by TOVA's
    JEDEC reading, as an ABS file with it is."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tova"))
    import jedmap
    shutil.copy(os.path.join(designs, "PDN22V10.PLD"), tmp)
    check(run([kesl, "-j", "PDN22V10"], tmp).returncode == 0, "PDN22V10: KESL failed")
    text = open(os.path.join(tmp, "PDN22V10.JED"), encoding="latin-1").read()
    open(os.path.join(tmp, "PDN_ON.JED"), "w", encoding="latin-1").write(jedmap.flipped(text, [5892]))
    r = run([tova, "--compare", "A22V10", "PDN22V10.JED", "PDN22V10.JED"], tmp)
    check(r.returncode == 0, "PDN22V10 against itself: " + r.stdout + r.stderr)
    r = run([tova, "--compare", "A22V10", "PDN22V10.JED", "PDN_ON.JED"], tmp)
    check(r.returncode == 2 and "power-down fuse" in r.stderr, "power-down on: %d %s%s" % (
        r.returncode, r.stdout, r.stderr))


CENTRE_PINS = """PINS
    A = 2
    B = 3
    C = 4
    D = 5
    E = 6
    F = 7
    X = 19
    Y = 16
"""


def jedutil_outputs(jed):
    r = subprocess.run(["jedutil", "-view", jed, "GAL16V8"], capture_output=True, text=True, timeout=60)
    return re.findall(r"^(\d+) \(", r.stdout.split("Equations:")[0].split("Outputs:")[-1], re.M)


def centre_cells(kesl, tova, tmp):
    """A 16V8's pin 15 has no input path: in simple mode it drives its OR
    whatever the design. A P16L8 design leaving pin 15 unused goes to
    complex mode (the cell disabled), compiled with --gal and moved from its
    map; one that only simple mode takes says that pin 15 is driven; and a
    simple-mode map driving pin 15 compares different from the PAL's map."""
    def write(stem, device, equations):
        with open(os.path.join(tmp, stem + ".PLD"), "w") as f:
            f.write("TITLE centre\nDEVICE %s\n%sEQUATIONS\n%sEND\n" % (device, CENTRE_PINS, equations))
    write("CEN", "P16L8", "    X = A & B\n    Y = A # C\n")
    r = run([kesl, "-jl", "--gal", "CEN"], tmp)
    check(r.returncode == 0 and "G16V8 in complex mode: simple mode would drive pin 15 (low)" in r.stdout,
          "CEN --gal: %d %s%s" % (r.returncode, r.stdout, r.stderr))
    for what in ("--gal", "moved"):
        if what == "moved":
            os.remove(os.path.join(tmp, "CEN.GAL.JED"))
            r = run([kesl, "--gal", "P16L8", "CEN.JED"], tmp)
            check(r.returncode == 0 and "CEN.GAL.JED behaves as CEN.JED at every pin." in r.stdout,
                  "CEN moved: %d %s%s" % (r.returncode, r.stdout, r.stderr))
        outs = jedutil_outputs(os.path.join(tmp, "CEN.GAL.JED"))
        check(outs == ["16", "19"], "CEN %s: jedutil's outputs %s, want 16 and 19" % (what, outs))
        r = run([tova, "--compare", "P16L8", "CEN.JED", "G16V8", "CEN.GAL.JED"], tmp)
        check(r.returncode == 0 and "\nequal\n" in r.stdout, "CEN %s compare: %s" % (what, r.stdout))
    # Eight terms on X: only simple mode takes it, and pin 15 is driven.
    write("CEN8", "G16V8", "    X = A&B&C # B&C&D # C&D&E # D&E&F # A&!B&!C # B&!C&!D # !C&D&!E # !D&E&!F\n"
          "    Y = A # C\n")
    r = run([kesl, "-jl", "CEN8"], tmp)
    notice = "pin 15 (low) driven although the design does not use it"
    check(r.returncode == 0 and "G16V8 in simple mode" in r.stdout and notice in r.stdout and
          notice in open(os.path.join(tmp, "CEN8.LST")).read(), "CEN8: %d %s%s" % (r.returncode, r.stdout, r.stderr))
    check(jedutil_outputs(os.path.join(tmp, "CEN8.JED")) == ["15", "16", "19"], "CEN8: jedutil's outputs")
    # A simple-mode map of CEN's logic whose pin 15 has an empty OR: driven
    # low there, off in the PAL's map.
    with open(os.path.join(tmp, "CENS.PLD"), "w") as f:
        f.write("TITLE centre\nDEVICE G16V8\n%s    Z = 15\nEQUATIONS\n    X = A & B\n    Y = A # C\n"
                "    Z = 0\nEND\n" % CENTRE_PINS)
    r = run([kesl, "-j", "CENS"], tmp)
    check(r.returncode == 0 and "G16V8 in simple mode" in r.stdout, "CENS: %s%s" % (r.stdout, r.stderr))
    r = run([tova, "--compare", "P16L8", "CEN.JED", "G16V8", "CENS.JED"], tmp)
    check(r.returncode == 1 and re.search(r"\n  P15 +Z +0 +differs\n", r.stdout) and
          not re.search(r"P(16|19) .*differs", r.stdout), "CENS against CEN: %d %s" % (r.returncode, r.stdout))


def main():
    kesl, tova, kit, designs = (os.path.abspath(a) for a in sys.argv[1:5])
    lib = os.path.join(kit, "ZRM.DL")
    os.environ["ZRMLIB"] = lib
    enable = enable_pins(lib)
    sources = [os.path.join(kit, "demo", f) for f in sorted(os.listdir(os.path.join(kit, "demo")))]
    sources += [os.path.join(designs, f) for f in sorted(os.listdir(designs))]
    rows = []
    for s in sources:
        if not s.upper().endswith(".PLD") or not device_of(s).startswith("P"):
            continue
        pal = device_of(s)
        wide = pal.startswith("P20")
        rows.append((s, pal, "--gal", "no GAL replacement" if pal == "P20L10" else "ok"))
        rows.append((s, pal, "--gal=G22V10", "ok" if wide else "another package"))
    demo = os.path.join(kit, "demo", "DECODE.PLD")
    rows += [(demo, "P16L8", "--gal=P16R4", "P16R4 is not a GAL"),
             (demo, "P16L8", "--gal=G99V9", "no such device")]
    check(sum(1 for r in rows if r[3] == "ok") >= 14, "too few rows: %d" % len(rows))
    tmp = tempfile.mkdtemp(prefix="galjed")
    try:
        for source, pal, option, want in rows:
            move(kesl, tmp, source, pal, option, want, enable.get(pal, 0))
        # A GAL's own map, and a map of another part, are refused.
        shutil.copy(os.path.join(kit, "demo", "DEMO.PLD"), tmp)
        check(run([kesl, "-j", "G16V8", "DEMO"], tmp).returncode == 0, "DEMO for G16V8 failed")
        r = run([kesl, "--gal", "G16V8", "DEMO.JED"], tmp)
        check(r.returncode == 1 and "is a GAL already" in r.stderr, "a GAL's map: " + r.stderr)
        r = run([kesl, "--gal", "P16R4", "DEMO.JED"], tmp)
        check(r.returncode == 1 and "2194 fuses" in r.stderr and not os.path.exists(os.path.join(tmp, "DEMO.GAL.JED")),
              "a G16V8 map as P16R4: " + r.stderr)
        stand_in_tova(kesl, tmp, demo)
        centre_cells(kesl, tova, tmp)
        power_down(kesl, tova, designs, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print("%d rows, %d failures" % (len(rows), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
