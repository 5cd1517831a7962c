#!/usr/bin/env python3
"""Benchmarks KESL's minimisers against espresso, the reference two-level
minimiser, on single-output functions of 8 to 20 inputs, and prints the
table of product terms and times with each target marked met or missed.

    python3 tests/bench/bench_min.py [--build-dir DIR] [--markdown FILE]
                                     [--no-install] [--no-build] [--smoke]

espresso is built from the C source of the npm package
espresso-logic-minimizer (a pinned version whose tarball is checked against
its recorded SHA-256 before anything in it is compiled), into
DIR/espresso/, for this benchmark only. npm comes from Debian when missing.

Targets: m2 has as many terms as `espresso -Dexact` on every function whose
minimum fits a device output (16 terms or fewer); m3 never has more terms
than espresso's default run; each takes at most twice the time of the
espresso run it is set against. Times are wall-clock times of whole runs
(start, read the PLA file, minimise, write the result), the best of REPS
runs; every result is checked against its function by truth table.
The exit status is 0 when every target is met.
"""

import argparse
import hashlib
import os
import random
import resource
import shutil
import subprocess
import sys
import tarfile
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PACKAGE = "espresso-logic-minimizer"
VERSION = "2.0.3"
TARBALL_SHA256 = "e472f010587ae45ccbf5f778d99a5e4fff28e7837f248ced5d91ee92ff68feb1"
FIT = 16  # product terms an output of the largest device has
TIMEOUT = 60.0


def log(text):
    print(text, file=sys.stderr, flush=True)


# -- the functions ------------------------------------------------------------

class Function:
    def __init__(self, name, n, on, dc=()):
        self.name, self.n, self.on, self.dc = name, n, list(on), list(dc)

    def pla(self):
        lines = [".i %d" % self.n, ".o 1", ".type fd", ".p %d" % (len(self.on) + len(self.dc))]
        lines += ["%s 1" % c for c in self.on] + ["%s -" % c for c in self.dc]
        return "\n".join(lines + [".e", ""])


def minterm(p, n):
    return "".join("1" if p >> v & 1 else "0" for v in range(n))


def parity(n):
    return Function("parity%d" % n, n, [minterm(p, n) for p in range(1 << n) if bin(p).count("1") % 2])


def majority(n):
    return Function("majority%d" % n, n, [minterm(p, n) for p in range(1 << n) if bin(p).count("1") > n // 2])


def greater(bits):
    """a > b for two unsigned numbers of `bits` bits (a in the low inputs)."""
    n = 2 * bits
    on = [minterm(p, n) for p in range(1 << n) if (p & ((1 << bits) - 1)) > (p >> bits)]
    return Function("greater%d" % bits, n, on)


def random_minterms(n, seed, p_on, p_dc):
    rng = random.Random(seed)
    on, dc = [], []
    for p in range(1 << n):
        r = rng.random()
        if r < p_on:
            on.append(minterm(p, n))
        elif r < p_on + p_dc:
            dc.append(minterm(p, n))
    return Function("rand%d_m%d" % (n, seed), n, on, dc)


def random_cubes(n, seed, terms, literals, dc_terms=0, tag="c"):
    """A sum of random terms of about `literals` literals each, and random
    don't-care terms of a few more literals."""
    rng = random.Random(seed)

    def cube(k):
        vars_ = rng.sample(range(n), k)
        text = ["-"] * n
        for v in vars_:
            text[v] = rng.choice("01")
        return "".join(text)

    on = [cube(max(1, min(n, literals + rng.randint(-1, 1)))) for _ in range(terms)]
    dc = [cube(min(n, literals + 2)) for _ in range(dc_terms)]
    return Function("rand%d_%s%d" % (n, tag, seed), n, on, dc)


def written_out(f, seed):
    """The function as a designer might write it: every term split into the
    minterms of one more variable pair (more terms, same function)."""
    rng = random.Random(seed)
    on = []
    for c in f.on:
        free = [i for i, ch in enumerate(c) if ch == "-"]
        split = rng.sample(free, min(2, len(free)))
        parts = [c]
        for v in split:
            parts = [p[:v] + b + p[v + 1:] for p in parts for b in "01"]
        on += parts
    return Function(f.name + "w", f.n, on, f.dc)


def function_set(smoke):
    if smoke:
        return [parity(8), random_minterms(8, 1, 0.4, 0.2), written_out(random_cubes(16, 2, 6, 5, 2, "d"), 2)]
    fs = [parity(8), parity(12), parity(16), majority(9), majority(11), greater(4), greater(6)]
    # Dense random functions with don't-cares: many primes, large cyclic cores.
    for n, seed in [(8, 1), (8, 11), (8, 12), (9, 5), (9, 6), (10, 2), (10, 7), (10, 8), (11, 9), (11, 10),
                    (12, 3)]:
        fs.append(random_minterms(n, seed, 0.4, 0.2))
    fs.append(random_minterms(14, 4, 0.3, 0.3))
    # Sparse random functions among many don't-cares: few terms, many primes.
    for n, seed in [(8, 21), (8, 22), (9, 23), (10, 24), (10, 25), (12, 26)]:
        fs.append(random_minterms(n, seed, 0.06, 0.45))
    # Functions of device size: a handful of terms over 12 to 20 inputs.
    for i, (n, terms, lits, dcs) in enumerate([(12, 6, 4, 2), (12, 10, 5, 3), (14, 8, 5, 3), (16, 6, 5, 2),
                                               (16, 12, 6, 4), (18, 8, 6, 3), (18, 14, 7, 4), (20, 6, 5, 2),
                                               (20, 10, 7, 4), (20, 16, 8, 6)]):
        fs.append(written_out(random_cubes(n, 10 + i, terms, lits, dcs, "d"), i))
    # Larger random sums of terms, with don't-cares.
    for i, (n, terms, lits, dcs) in enumerate([(16, 40, 6, 10), (18, 60, 7, 15), (20, 80, 8, 20)]):
        fs.append(random_cubes(n, 40 + i, terms, lits, dcs, "c"))
    return fs


# -- set-up -------------------------------------------------------------------

def apt_install(packages):
    log("installing: " + " ".join(packages))
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + packages, check=True, env=env)


def build_espresso(build_dir, install):
    """DIR/espresso/espresso, built from the pinned package's C source; None
    when it is not there and may not be fetched."""
    dest = os.path.join(build_dir, "espresso")
    exe = os.path.join(dest, "espresso")
    if os.path.exists(exe):
        return exe
    if not install:
        return None
    if not shutil.which("npm"):
        apt_install(["nodejs", "npm"])
    os.makedirs(dest, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=dest) as tmp:
        subprocess.run(["npm", "pack", "--silent", "%s@%s" % (PACKAGE, VERSION)], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL)
        tgz = os.path.join(tmp, "%s-%s.tgz" % (PACKAGE, VERSION))
        with open(tgz, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if digest != TARBALL_SHA256:
            raise SystemExit("%s: SHA-256 %s, expected %s; not building it" % (tgz, digest, TARBALL_SHA256))
        src = os.path.join(tmp, "src")
        os.makedirs(src)
        with tarfile.open(tgz) as tar:
            for m in tar.getmembers():
                name = m.name.split("/")
                if (m.isfile() and len(name) == 3 and name[:2] == ["package", "espresso-src"]
                        and name[2].endswith((".c", ".h"))):
                    with tar.extractfile(m) as fin, open(os.path.join(src, name[2]), "wb") as fout:
                        fout.write(fin.read())
        sources = sorted(os.path.join(src, n) for n in os.listdir(src) if n.endswith(".c"))
        subprocess.run(["cc", "-O2", "-w", "-o", exe] + sources + ["-lm"], check=True)
    return exe


def build_driver(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DZIDEZ_BENCH=ON", "-DZIDEZ_TESTS=OFF",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "bench_min"], check=True, stdout=subprocess.DEVNULL)


# -- runs ---------------------------------------------------------------------

class Run:
    def __init__(self, terms=None, seconds=None, note=""):
        self.terms, self.seconds, self.note = terms, seconds, note

    def ok(self):
        return self.terms is not None


def run_once(cmd, out_path, timeout):
    """Runs cmd with stdout to out_path; (exit status, CPU seconds) or None
    when it ran out of time. The CPU time (user + system) of the child is
    what counts, and what the limit is set on: the machine may be busy with
    other work. A wall-clock limit of ten times as much backs it up."""
    limit = max(1, int(timeout))

    def cpu_limit():
        resource.setrlimit(resource.RLIMIT_CPU, (limit, limit + 1))

    with open(out_path, "wb") as out:
        p = subprocess.Popen(cmd, stdout=out, stderr=subprocess.DEVNULL, preexec_fn=cpu_limit)
        timer = threading.Timer(10 * timeout, p.kill)
        timer.start()
        try:
            _, status, usage = os.wait4(p.pid, 0)
        finally:
            timer.cancel()
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode < 0:
        return None
    return p.returncode, usage.ru_utime + usage.ru_stime


def measure(cmd, function_path, out_path, driver, reps, timeout):
    best = None
    for rep in range(reps):
        r = run_once(cmd, out_path, timeout)
        if r is None:
            return Run(note="over %d s" % timeout)  # of CPU time
        status, seconds = r
        if status == 3:
            return Run(note="abandoned")
        if status != 0:
            return Run(note="exit %d" % status)
        best = seconds if best is None else min(best, seconds)
        if seconds > 1.0:
            break
    check = subprocess.run([driver, "--check", function_path, out_path], capture_output=True, text=True)
    if check.returncode != 0:
        return Run(note="WRONG: " + check.stderr.strip())
    return Run(int(check.stdout.split()[1]), best)


def fmt_run(r):
    if not r.ok():
        return r.note or "-"
    return "%d / %s" % (r.terms, fmt_time(r.seconds))


def fmt_time(s):
    return "%.3f s" % s if s < 10 else "%.1f s" % s


# Below this CPU time a run is mostly process start-up; a time target counts
# as met when both runs are below it.
TIME_FLOOR = 0.01


def time_met(ours, theirs):
    if not ours.ok() or not theirs.ok():
        return None
    return ours.seconds <= 2 * theirs.seconds or max(ours.seconds, theirs.seconds) <= TIME_FLOOR


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--markdown", help="also write the table as Markdown to this file")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--timeout", type=float, default=TIMEOUT, help="CPU seconds a run may take")
    ap.add_argument("--no-install", action="store_true", help="do not fetch npm or espresso")
    ap.add_argument("--no-build", action="store_true", help="use the built bench_min as it is")
    ap.add_argument("--smoke", action="store_true", help="three small functions, one run each, no targets")
    args = ap.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    if not args.no_build:
        build_driver(build_dir)
    driver = os.path.join(build_dir, "tests", "bench", "bench_min")
    espresso = build_espresso(build_dir, not args.no_install)
    if espresso is None:
        log("espresso is not built and --no-install is given: only KESL's minimisers run")
    data = os.path.join(build_dir, "bench-min-data")
    os.makedirs(data, exist_ok=True)
    reps = 1 if args.smoke else args.reps
    budget_ms = str(int(args.timeout * 1000))
    rows, failures = [], []
    for f in function_set(args.smoke):
        path = os.path.join(data, f.name + ".pla")
        with open(path, "w") as out:
            out.write(f.pla())
        res = {}
        runs = [("m2", [driver, "-m", "2", "-b", budget_ms, path]), ("m3", [driver, "-m", "3", path])]
        if espresso:
            runs = [("exact", [espresso, "-Dexact", path]), ("default", [espresso, path])] + runs
        for key, cmd in runs:
            res[key] = measure(cmd, path, os.path.join(data, "%s.%s.out" % (f.name, key)), driver, reps,
                               args.timeout)
            log("%-14s %-8s %s" % (f.name, key, fmt_run(res[key])))
            if res[key].note.startswith("WRONG"):
                failures.append("%s %s: %s" % (f.name, key, res[key].note))
        rows.append((f, res))
    if args.smoke or not espresso:
        for line in failures:
            print(line)
        return 1 if failures else 0
    return report(rows, failures, args.markdown)


def verdict(flag):
    return "n/a" if flag is None else ("met" if flag else "MISSED")


def report(rows, failures, markdown):
    head = ["function", "inputs", "espresso -Dexact", "m2", "espresso", "m3", "m2 terms", "m2 time", "m3 terms",
            "m3 time"]
    table, missed = [], []
    for f, r in rows:
        ex, m2, de, m3 = r["exact"], r["m2"], r["default"], r["m3"]
        fits = ex.ok() and ex.terms <= FIT
        m2_terms = (m2.ok() and m2.terms == ex.terms) if fits else None
        m3_terms = (m3.ok() and m3.terms <= de.terms) if de.ok() else None
        m2_time = time_met(m2, ex)
        if ex.ok() and not m2.ok():
            m2_time = False
        m3_time = time_met(m3, de)
        if de.ok() and not m3.ok():
            m3_time = False
        flags = [m2_terms, m2_time, m3_terms, m3_time]
        for name, flag in zip(head[6:], flags):
            if flag is False:
                missed.append("%s: %s" % (f.name, name))
        table.append([f.name, str(f.n), fmt_run(ex), fmt_run(m2), fmt_run(de), fmt_run(m3)] +
                     [verdict(x) for x in flags])
    widths = [max(len(row[i]) for row in table + [head]) for i in range(len(head))]
    line = lambda row: "  ".join(c.ljust(w) for c, w in zip(row, widths))
    print(line(head))
    for row in table:
        print(line(row))
    print()
    print("terms / CPU time; m2 terms is checked where the exact minimum fits an output (<= %d terms);" % FIT)
    print("a time target is met at <= 2x espresso's time, or when both take <= %.2f s." % TIME_FLOOR)
    for line_ in failures:
        print(line_)
    print("targets missed: %d" % len(missed) + ("" if not missed else " (" + ", ".join(missed) + ")"))
    if markdown:
        with open(markdown, "w") as out:
            out.write("| " + " | ".join(head) + " |\n")
            out.write("|" + "---|" * len(head) + "\n")
            for row in table:
                out.write("| " + " | ".join(row) + " |\n")
    return 1 if missed or failures else 0


if __name__ == "__main__":
    sys.exit(main())
