#!/usr/bin/env python3
"""Whole compiles against espresso: `KESL -bm3` of a design whose one
equation is a function written out as its minterms (up to the 4000
operators an equation may hold), set against `espresso` on the PLA of the
same minterms. Both are whole process runs (start, read, minimise, write),
timed as CPU seconds, the best of REPS runs; the commands take turns run by
run, so that a change in the machine's load falls on each alike. KESL's PLA
output is checked against the function by truth table. Target: KESL within
2x of espresso on every function.

The column "no file" times `KESL -m3` on the same design: the same compile
without the durable write (a temporary file, its fsync, the rename and the
directory's fsync) that espresso, writing to standard output, does not do;
it is shown, not judged.

espresso is built as bench_min.py builds it (the npm package's C source,
checked against its SHA-256), into BUILD/espresso/.

    python3 tests/bench/bench_kesl_whole.py [--build-dir build] [--reps 5] [--smoke]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_min  # noqa: E402

INPUT_PINS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 23]  # P20L8's 14 inputs


def function(n, cubes, lits, seed):
    """The minterms (as bit tuples) of an OR of random cubes over n inputs."""
    rng = random.Random(seed)
    cs = []
    for _ in range(cubes):
        vs = rng.sample(range(n), lits)
        cs.append([(v, rng.random() < 0.5) for v in vs])
    on = []
    for p in range(1 << n):
        if any(all(((p >> v) & 1) == pos for v, pos in c) for c in cs):
            on.append(p)
    return on


def design(n, on):
    names = ["I%d" % i for i in range(n)]
    terms = [" & ".join(("" if p >> v & 1 else "!") + names[v] for v in range(n)) for p in on]
    pins = "".join("    %s = %d\n" % (names[i], INPUT_PINS[i]) for i in range(n))
    # Declared active low on an inverting output, so its OR is the function
    # itself, as espresso minimises it.
    return ("TITLE minterms\nDEVICE P20L8\nPINS\n" + pins + "    !Y = 22\nEQUATIONS\n    Y = " +
            "\n      # ".join(terms) + "\nEND\n")


def pla(n, on):
    rows = ["".join("1" if p >> v & 1 else "0" for v in range(n)) + " 1" for p in on]
    return "\n".join([".i %d" % n, ".o 1", ".type f", ".p %d" % len(on)] + rows + [".e", ""])


def run_cpu(cmd, cwd):
    """CPU seconds (user and system) of one whole run of cmd."""
    with open(os.devnull, "wb") as null:
        p = subprocess.Popen(cmd, cwd=cwd, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(p.pid, 0)
        err = p.stderr.read().decode(errors="replace")
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed: %s" % (" ".join(cmd), err))
    return usage.ru_utime + usage.ru_stime


def cpu_of(cmds, cwd, reps):
    """The best of reps runs of each command, the commands taking turns run
    by run, so that a change in the machine's load falls on all of them."""
    best = [None] * len(cmds)
    for _ in range(reps):
        for i, cmd in enumerate(cmds):
            t = run_cpu(cmd, cwd)
            best[i] = t if best[i] is None else min(best[i], t)
    return best


def pla_terms(path, n, on):
    """The product terms of a PLA file (its columns named by .ilb), checked
    against the minterms."""
    cubes, columns = [], list(range(n))
    for line in open(path):
        line = line.split("#")[0].strip()
        if line.startswith(".ilb"):
            columns = [int(name[1:]) for name in line.split()[1:]]
        if not line or line.startswith("."):
            continue
        cubes.append(line.split()[0])
    want = set(on)
    for p in range(1 << n):
        got = any(all(c == "-" or int(c) == (p >> columns[i] & 1) for i, c in enumerate(cube)) for cube in cubes)
        if got != (p in want):
            sys.exit("%s is wrong at %d" % (path, p))
    return len(cubes)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default="build")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--smoke", action="store_true")
    ap.add_argument("--no-install", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build_dir)
    kesl = os.path.join(build, "KESL")
    espresso = bench_min.build_espresso(build, not a.no_install)
    if not espresso:
        sys.exit("no espresso in %s/espresso and --no-install given" % build)
    # (inputs, cubes, literals a cube, seed): minterms enough for a large
    # equation within the language's 4000 operators of one equation.
    cases = [(10, 3, 7, 1)] if a.smoke else [(14, 4, 8, 1), (14, 2, 7, 2), (12, 7, 7, 3), (14, 7, 9, 4)]
    work = tempfile.mkdtemp(prefix="kesl-whole-")
    ok = True
    try:
        print("%-24s %9s %9s %12s %10s %12s %7s" % ("function", "design", "KESL", "KESL CPU s", "no file",
                                                    "espresso s", "ratio"))
        for n, cubes, lits, seed in cases:
            on = function(n, cubes, lits, seed)
            name = "F%d" % seed
            open(os.path.join(work, name + ".PLD"), "w").write(design(n, on))
            open(os.path.join(work, name + ".IN"), "w").write(pla(n, on))
            k, unwritten, e = cpu_of([[kesl, "-bm3", name], [kesl, "-m3", name], [espresso, name + ".IN"]], work,
                                     a.reps)
            terms = pla_terms(os.path.join(work, name + ".PLA"), n, on)
            ratio = k / e if e > 0 else float("inf")
            ok = ok and ratio <= 2.0
            label = "%d inputs, %d cubes of %d" % (n, cubes, lits)
            size = os.path.getsize(os.path.join(work, name + ".PLD")) / 1e6
            print("%-24s %7.2fMB %9d %12.4f %10.4f %12.4f %6.2fx" % (label, size, terms, k, unwritten, e, ratio))
        if a.smoke:
            return 0
        print("target: KESL -bm3 within 2x of espresso on every function: %s" % ("met" if ok else "MISSED"))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
