"""TOVA on JEDEC files: vector files that name a map (DESIGN NAME.JED), a
map's own V fields, and --compare of two maps. The demo designs compile
for their PAL and, with --gal, for a GAL; the maps compare equal across
the parts; a table of single-fuse flips is told apart by a vector that a
vector file run by TOVA confirms, or is equal where no pin can show it; a
hand-made map (written here, not by KESL) runs its own vectors and
compares equal to KESL's map of the same logic.

    python3 test_jedec_in.py KESL TOVA KIT_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jedmap  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kesl"))
from jedutil_check import verify  # noqa: E402

DEMOS = [("DEMO", "P16R4", "G16V8"), ("DECODE", "P16L8", "G16V8"), ("TRAFFIC", "P20R4", "G20V8"),
         ("COUNT4", "P16R4", "G16V8"), ("HEX7SEG", "P16L8", "G16V8"), ("LIGHTS", "P16R4", "G16V8")]
failures = []


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=120)


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def confirm(tova, tmp, device, orig, other, report):
    """Runs the telling vector of a --compare report as a vector file: it
    must pass on orig's map and fail on other's."""
    levels = dict(re.findall(r"P(\d+)=([01])", re.search(r"pin levels:(.*)", report).group(1)))
    def registers(name):
        m = re.search(r"registers of %s:(.*)" % re.escape(name), report) or re.search(r"registers:(.*)", report)
        return dict(re.findall(r"P(\d+)=([01])", m.group(1))) if m else {}
    rows = re.findall(r"^  P(\d+)\s+([01Z?])(?:, next ([01]))?\s+([01Z?])(?:, next ([01]))?", report, re.M)
    outs = [r[0] for r in rows]
    unused = re.search(r"used by neither map:(.*)", report)
    design_outs = set(outs) | set(re.findall(r"P(\d+)", unused.group(1) if unused else ""))
    ins = [p for p in levels if p not in design_outs]
    # After a clock a register's state shows where its pin is enabled.
    clocked = any(r[2] and r[1] != "Z" for r in rows)
    if clocked and "1" not in ins:
        ins.insert(0, "1")
    for name, want_pass in ((orig, True), (other, False)):
        regs = registers(name)
        lines = ["DESIGN " + name, "DEVICE " + device,
                 "ORDER %s | %s" % (" ".join("P" + p for p in ins), " ".join("P" + p for p in outs))]
        preload = "PRELOAD " + " ".join("P%s=%s" % kv for kv in regs.items())
        lines += [preload] if regs else []
        lines.append("VECTORS")
        lines.append(" ".join(levels.get(p, "0") for p in ins) + " | " + " ".join(r[1] for r in rows))
        if clocked:
            lines += [preload] if regs else []
            lines.append(" ".join("C" if p == "1" else levels[p] for p in ins) + " | " +
                         " ".join(r[2] if r[2] and r[1] != "Z" else "X" for r in rows))
        lines.append("END")
        write(os.path.join(tmp, "CONFIRM.SI"), "\n".join(lines) + "\n")
        r = run([tova, "CONFIRM.SI"], tmp)
        check(r.returncode == (0 if want_pass else 1),
              "%s: the telling vector %s on %s (rc %d): %s%s" % (
                  other, "does not pass" if want_pass else "does not fail", name, r.returncode, r.stdout,
                  r.stderr))


def library_fields(kit, device):
    """The named fuses of a GAL and its output lines' fields, from ZRM.DL."""
    text = read(os.path.join(kit, "ZRM.DL"))
    body = re.search(r"^device %s\b(.*?)^end" % device, text, re.M | re.S).group(1)
    fields = {m.group(1): int(m.group(2)) for m in re.finditer(r"^\s*fuse\s+(\w+)\s+(\d+)", body, re.M)}
    return fields


def main():
    kesl, tova, kit = (os.path.abspath(a) for a in sys.argv[1:4])
    tmp = tempfile.mkdtemp(prefix="jedin")
    os.environ["ZRMLIB"] = os.path.join(kit, "ZRM.DL")
    try:
        for name, pal, gal in DEMOS:
            for ext in ("PLD", "SI"):
                shutil.copy(os.path.join(kit, "demo", name + "." + ext), tmp)
            check(run([kesl, "-ja", pal, name], tmp).returncode == 0, name + ": KESL failed")
            check(run([kesl, "--gal", name], tmp).returncode == 0, name + ": KESL --gal failed")
            # The vectors shipped with the design go into the map and run from it.
            check(run([tova, "-j", name + ".SI"], tmp).returncode == 0, name + ": TOVA -j failed")
            r = run([tova, "-v", "--vectors-of", name + ".JED", pal], tmp)
            check(r.returncode == 0 and " 0 failed" in r.stdout, name + ": --vectors-of: " + r.stdout + r.stderr)
            for a, b in (((pal, name + ".JED"), (pal, name + ".JED")), ((pal, name + ".JED"), (gal, name + ".GAL.JED"))):
                r = run([tova, "--compare", a[0], a[1], b[0], b[1]], tmp)
                check(r.returncode == 0 and "\nequal\n" in r.stdout and "every one of" in r.stdout,
                      "%s vs %s: %s%s" % (a, b, r.stdout, r.stderr))

        # Flips: (map, device, fuse number, expected: "different", "equal" or "error").
        g = library_fields(kit, "G16V8")
        base_text = read(os.path.join(tmp, "DEMO.JED"))
        _, fuses = jedmap.fuses_of(base_text)
        # The first row of pin 19's OR (row 1 of P16R4): an intact fuse, cut.
        and_fuse = next(32 + c for c in range(32) if fuses[32 + c] == 0 and fuses[32 + (c ^ 1)] == 1)
        flips = [
            ("DEMO.JED", "P16R4", and_fuse, "different"),
            ("DEMO.JED", "P16R4", 7 * 32, "equal"),       # an unused row's first fuse (pin 19's last term)
            ("DEMO.GAL.JED", "G16V8", g["xor"], "different"),   # pin 19's polarity
            ("DEMO.GAL.JED", "G16V8", g["ac1"], "different"),   # pin 19 combinational -> registered
            ("DEMO.GAL.JED", "G16V8", g["syn"], "different"),   # registered mode -> complex mode
            ("DEMO.GAL.JED", "G16V8", g["ac0"], "error"),       # SYN=0 AC0=0: no mode of the part
        ]
        # A PTD fuse cleared takes its term out: seen on a used row, not on an unused one.
        _, gfuses = jedmap.fuses_of(read(os.path.join(tmp, "DEMO.GAL.JED")))
        rows = [gfuses[r * 32:r * 32 + 32] for r in range(64)]
        ptd_flips = [("DEMO.GAL.JED", "G16V8", g["ptd"] + r, want) for r, want in (
            (next(r for r in range(64) if all(rows[r])), "different"),              # pin 19's enable
            (next(r for r in range(64) if any(rows[r]) and not all(rows[r])), "different"),  # a term of a sum
            (next(r for r in range(64) if not any(rows[r])), "equal"))]              # an unused row
        # A simple-mode map's centre cell has no input path: its AC1 does not
        # change what the part does, as jedutil reads it too.
        write(os.path.join(tmp, "CENTRE.PLD"), "TITLE centre\nDEVICE G16V8\nPINS\nA = 2\nB = 3\nY = 15\n"
              "Z = 16\nEQUATIONS\nY = A & B\nZ = A # B\nEND\n")
        check(run([kesl, "-j", "CENTRE"], tmp).returncode == 0, "CENTRE: KESL failed")
        centre_ac1 = int(re.search(r"mode simple.*?output\s+15 .*?ac1=(\d+)",
                                   read(os.path.join(kit, "ZRM.DL")), re.S).group(1))
        centre_flip = len(flips)
        flips.append(("CENTRE.JED", "G16V8", centre_ac1, "equal"))
        flips += ptd_flips
        for i, (src, dev, fuse, want) in enumerate(flips):
            flip = "FLIP%d.JED" % i
            write(os.path.join(tmp, flip), jedmap.flipped(read(os.path.join(tmp, src)), [fuse], "flipped\nDevice " + dev))
            r = run([tova, "--compare", dev, src, flip], tmp)
            rc = {"equal": 0, "different": 1, "error": 2}[want]
            if not check(r.returncode == rc, "flip of fuse %d of %s: rc %d, want %s: %s%s" % (
                    fuse, src, r.returncode, want, r.stdout, r.stderr)):
                continue
            if want == "different":
                check("differs" in r.stdout, "flip %d: no pin marked: %s" % (fuse, r.stdout))
                confirm(tova, tmp, dev, src, flip, r.stdout)
            if want == "error":
                check("select none of its modes" in r.stderr, "flip %d: %s" % (fuse, r.stderr))

        verify(os.path.join(tmp, "CENTRE.PLD"), os.path.join(tmp, "FLIP%d.JED" % centre_flip),
               "CENTRE.JED with pin 15's AC1 flipped, under jedutil", failures)

        # The exhaustive limit, and the random fallback past it.
        r = run([tova, "--exhaustive-limit=10", "--compare", "P16R4", "DEMO.JED", "FLIP0.JED"], tmp)
        check(r.returncode == 1 and "1000000 random vectors" in r.stdout, "random fallback: " + r.stdout)
        confirm(tova, tmp, "P16R4", "DEMO.JED", "FLIP0.JED", r.stdout)
        r = run([tova, "--exhaustive-limit=10", "--random=5000", "--compare", "P16R4", "DEMO.JED", "DEMO.JED"], tmp)
        check(r.returncode == 0 and "5000 random vectors" in r.stdout and "equal" in r.stdout,
              "random equal: " + r.stdout)
        r = run([tova, "--exhaustive-limit=17", "--compare", "P16R4", "DEMO.JED", "DEMO.JED"], tmp)
        check(r.returncode == 0 and "every one of the 131072" in r.stdout, "limit 17: " + r.stdout)

        hand_made(kesl, tova, kit, tmp)
        round_trips(kesl, tova, kit, tmp)
        # --from-jed reads a disabled term as unused: the PTD flips read back equal.
        for i in range(len(flips) - len(ptd_flips), len(flips)):
            round_trip(kesl, tova, tmp, "G16V8", "FLIP%d.JED" % i)
            verify(os.path.join(tmp, "RT_FLIP%dX.PLD" % i), os.path.join(tmp, "FLIP%d.JED" % i),
                   "FLIP%d.JED read back, under jedutil" % i, failures)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


def hand_made(kesl, tova, kit, tmp):
    """A P16L8 map made from the library's layout: pin 19 shows
    !(P2 & !P3 # P4), always enabled; every other cell off."""
    text = read(os.path.join(kit, "ZRM.DL"))
    body = re.search(r"^device P16L8\b(.*?)^end", text, re.M | re.S).group(1)
    col = {int(p): int(c) for p, c in re.findall(r"^\s*input\s+(\d+)\s+(\d+)", body, re.M)}
    fuses = [0] * 2048
    fuses[0:32] = [1] * 32                      # row 0, pin 19's enable: always true
    for row, lits in ((1, [col[2], col[3] + 1]), (2, [col[4]])):
        for c in range(32):
            fuses[row * 32 + c] = 0 if c in lits else 1
    vectors = []
    for p2 in (0, 1):
        for p3 in (0, 1):
            for p4 in (0, 1):
                y = not ((p2 and not p3) or p4)
                v = ["X"] * 20
                v[1], v[2], v[3], v[9], v[19] = str(p2), str(p3), str(p4), "N", "N"
                v[18] = "H" if y else "L"
                vectors.append("".join(v))
    write(os.path.join(tmp, "HAND.JED"), jedmap.make("made by the test", 20, fuses, vectors))
    r = run([tova, "-v", "--vectors-of", "HAND.JED", "P16L8"], tmp)
    check(r.returncode == 0 and "8 vectors, 8 passed" in r.stdout, "hand-made vectors: " + r.stdout + r.stderr)
    write(os.path.join(tmp, "HAND.SI"), "DESIGN HAND.JED\nDEVICE P16L8\nORDER P2 P3 P4 | P19\nVECTORS\n"
          "1 0 0 | 0\n0 0 0 | 1\n1 1 0 | 1\n0 1 1 | 0\nEND\n")
    r = run([tova, "HAND.SI"], tmp)
    check(r.returncode == 0, "hand-made map, DESIGN HAND.JED: " + r.stdout + r.stderr)
    write(os.path.join(tmp, "SAME.PLD"), "TITLE same\nDEVICE P16L8\nPINS\nA=2 B=3 C=4 !Y=19\nEQUATIONS\n"
          "Y = A & !B # C\nEND\n")
    check(run([kesl, "-j", "P16L8", "SAME"], tmp).returncode == 0, "SAME: KESL failed")
    r = run([tova, "--compare", "P16L8", "HAND.JED", "SAME.JED"], tmp)
    check(r.returncode == 0 and "\nequal\n" in r.stdout, "hand-made vs KESL: " + r.stdout + r.stderr)


def round_trip(kesl, tova, tmp, device, jed):
    """jed read back with --from-jed, compiled again, equal to itself."""
    stem = "RT_" + jed[:-4].replace(".", "_")
    shutil.copy(os.path.join(tmp, jed), os.path.join(tmp, stem + ".JED"))
    r = run([kesl, "--from-jed", device, stem + ".JED"], tmp)
    if not check(r.returncode == 0, "%s: --from-jed: %s%s" % (jed, r.stdout, r.stderr)):
        return
    os.rename(os.path.join(tmp, stem + ".PLD"), os.path.join(tmp, stem + "X.PLD"))
    r = run([kesl, "-j", device, stem + "X"], tmp)
    if not check(r.returncode == 0, "%s read back does not compile: %s%s%s" % (
            jed, r.stdout, r.stderr, read(os.path.join(tmp, stem + "X.PLD")))):
        return
    r = run([tova, "--compare", device, stem + ".JED", stem + "X.JED"], tmp)
    check(r.returncode == 0 and "\nequal\n" in r.stdout, "%s round trip: %s%s" % (jed, r.stdout, r.stderr))


def round_trips(kesl, tova, kit, tmp):
    maps = [(pal, n + ".JED") for n, pal, _ in DEMOS] + [(gal, n + ".GAL.JED") for n, _, gal in DEMOS]
    maps += [("P16L8", "HAND.JED"), ("P16L8", "SAME.JED")]
    # The 22V10 test designs: registers fed back from /Q, combinational cells, AR and SP.
    designs = os.path.join(kit, "..", "tests", "kesl", "designs")
    for pld in sorted(f for f in os.listdir(designs) if f.endswith("22V10.PLD")):
        shutil.copy(os.path.join(designs, pld), tmp)
        device = next(l.split()[1] for l in read(os.path.join(tmp, pld)).splitlines() if l.startswith("DEVICE"))
        if check(run([kesl, "-j", pld[:-4]], tmp).returncode == 0, pld + ": KESL failed"):
            maps.append((device, pld[:-4] + ".JED"))
    for device, jed in maps:
        round_trip(kesl, tova, tmp, device, jed)
    # Never over an existing file without --force; a map of another part is refused.
    r = run([kesl, "--from-jed", "P16L8", "HAND.JED"], tmp)
    check(r.returncode == 0, "HAND.PLD not written: " + r.stderr)
    r = run([kesl, "--from-jed", "P16L8", "HAND.JED"], tmp)
    check(r.returncode == 1 and "--force" in r.stderr, "HAND.PLD written over: " + r.stderr)
    check(run([kesl, "--force", "--from-jed", "P16L8", "HAND.JED"], tmp).returncode == 0, "--force refused")
    r = run([kesl, "--from-jed", "G16V8", "HAND.JED"], tmp)
    check(r.returncode == 1 and "2048 fuses" in r.stderr, "P16L8 map read as G16V8: " + r.stderr)
    r = run([kesl, "--from-jed", "G16V8", "FLIP5.JED"], tmp)
    check(r.returncode == 1 and "select none of its modes" in r.stderr, "no GAL mode: " + r.stderr)
    # An ATF22V10C map with its power-down fuse on: no design can say it, so none is written.
    write(os.path.join(tmp, "PDON.JED"), jedmap.flipped(read(os.path.join(tmp, "PDN22V10.JED")), [5892]))
    r = run([kesl, "--from-jed", "A22V10", "PDON.JED"], tmp)
    check(r.returncode == 1 and "power-down fuse 5892" in r.stderr and not os.path.exists(
        os.path.join(tmp, "PDON.PLD")), "power-down on read back: %d %s" % (r.returncode, r.stderr))


if __name__ == "__main__":
    sys.exit(main())
