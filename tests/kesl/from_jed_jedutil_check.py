"""KESL --from-jed round trips, against TOVA --compare and jedutil (Debian's
mame-tools). Every design under kit/ and tests/ that compiles, and the
designs that force each GAL mode, for each part the tests compile it for
(its own device, a PAL's GAL with --gal, a 24-pin PAL's G22V10 with
--gal=G22V10) and the ATF part of a PAL's package, at each minimiser level
m0..m4: the map is read back to a design, the design compiled again (at
the same level), and

  - TOVA --compare finds the two maps equal (exit 0);
  - jedutil's reading of the original map and of the map compiled again
    each has the logic of the design read back, so both maps mean the same.

Maps written by the test, not by KESL, from the library's layout: a P16L8
and a G22V10 with registers, enables, AR and SP; the G22V10 one also runs
its own V fields and compares equal to KESL's map of the same design.

    python3 from_jed_jedutil_check.py KESL TOVA KIT_DIR TESTS_DIR
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tova"))
import jedmap  # noqa: E402
from gal_check import MODES, design_text  # noqa: E402
from jedutil_check import LEVELS, verify  # noqa: E402

SOCKET_GAL = {"P16L8": "G16V8", "P16R4": "G16V8", "P16R6": "G16V8", "P16R8": "G16V8",
              "P20L8": "G20V8", "P20R4": "G20V8", "P20R6": "G20V8", "P20R8": "G20V8"}


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=120)


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def device_of(text):
    m = re.search(r"^\s*DEVICE\s+(\w+)", text, re.M | re.I)
    return m.group(1).upper() if m else None


def library(kit):
    """{device: its body in ZRM.DL}."""
    text = read(os.path.join(kit, "ZRM.DL"))
    return {m.group(1): m.group(2) for m in re.finditer(r"^device (\w+)\b(.*?)^end", text, re.M | re.S)}


def sources(kit, tests):
    """(name, text) of every .PLD under kit/ and tests/, each text once,
    the designs of gal_check's mode table and EMPTY_CELLS."""
    paths = []
    for root in (kit, tests):
        for d, _, files in os.walk(root):
            paths += [os.path.join(d, f) for f in files if f.upper().endswith(".PLD")]
    seen, out = set(), []
    for p in sorted(paths):
        text = read(p)
        if text not in seen:
            seen.add(text)
            out.append((os.path.relpath(p, os.path.dirname(kit)), text))
    for name, device, body, _, _ in MODES:
        out.append(("gal_check " + name, design_text(device, body)))
    return out + EMPTY_CELLS


# Maps with cells that hold no term: a register loading 0 that another
# output reads, as a PAL's and a G16V8's register and as a G22V10's never
# enabled; a simple-mode output driving a constant; a cell never enabled
# whose terms read pins nothing else reads (they are no inputs then).
EMPTY_CELLS = [
    ("LOAD0", "TITLE t\nDEVICE P16R4\nPINS\nCLK = 1\nA = 2\n!OE = 11\nQ0 = 17\nQ1 = 16\nEQUATIONS\n"
     "Q0 := 0\nQ1 := A & !Q0\nEND\n"),
    ("HIDDEN0", "TITLE t\nDEVICE G22V10\nPINS\nCLK = 1\nA = 2\nQ = 23\nY = 22\nEQUATIONS\n"
     "Q := 0\nQ.OE = 0\nY = Q & A\nEND\n"),
    ("CONST0", "TITLE t\nDEVICE G16V8\nPINS\nA = 2\nY = 19\nZ = 18\nEQUATIONS\nY = 0\nZ = Y # A\nEND\n"),
    ("NEVER", "TITLE t\nDEVICE P20R4\nPINS\nCLK = 1\nA = 2\nB = 3\nC = 4\n!OE = 13\nQ = 20\nY = 16\n"
     "EQUATIONS\nQ := A\nY = B & C # Y\nY.OE = A & !A\nEND\n"),
    # A centre cell never enabled in a complex-mode GAL map: read back
    # without it, the design would fit simple mode and drive pin 15.
    ("OFF15", "TITLE t\nDEVICE P16L8\nPINS\nA = 2\nB = 3\nY = 15\nZ = 19\nEQUATIONS\nY = A & B\nY.OE = A & !A\n"
     "Z = A # B\nEND\n"),
    # Simple-mode maps with a centre cell (pins 15/16, 18/19) that has no
    # term: the chip drives the constant of its empty OR, so read back it
    # stays driven. A design on both centre pins, one "= 0" (read back
    # without it, the design fitted complex mode with that pin off), and
    # eight terms on one output, which only simple mode takes.
] + [
    (name % device, "TITLE t\nDEVICE %s\nPINS\nA = 2\nB = 3\nC = 4\nD = 5\nE = 6\nF = 7\nG = 8\nH = 9\n"
     "%sEQUATIONS\n%s\nEND\n" % (device, decl % pins, eqs))
    for device, pins in (("G16V8", (16, 15)), ("G20V8", (19, 18)))
    for name, decl, eqs in (
        ("CEN0 %s", "Y = %d\nZ = %d\n", "Y = A & B # C\nZ = 0"),
        ("CEN8 %s", "Y = %d\n%.0s", "Y = A & B # C & D # E & F # G & H # A & C # B & D # E & G # F & H"))]


def round_trip(kesl, tova, tmp, device, jed, flags, where, failures):
    """jed (a map of device in tmp) read back, compiled again with flags,
    and compared by TOVA and by jedutil."""
    stem = "RT"
    shutil.copy(os.path.join(tmp, jed), os.path.join(tmp, stem + ".JED"))
    r = run([kesl, "--from-jed", device, stem + ".JED"], tmp)
    if r.returncode != 0:
        failures.append("%s: --from-jed: %s%s" % (where, r.stdout, r.stderr))
        return
    back = read(os.path.join(tmp, stem + ".PLD"))
    if device_of(back) != device:
        failures.append("%s: read back as DEVICE %s" % (where, device_of(back)))
        return
    # The original map, as jedutil reads it, against the design read back.
    verify(os.path.join(tmp, stem + ".PLD"), os.path.join(tmp, stem + ".JED"), where + " (the map)", failures)
    os.rename(os.path.join(tmp, stem + ".PLD"), os.path.join(tmp, stem + "X.PLD"))
    r = run([kesl, flags, stem + "X"], tmp)
    if r.returncode != 0:
        failures.append("%s: read back, it does not compile: %s%s\n%s" % (where, r.stdout, r.stderr, back))
        return
    verify(os.path.join(tmp, stem + "X.PLD"), os.path.join(tmp, stem + "X.JED"), where + " (compiled again)",
           failures)
    r = run([tova, "--compare", device, stem + ".JED", stem + "X.JED"], tmp)
    if r.returncode != 0 or "\nequal\n" not in r.stdout:
        failures.append("%s: TOVA --compare of the map and the map compiled again: %d %s%s\n%s"
                        % (where, r.returncode, r.stdout, r.stderr, back))


def job(kesl, tova, name, text, build, level):
    """One design at one level for one part: compile, then the round trip
    of the map; returns (the maps' device or None, failures)."""
    failures = []
    device = device_of(text)
    part = build.split("=")[1] if "=" in build else SOCKET_GAL[device] if build else device
    where = "%s %s %s %s" % (name, level, build or device, part)
    with tempfile.TemporaryDirectory(prefix="fromjed") as tmp:
        write(os.path.join(tmp, "D.PLD"), text)
        r = run([kesl, "-j" + level] + ([build] if build else []) + ["D"], tmp)
        if r.returncode != 0:
            failures.append("%s: KESL failed: %s%s" % (where, r.stdout, r.stderr))
            return None, failures
        round_trip(kesl, tova, tmp, part, "D.GAL.JED" if build else "D.JED", "-j" + level, where, failures)
    return part, failures


def hand_p16l8(kit, tmp, failures):
    """A P16L8 map: pin 19 shows !(P2 & !P3 # P4), pin 18 enabled by P5,
    every other cell off."""
    body = library(kit)["P16L8"]
    col = {int(p): int(c) for p, c in re.findall(r"^\s*input\s+(\d+)\s+(\d+)", body, re.M)}
    fuses = [0] * 2048
    fuses[0:32] = [1] * 32
    rows = ((1, [col[2], col[3] + 1]), (2, [col[4]]), (8, [col[5]]), (9, [col[2] + 1, col[6]]))
    for row, lits in rows:
        for c in range(32):
            fuses[row * 32 + c] = 0 if c in lits else 1
    write(os.path.join(tmp, "HAND.JED"), jedmap.make("made by the test\nDevice P16L8", 20, fuses, []))


# A G22V10 design for the hand-made map: the same logic KESL compiles.
HAND22 = """TITLE hand
DEVICE G22V10
PINS
CLK = 1
A = 2
B = 3
C = 4
R = 5
S = 6
E = 7
!Q = 23
P = 22
Y = 21
!Z = 20
EQUATIONS
Q := A & !Q # B
P := Q ^ C
Y = A & B # !C
Y.OE = E
Z = P & A
AR = R & A
SP = S
END
"""


def hand_g22v10(kit, tova, kesl, tmp, failures):
    """HAND22's map, laid out here from ZRM.DL (rows, enable rows, S0, S1,
    the AR and SP rows, the feedback columns: a register's /Q, a
    combinational cell's pin), with V fields computed here from the
    design's meaning; TOVA runs them, and the map compares equal to KESL's."""
    body = library(kit)["G22V10"]
    col = {int(p): int(c) for p, c in re.findall(r"^\s*input\s+(\d+)\s+(\d+)", body, re.M)}
    cells = {}
    for m in re.finditer(r"^\s*output\s+(\d+) cell rows=(\d+)-(\d+) oe=(\d+) feedback=(\d+) s0=(\d+) s1=(\d+)",
                         body, re.M):
        cells[int(m.group(1))] = [int(x) for x in m.groups()[1:]]
    for p, cell in cells.items():
        col[p] = cell[3]
    width = 44
    fuses = [0] * 5892

    def lit(pin, positive):
        # A register's feedback is /Q: the true column reads the flip-flop's
        # complement, which the pin shows for an active-low cell.
        return col[pin] + (0 if positive else 1)

    def row(n, lits):
        for c in range(width):
            fuses[n * width + c] = 0 if c in lits else 1

    def always(n):
        row(n, [])

    def cell(pin, terms, oe=None, active_high=False, registered=False):
        first, last, oe_row, _, s0, s1 = cells[pin]
        if oe is None:
            always(oe_row)
        else:
            row(oe_row, oe)
        for k, t in enumerate(terms):
            row(first + k, t)
        fuses[s0] = 1 if active_high else 0
        fuses[s1] = 0 if registered else 1

    # Q (pin 23) active low, registered: its flip-flop holds Q, its /Q
    # column reads !Q. Q := A & !Q # B: terms A & !Q, B.
    cell(23, [[lit(2, True), lit(23, True)], [lit(3, True)]], registered=True)
    # P (pin 22) active high, registered: the pin shows Q, the flip-flop
    # holds P; its /Q column reads !P. P := Q ^ C, Q read through pin 23's
    # /Q column (!Q): Q & !C # !Q & C.
    cell(22, [[lit(23, False), lit(4, False)], [lit(23, True), lit(4, True)]], active_high=True, registered=True)
    # Y (pin 21) active high, combinational, enabled by E.
    cell(21, [[lit(2, True), lit(3, True)], [lit(4, False)]], oe=[lit(7, True)], active_high=True)
    # Z (pin 20) active low, combinational: Z = P & A, P read through pin
    # 22's /Q column (!P), so P is its complement column.
    cell(20, [[lit(22, False), lit(2, True)]])
    row(0, [lit(5, True), lit(2, True)])        # AR = R & A
    row(131, [lit(6, True)])                    # SP = S
    # Every other cell keeps every fuse intact: never enabled, registered
    # and active low (KESL writes its unused cells combinational, S0 and S1 1).
    # The vectors: preload, then clocks with inputs, the pins as the design
    # means them.
    vectors = []
    state = {"Q": 0, "P": 0}

    def vector(clock, a, b, c, r, s, e):
        v = ["X"] * 24
        v[11], v[23] = "N", "N"
        v[0] = "C" if clock else "0"
        for k, x in zip((2, 3, 4, 5, 6, 7), (a, b, c, r, s, e)):
            v[k - 1] = str(x)
        if clock:
            q, p = state["Q"], state["P"]
            if s:
                state["Q"], state["P"] = 1, 1
            else:
                state["Q"], state["P"] = int(a and not q or b), q ^ c
        if r and a:
            state["Q"], state["P"] = 0, 0
        y = int(a and b or not c)
        v[22] = "HL"[state["Q"]]                # active low
        v[21] = "LH"[state["P"]]
        v[20] = "LH"[y] if e else "Z"
        v[19] = "HL"[int(state["P"] and a)]     # active low
        vectors.append("".join(v))

    vector(0, 1, 0, 0, 1, 0, 1)                 # reset: Q = P = 0
    for a, b, c, s, e in ((1, 0, 0, 0, 1), (1, 0, 1, 0, 0), (0, 1, 0, 0, 1), (1, 1, 1, 0, 1), (0, 0, 0, 1, 1),
                          (1, 0, 1, 0, 1), (0, 0, 1, 0, 0), (1, 1, 0, 0, 1)):
        vector(1, a, b, c, 0, s, e)
    write(os.path.join(tmp, "HAND22.JED"), jedmap.make("made by the test\nDevice G22V10", 24, fuses, vectors))
    r = run([tova, "-v", "--vectors-of", "HAND22.JED", "G22V10"], tmp)
    if r.returncode != 0 or "%d vectors, %d passed" % (len(vectors), len(vectors)) not in r.stdout:
        failures.append("hand-made G22V10: its own vectors: %d %s%s" % (r.returncode, r.stdout, r.stderr))
    write(os.path.join(tmp, "SAME22.PLD"), HAND22)
    r = run([kesl, "-j", "SAME22"], tmp)
    if r.returncode != 0:
        failures.append("SAME22: KESL failed: " + r.stderr)
        return
    verify(os.path.join(tmp, "SAME22.PLD"), os.path.join(tmp, "HAND22.JED"), "hand-made G22V10 (jedutil)", failures)
    r = run([tova, "--compare", "G22V10", "HAND22.JED", "SAME22.JED"], tmp)
    if r.returncode != 0 or "\nequal\n" not in r.stdout:
        failures.append("hand-made G22V10 against KESL's map: %d %s%s" % (r.returncode, r.stdout, r.stderr))


def hand_made(kesl, tova, kit, failures):
    """The maps written here, each round tripped as KESL's are."""
    with tempfile.TemporaryDirectory(prefix="fromjed") as tmp:
        hand_p16l8(kit, tmp, failures)
        hand_g22v10(kit, tova, kesl, tmp, failures)
        for device, jed in (("P16L8", "HAND.JED"), ("G22V10", "HAND22.JED")):
            round_trip(kesl, tova, tmp, device, jed, "-j", "hand-made " + jed, failures)
            for f in os.listdir(tmp):
                if f.startswith("RT"):
                    os.remove(os.path.join(tmp, f))


def main():
    kesl, tova, kit, tests = (os.path.abspath(a) for a in sys.argv[1:5])
    os.environ["ZRMLIB"] = os.path.join(kit, "ZRM.DL")
    start = time.monotonic()
    failures = []
    jobs, skipped = [], []
    for name, text in sources(kit, tests):
        device = device_of(text)
        with tempfile.TemporaryDirectory(prefix="fromjed") as tmp:
            write(os.path.join(tmp, "D.PLD"), text)
            if device is None or run([kesl, "-j", "D"], tmp).returncode != 0:
                skipped.append(name)
                continue
        # A PAL design also for the ATF part of its package.
        builds = [""]
        if device in SOCKET_GAL:
            builds.append("--gal")
        if device.startswith("P16"):
            builds.append("--gal=A16V8")
        if device.startswith("P20"):
            builds += ["--gal=G22V10", "--gal=A22V10"]
        jobs += [(name, text, b, level) for b in builds for level in LEVELS]
    threads = int(os.environ.get("FROM_JED_THREADS", "4"))
    parts = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=threads) as pool:
        for part, fails in pool.map(lambda j: job(kesl, tova, *j), jobs):
            parts.add(part)
            failures += fails
    hand_made(kesl, tova, kit, failures)
    # Every device of the library is among the maps read back.
    missing = sorted(set(library(kit)) - parts)
    if missing:
        failures.append("no map of %s was read back" % " ".join(missing))
    for f in failures:
        print("FAIL:", f)
    print("%d round trips (%d maps, each at %d levels), %d failures, %.1f s; not compiling, left out: %s"
          % (len(jobs), len(jobs) // len(LEVELS), len(LEVELS), len(failures), time.monotonic() - start,
             " ".join(skipped) or "none"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
