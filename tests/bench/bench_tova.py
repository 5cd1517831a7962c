#!/usr/bin/env python3
"""TOVA's benchmark: 100,000 vectors on a P20R8 design with feedback (an
8-bit shift register with a feedback tap and a parallel load), compiled by
KESL, the expected outputs computed here from the design's own logic. Times
`TOVA -l` (parse, simulate, write NAME.SO) at 10k, 30k and 100k vectors,
best of a few runs each, and prints the cost per vector to show that it is
linear. Target: under 0.5 s for 100,000 vectors.

    python3 tests/bench/bench_tova.py [--build-dir build] [--smoke]
"""

import argparse
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

PLD = """TITLE  Shift register with feedback and load
DEVICE P20R8
PINS
    CLK = 1
    LOAD = 2
    D0 = 3
    D1 = 4
    D2 = 5
    D3 = 6
    D4 = 7
    D5 = 8
    D6 = 9
    D7 = 10
    OE = 13
    Q0 = 22
    Q1 = 21
    Q2 = 20
    Q3 = 19
    Q4 = 18
    Q5 = 17
    Q6 = 16
    Q7 = 15
EQUATIONS
    Q0 := !LOAD & (Q7 ^ Q5) # LOAD & D0
""" + "".join("    Q%d := !LOAD & Q%d # LOAD & D%d\n" % (i, i - 1, i) for i in range(1, 8)) + "END\n"


def vectors(n, seed=1):
    rnd = random.Random(seed)
    q = [0] * 8
    lines = []
    for _ in range(n):
        load = 1 if rnd.random() < 0.1 else 0
        d = [rnd.randint(0, 1) for _ in range(8)]
        q = d[:] if load else [q[7] ^ q[5]] + q[:7]
        lines.append("C%d%s0|%s" % (load, "".join(map(str, d)), "".join(map(str, q))))
    return ("DESIGN SHIFT\nORDER CLK LOAD D0 D1 D2 D3 D4 D5 D6 D7 OE | Q0 Q1 Q2 Q3 Q4 Q5 Q6 Q7\n"
            "VECTORS\n" + "\n".join(lines) + "\nEND\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default="build")
    ap.add_argument("--smoke", action="store_true", help="tiny sizes: checks that it runs, not how fast")
    ap.add_argument("--reps", type=int, default=5)
    a = ap.parse_args()
    build = os.path.abspath(a.build_dir)
    kesl, tova = os.path.join(build, "KESL"), os.path.join(build, "TOVA")
    sizes = [100, 300, 1000] if a.smoke else [10000, 30000, 100000]
    work = tempfile.mkdtemp(prefix="tova-bench-")
    try:
        open(os.path.join(work, "SHIFT.PLD"), "w").write(PLD)
        c = subprocess.run([kesl, "-a", "SHIFT"], cwd=work, capture_output=True, text=True)
        if c.returncode != 0:
            sys.exit("KESL failed: " + c.stdout + c.stderr)
        results = []
        for n in sizes:
            open(os.path.join(work, "SHIFT.SI"), "w").write(vectors(n))
            best = best_cpu = None
            for _ in range(1 if a.smoke else a.reps):
                u0 = resource.getrusage(resource.RUSAGE_CHILDREN)
                t0 = time.perf_counter()
                r = subprocess.run([tova, "-l", "SHIFT.SI"], cwd=work, capture_output=True, text=True)
                dt = time.perf_counter() - t0
                u1 = resource.getrusage(resource.RUSAGE_CHILDREN)
                cpu = (u1.ru_utime - u0.ru_utime) + (u1.ru_stime - u0.ru_stime)
                best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
                want = "%d vectors, %d passed, 0 failed" % (n, n)
                if r.returncode != 0 or want not in r.stdout:
                    sys.exit("TOVA failed at %d vectors: %s%s" % (n, r.stdout, r.stderr[:500]))
                best = dt if best is None else min(best, dt)
            results.append((n, best, best_cpu))
        print("TOVA -l on a P20R8 shift register with feedback (best of %d runs)" % (1 if a.smoke else a.reps))
        print("%10s %10s %14s %12s" % ("vectors", "seconds", "us per vector", "CPU seconds"))
        for n, t, cpu in results:
            print("%10d %10.3f %14.2f %12.3f" % (n, t, t / n * 1e6, cpu))
        if a.smoke:
            return 0
        n, t, _ = results[-1]
        ok = t < 0.5
        print("target: %d vectors under 0.5 s: %s (%.3f s)" % (n, "met" if ok else "MISSED", t))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
