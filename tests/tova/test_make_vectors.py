"""TOVA --make-vectors: the vectors written from a design's map pass on that
map and fail on a changed design, for the demo designs (registered and
combinational; their vectors also written into the JEDEC file by TOVA's
j and run from there), a combinational design of more than 12 inputs (walking and
random vectors) and a registered one whose states and inputs are too many
for every pair (clocked sequences, bounded at 10,000 vectors); the file is
never written over without --force.

    python3 test_make_vectors.py KESL TOVA KIT_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []

# Each design with a change that a pin can show.
DEMOS = [("DEMO", "P16R4", "Q1 := !RST & (Q1 ^ (Q0 & EN))", "Q1 := !RST & (Q1 ^ Q0)"),
         ("DECODE", "P16L8", "NZ = EN & (A1 # A0)", "NZ = EN & A1"),
         ("TRAFFIC", "P20R4", "WALK = S1 & S0 & REQ", "WALK = S1 & REQ")]

WIDE = """TITLE  Twelve inputs
DEVICE P16L8
PINS
""" + "".join("    I%d = %d\n" % (i, p) for i, p in enumerate([1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14])) + \
    """    !Y = 19
    !Z = 12
EQUATIONS
    Y = I0 & I1 & I2 # I3 & !I4 # I5 & I6 & I7 & I8 # I9 & I10 & I11
    Z = I0 & !I11
END
"""

SHIFT = """TITLE  Shift register with feedback and load
DEVICE P20R8
PINS
    CLK = 1
    LOAD = 2
""" + "".join("    D%d = %d\n" % (i, i + 3) for i in range(8)) + "    OE = 13\n" + \
    "".join("    Q%d = %d\n" % (i, 22 - i) for i in range(8)) + """EQUATIONS
    Q0 := !LOAD & (Q7 ^ Q5) # LOAD & D0
""" + "".join("    Q%d := !LOAD & Q%d # LOAD & D%d\n" % (i, i - 1, i) for i in range(1, 8)) + "END\n"


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=120)


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def counts(text):
    m = re.search(r"(\d+) vectors, (\d+) passed, (\d+) failed", text)
    return tuple(map(int, m.groups())) if m else None


def round_trip(kesl, tova, tmp, name, pld, old, new, want_vectors=None, want_how="", device=None):
    open(os.path.join(tmp, name + ".PLD"), "w").write(pld)
    if not check(run([kesl, "-a", name], tmp).returncode == 0, name + ": KESL failed"):
        return
    r = run([tova, "--make-vectors", name], tmp)
    if not check(r.returncode == 0 and "wrote " + name + ".SI" in r.stdout,
                 "%s: --make-vectors (rc %d): %s%s" % (name, r.returncode, r.stdout, r.stderr)):
        return
    check(want_how in r.stdout, "%s: says %r, not %r" % (name, r.stdout, want_how))
    si = open(os.path.join(tmp, name + ".SI")).read()
    n = int(re.search(r": (\d+) vectors", r.stdout).group(1))
    if want_vectors is not None:
        check(n == want_vectors, "%s: %d vectors, want %d" % (name, n, want_vectors))
    check(n <= 10000, "%s: %d vectors, more than 10,000" % (name, n))
    # Every expected output is checked (0, 1 or Z), none left out as X.
    rows = [l for l in si.splitlines() if "|" in l and not l.startswith("ORDER")]
    check(len(rows) == n and all(re.fullmatch(r"[01Z ]+", l.split("|")[1]) for l in rows),
          "%s: %d rows for %d vectors, or an output not checked" % (name, len(rows), n))
    r = run([tova, "-l", name + ".SI"], tmp)
    check(r.returncode == 0 and counts(r.stdout) == (n, n, 0),
          "%s: its own vectors do not pass (rc %d): %s%s" % (name, r.returncode, r.stdout, r.stderr[:400]))
    # Into the JEDEC file for the programmer's test, and run from there.
    if device:
        check(run([kesl, "-j", name], tmp).returncode == 0 and run([tova, "-j", name + ".SI"], tmp).returncode == 0,
              name + ": KESL -j or TOVA -j failed")
        r = run([tova, "--vectors-of", name + ".JED", device], tmp)
        check(r.returncode == 0 and counts(r.stdout) == (n, n, 0),
              "%s: the vectors in %s.JED do not pass: %s%s" % (name, name, r.stdout, r.stderr[:400]))
    # Never over the file without --force; with it, the same file again.
    r = run([tova, "--make-vectors", name], tmp)
    check(r.returncode == 2 and "exists" in r.stderr, "%s: wrote over %s.SI without --force" % (name, name))
    r = run([tova, "--force", "--make-vectors", name], tmp)
    check(r.returncode == 0 and open(os.path.join(tmp, name + ".SI")).read() == si,
          "%s: --force did not write the same vectors again: %s" % (name, r.stderr))
    # The changed design fails them.
    assert old in pld, name
    open(os.path.join(tmp, name + ".PLD"), "w").write(pld.replace(old, new))
    if not check(run([kesl, "-a", name], tmp).returncode == 0, name + ": KESL failed on the change"):
        return
    r = run([tova, name + ".SI"], tmp)
    c = counts(r.stdout)
    check(r.returncode == 1 and c is not None and c[2] > 0,
          "%s: the changed design passes its vectors (rc %d): %s" % (name, r.returncode, r.stdout))


def main():
    kesl, tova, kit = sys.argv[1:4]
    tmp = tempfile.mkdtemp(prefix="tova-make-")
    try:
        for name, device, old, new in DEMOS:
            d = os.path.join(tmp, name)
            os.makedirs(d)
            pld = open(os.path.join(kit, "demo", name + ".PLD")).read()
            round_trip(kesl, tova, d, name, pld, old, new, device=device)
        # The other demo designs: their vectors pass on their own maps.
        for pld in sorted(f for f in os.listdir(os.path.join(kit, "demo")) if f.endswith(".PLD")):
            name = pld[:-4]
            if name in [n for n, _, _, _ in DEMOS]:
                continue
            d = os.path.join(tmp, name)
            os.makedirs(d)
            shutil.copy(os.path.join(kit, "demo", pld), d)
            if not check(run([kesl, "-a", name], d).returncode == 0, name + ": KESL failed"):
                continue
            r = run([tova, "--make-vectors", name], d)
            n = re.search(r": (\d+) vectors", r.stdout)
            if check(r.returncode == 0 and n, "%s: --make-vectors: %s%s" % (name, r.stdout, r.stderr)):
                r = run([tova, name + ".SI"], d)
                check(r.returncode == 0 and counts(r.stdout) == (int(n.group(1)),) * 2 + (0,),
                      "%s: its own vectors do not pass: %s%s" % (name, r.stdout, r.stderr[:400]))
        # 12 inputs: every combination.
        d = os.path.join(tmp, "W")
        os.makedirs(d)
        round_trip(kesl, tova, d, "WIDE", WIDE, "I3 & !I4", "I3 & I4", 4096,
                   "every combination of the 12 inputs")
        d = os.path.join(tmp, "S")
        os.makedirs(d)
        round_trip(kesl, tova, d, "SHIFT", SHIFT, "(Q7 ^ Q5)", "(Q7 ^ Q4)", None, "clocks on inputs drawn from")
        # More than 12 inputs: walking ones and zeros, all low, all high and
        # 4,000 random vectors.
        d = os.path.join(tmp, "W13")
        os.makedirs(d)
        wide13 = WIDE.replace("    !Z = 12\n", "    I12 = 16\n    !Z = 12\n").replace("I0 & !I11", "I0 & !I11 & I12")
        round_trip(kesl, tova, d, "WIDE", wide13, "I3 & !I4", "I3 & I4", 2 + 2 * 13 + 4000,
                   "walking ones and zeros and 4000 random vectors on the 13 inputs")
        # A map whose outputs do not settle at some inputs: no vectors pass
        # there, so none are written.
        d = os.path.join(tmp, "O")
        os.makedirs(d)
        with open(os.path.join(d, "OSC.PLD"), "w") as f:
            f.write("TITLE osc\nDEVICE P16L8\nPINS\nA = 2\nB = 3\n!Y = 18\n!Z = 19\nEQUATIONS\n"
                    "Y = A & !Y\nZ = B\nEND\n")
        if check(run([kesl, "-a", "OSC"], d).returncode == 0, "OSC: KESL failed"):
            r = run([tova, "--make-vectors", "OSC"], d)
            check(r.returncode == 2 and "do not settle" in r.stderr and "first at A=1 B=0" in r.stderr
                  and not os.path.exists(os.path.join(d, "OSC.SI")),
                  "OSC: vectors made on an oscillating map: rc %d %s%s" % (r.returncode, r.stdout, r.stderr))
        # Errors: no ABS file, no name.
        r = run([tova, "--make-vectors", "NONE"], tmp)
        check(r.returncode == 2 and "NONE.ABS" in r.stderr, "no ABS: rc %d %s" % (r.returncode, r.stderr))
        r = run([tova, "--make-vectors"], tmp)
        check(r.returncode == 2, "no operand: rc %d" % r.returncode)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
