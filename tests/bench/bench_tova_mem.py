#!/usr/bin/env python3
"""TOVA's memory against the number of vectors: the peak resident set of
`TOVA -lj` (parse, simulate, write NAME.SO and put the vectors into
NAME.JED) on the P20R8 shift register of bench_tova.py at 10k, 100k and 1M
vectors, and of `TOVA -l --vectors-of` on the NAME.JED that run wrote (its
V fields run on its own map). Target: the peak flat (within 10 % of the 10k run's) and under
16 MB at every size. Exit status 0 when the target is met.

TOVA is started by peak_rss.c (compiled here with the system's C
compiler), not by this script: a program started by exec inherits the peak
resident set of the process that forked it, and this script's own (the
vector file is made in memory) would be counted as TOVA's.

    python3 tests/bench/bench_tova_mem.py [--build-dir build] [--smoke]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_tova import PLD, vectors  # noqa: E402

LIMIT_MB = 16.0
FLAT = 0.10


def build_launcher(work):
    """peak_rss.c compiled into work; its path."""
    exe = os.path.join(work, "peak_rss")
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peak_rss.c")
    for cc in ("cc", "gcc", "clang"):
        if shutil.which(cc) and subprocess.run([cc, "-O2", "-o", exe, src]).returncode == 0:
            return exe
    sys.exit("no C compiler to build peak_rss.c")


def peak_rss(launcher, cmd, cwd):
    """(exit status, peak RSS in MB, stdout and stderr) of one run."""
    p = subprocess.run([launcher] + cmd, cwd=cwd, capture_output=True, text=True)
    lines = p.stderr.rstrip("\n").split("\n")
    if not lines[-1].startswith("peak_rss "):
        sys.exit("peak_rss said nothing: " + p.stderr)
    return p.returncode, int(lines[-1].split()[1]) / 1024.0, p.stdout + "\n".join(lines[:-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default="build")
    ap.add_argument("--smoke", action="store_true", help="tiny sizes: checks that it runs")
    a = ap.parse_args()
    build = os.path.abspath(a.build_dir)
    kesl, tova = os.path.join(build, "KESL"), os.path.join(build, "TOVA")
    sizes = [100, 1000, 10000] if a.smoke else [10000, 100000, 1000000]
    work = tempfile.mkdtemp(prefix="tova-mem-")
    try:
        open(os.path.join(work, "SHIFT.PLD"), "w").write(PLD)
        c = subprocess.run([kesl, "-ja", "SHIFT"], cwd=work, capture_output=True, text=True)
        if c.returncode != 0:
            sys.exit("KESL failed: " + c.stdout + c.stderr)
        launcher = build_launcher(work)
        rows = []
        for n in sizes:
            open(os.path.join(work, "SHIFT.SI"), "w").write(vectors(n))
            status, mb, out = peak_rss(launcher, [tova, "-lj", "SHIFT.SI"], work)
            want = "%d vectors, %d passed, 0 failed" % (n, n)
            if status != 0 or want not in out:
                sys.exit("TOVA failed at %d vectors: %s" % (n, out[-500:]))
            status, of_mb, out = peak_rss(launcher, [tova, "-l", "--vectors-of", "SHIFT.JED", "P20R8"], work)
            if status != 0 or want not in out:
                sys.exit("TOVA --vectors-of failed at %d vectors: %s" % (n, out[-500:]))
            rows.append((n, mb, of_mb, os.path.getsize(os.path.join(work, "SHIFT.SI")) / 1e6))
        print("TOVA on a P20R8 shift register: peak resident set")
        print("%10s %12s %16s %12s" % ("vectors", "-lj MB", "--vectors-of MB", "input MB"))
        for n, mb, of_mb, inp in rows:
            print("%10d %12.1f %16.1f %12.1f" % (n, mb, of_mb, inp))
        if a.smoke:
            return 0
        first = rows[0][1]
        flat = all(mb <= first * (1 + FLAT) for _, mb, _, _ in rows)
        small = all(mb < LIMIT_MB and of_mb < LIMIT_MB for _, mb, of_mb, _ in rows)
        print("target (-lj): flat within %d %% of the %d-vector run: %s; under %d MB (both): %s" %
              (FLAT * 100, rows[0][0], "met" if flat else "MISSED", LIMIT_MB, "met" if small else "MISSED"))
        return 0 if flat and small else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
