#!/usr/bin/env python3
"""Runs every zidez benchmark against the peers and floors in one run and
prints the ratio table, each target marked met or missed.

    python3 tests/bench/bench.py [--quick] [--reps N] [--markdown FILE]

It installs what is missing (tmux, dialog, whiptail, nnn, less,
libbenchmark-dev) with apt-get, builds build-bench (RelWithDebInfo, as the
default build), makes the data sets once under $ZIDEZ_BENCH_DATA (default
/tmp/zidez-bench-data), runs the in-process benchmarks (zidez_bench) and
the terminal ones (tmux at 80x25, tests/bench/termbench.py), and prints
the table. --quick leaves out the 1M-entry directory and the 1 GB document
and takes fewer repetitions; --smoke only checks that every piece runs on
tiny inputs (no table of targets). The exit status is 0 when every target
is met.
"""

import argparse
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import termbench as tb  # noqa: E402

TITLE = "ZRM Starter Kit - Halcyne - v3.00"
PATH = "/usr/local/bin:/usr/bin:/bin"
MENU_ITEMS = ["Edit Design Entry", "Compile KESL file", "Look at DOC file", "JEDEC file editor",
              "Input simulation file", "Simulate KESL file", "View Simulation Results", "Device Selection",
              "Help (KESL Quick Reference)", "Tutorial for PLD's", "Quit"]
MB = 1000 * 1000


_STARTED = time.monotonic()


def log(text):
    print("[%6.1f s] %s" % (time.monotonic() - _STARTED, text), file=sys.stderr, flush=True)


# -- set-up -------------------------------------------------------------------

def ensure_packages():
    wanted = {"tmux": "tmux", "dialog": "dialog", "whiptail": "whiptail", "nnn": "nnn", "less": "less"}
    missing = [pkg for cmd, pkg in wanted.items() if not shutil.which(cmd)]
    if not os.path.exists("/usr/include/benchmark/benchmark.h"):
        missing.append("libbenchmark-dev")
    if not missing:
        return
    log("installing: " + " ".join(missing))
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + missing, check=True, env=env)


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DZIDEZ_BENCH=ON", "-DZIDEZ_TESTS=OFF",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "zidez", "kit", "zidez_bench", "floor_frame", "floor_key"],
                   check=True, stdout=subprocess.DEVNULL)


def make_data(bench, kind, size):
    out = subprocess.run([bench, "--make-" + kind, str(size)], check=True, capture_output=True, text=True)
    return out.stdout.strip()


class Workspace:
    """Copies of the program with and without CONFIG.OVR (never LOGO.OVR),
    and working directories for the terminal runs."""

    def __init__(self, build_dir):
        self.root = tempfile.mkdtemp(prefix="zidez-bench-ws-")
        self.empty = self._dir("empty")
        self.nocfg = os.path.join(self._dir("nocfg"), "zidez")
        shutil.copy2(os.path.join(build_dir, "zidez"), self.nocfg)
        cfg = self._dir("cfg")
        self.cfg = os.path.join(cfg, "zidez")
        shutil.copy2(os.path.join(build_dir, "zidez"), self.cfg)
        for kit in ("CONFIG.OVR", "RARAV.IZO"):
            shutil.copy2(os.path.join(build_dir, kit), cfg)
        # A design, a small quick reference and a macro of ten pauses.
        self.work = self._dir("work")
        open(os.path.join(self.work, "DESIGN.PLD"), "w").write("; a design\n")
        shutil.copy2(os.path.join(build_dir, "VADO.DOC"), self.work)
        with open(os.path.join(self.work, "ZIDEZ.CFG"), "w") as f:
            f.write("machine = AT\nf6 = \"%s\"\n" % ("^P" * 10))
        self.floor = os.path.join(build_dir, "tests", "bench", "floor_frame")
        self.floor_key = os.path.join(build_dir, "tests", "bench", "floor_key")

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


# -- in-process benchmarks ----------------------------------------------------

def run_google_benchmarks(bench, pattern, reps):
    out = tempfile.mktemp(suffix=".json")
    if pattern.endswith("$"):
        pattern = pattern[:-1] + "(/iterations:[0-9]+)?(/manual_time)?$"
    args = [bench, "--benchmark_filter=" + pattern, "--benchmark_out=" + out, "--benchmark_out_format=json",
            "--benchmark_format=console"]
    if reps > 1:
        args += ["--benchmark_repetitions=%d" % reps, "--benchmark_report_aggregates_only=true"]
    log("in-process: " + pattern)
    subprocess.run(args, check=True, stdout=sys.stderr)
    with open(out) as f:
        data = json.load(f)
    os.unlink(out)
    results = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            raise RuntimeError("%s: %s" % (b["name"], b.get("error_message")))
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = re.sub(r"/iterations:[0-9]+", "", b.get("run_name", b["name"]).replace("/manual_time", ""))
        results[name] = b
    return results


def ms(result):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[result["time_unit"]]
    return result["real_time"] * unit


# -- terminal benchmarks ------------------------------------------------------

def dialog_args(tool):
    menu = []
    for i, item in enumerate(MENU_ITEMS):
        menu += [str(i + 1), item]
    return ["/usr/bin/" + tool, "--menu", "Main menu", "20", "50", "11"] + menu


def launch_programs(ws, big_dir):
    """What is launched, in turns; the zidez copies also in a big working
    directory (the kit files are never in the working directory: the copy
    with CONFIG.OVR and RARAV.IZO has them beside the program). "--" names
    no configuration file, so the default one is looked for and may be
    missing without a report, and tmux still execs without a shell."""
    env = {"PATH": PATH}
    cfg_ready = lambda s: TITLE in s[24] and "edit or convert" in "\n".join(s)  # noqa: E731
    nocfg_ready = lambda s: TITLE in s[24] and "Overlay file not found:" in "\n".join(s)  # noqa: E731
    return {
        "marker": ([ws.floor, "marker"], ws.empty, env, lambda s: "ready" in s[0]),
        "frame": ([ws.floor, "frame"], ws.empty, env, lambda s: s[24].startswith("Z") and len(s[24]) == 80),
        "zidez_cfg": ([ws.cfg, "--"], ws.empty, env, cfg_ready),
        "zidez_nocfg": ([ws.nocfg, "--"], ws.empty, env, nocfg_ready),
        "zidez_cfg_big": ([ws.cfg, "--"], big_dir, env, cfg_ready),
        "zidez_nocfg_big": ([ws.nocfg, "--"], big_dir, env, nocfg_ready),
        "dialog": (dialog_args("dialog"), ws.empty, env, lambda s: "Tutorial for PLD's" in "\n".join(s)),
        "whiptail": (dialog_args("whiptail"), ws.empty, env, lambda s: "Tutorial for PLD's" in "\n".join(s)),
    }


def measure_launch(pane, programs, reps):
    """Launch to the last byte of the first frame, interleaved; (median ms,
    first-frame bytes, every time in turn order) per program."""
    times = {name: [] for name in programs}
    sizes = {}
    for _ in range(reps):
        for name, (argv, cwd, env, looks_right) in programs.items():
            sent, mark = pane.launch(argv, cwd, env)
            try:
                # A pause longer than the quiet time before the frame is done
                # (a slow start) does not end the measure early.
                last, data = pane.wait_ready(mark, looks_right, quiet=0.15, timeout=30)
            except RuntimeError as e:
                raise RuntimeError("%s: %s" % (name, e))
            times[name].append((last - sent) * 1000)
            sizes[name] = len(data)
    return {name: (tb.median(times[name]), sizes[name], times[name]) for name in programs}


def paired(a, b):
    """Median of the ratios a[i] / b[i] of measures taken in turns, and
    their least and greatest."""
    ratios = [x / y for x, y in zip(a, b) if y > 0]
    return tb.median(ratios), min(ratios), max(ratios)


def spread(p):
    return "%.2fx (%.2f-%.2f)" % p


def measure_keys(pane, argv, cwd, env, key, count, ready):
    """Bytes and changed cells of `count` presses of `key`, one at a time."""
    sent, mark = pane.launch(argv, cwd, env)
    pane.wait_quiet(mark, quiet=0.2)
    if not ready(pane.screen()):
        raise RuntimeError("%s not ready:\n%s" % (argv[0], "\n".join(pane.screen())))
    per_key = []
    for _ in range(count):
        before = pane.cells()
        sent, mark = pane.send_keys(key)
        last, data = pane.wait_quiet(mark, quiet=0.15, need_output=False)
        after = pane.cells()
        per_key.append((len(data), tb.changed_cells(before, after)))
    return per_key


def wait_text(pane, text, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if text in "\n".join(pane.screen()):
            return
        time.sleep(0.05)
    raise RuntimeError("%r did not show:\n%s" % (text, "\n".join(pane.screen())))


def idle_cpu(ws, seconds, smoke):
    """CPU ticks over `seconds` of waiting, all programs side by side, each
    in its own tmux server."""
    env = {"PATH": PATH}
    doc = os.path.join(ws.work, "VADO.DOC")
    setups = [
        ("floor (frame)", [ws.floor, "frame"], ws.empty, [], None),
        ("dialog", dialog_args("dialog"), ws.empty, [], "Tutorial"),
        ("whiptail", dialog_args("whiptail"), ws.empty, [], "Tutorial"),
        ("less", ["/usr/bin/less", doc], ws.work, [], None),
        ("zidez main menu", [ws.cfg, "ZIDEZ.CFG"], ws.work, [], "edit or convert"),
        ("zidez browser", [ws.cfg, "ZIDEZ.CFG"], ws.work, ["e"], "Select file by using Cursor Keys"),
        ("zidez viewer", [ws.cfg, "ZIDEZ.CFG"], ws.work, ["h"], "Press F1 for HELP"),
        ("zidez option menu", [ws.cfg, "ZIDEZ.CFG"], ws.work, ["c", "Enter"], "JEDEC download format"),
        ("zidez macro pause", [ws.cfg, "ZIDEZ.CFG"], ws.work, ["F6"], None),
    ]
    panes = []
    try:
        for name, argv, cwd, keys, shows in setups:
            pane = tb.Pane()
            pane.start()
            panes.append(pane)
            sent, mark = pane.launch(argv, cwd, env)
            pane.wait_quiet(mark, quiet=0.2)
            for k in keys:
                sent, mark = pane.send_keys(k)
                pane.wait_quiet(mark, quiet=0.2, need_output=(k != "F6"))
            if shows:
                wait_text(pane, shows)
        start = [tb.cpu_ticks(p.pid()) for p in panes]
        time.sleep(seconds)
        ticks = [tb.cpu_ticks(p.pid()) - s for p, s in zip(panes, start)]
        states = [open("/proc/%d/stat" % p.pid()).read().rsplit(")", 1)[1].split()[0] for p in panes]
        return [(name, t, st) for (name, *_), t, st in zip(setups, ticks, states)]
    finally:
        for p in panes:
            p.close()


def shows(text):
    return lambda rows: text in "\n".join(rows)


def time_key(pane, keys, ready, quiet=0.3, timeout=120.0):
    """From the keys to the last output byte of the screen `ready` accepts."""
    sent, mark = pane.send_keys(*keys)
    last, data = pane.wait_ready(mark, ready, quiet=quiet, timeout=timeout)
    return (last - sent) * 1000, len(data)


def browser_terminal(pane, floor_pane, ws, directory, nomatch_dir, reps):
    """zidez's key to the browser's first page, in turns with the floor
    program's key to its page: unsorted, no match (both reads, the notice's
    key not counted), sorted (after an F3); F3 alone. Per case the lists
    of times (zidez, floor) in turn order, and the F3 median."""
    env = {"PATH": PATH}
    listed = shows("Select file by using Cursor Keys")
    menu = shows("--- MAIN MENU ---")
    notice = shows("Press any key to continue")
    floor_page = shows("floor page")

    def zidez_at(where):
        sent, mark = pane.launch([ws.cfg, "--"], where, env)
        pane.wait_quiet(mark, quiet=0.2)
        wait_text(pane, TITLE)

    def floor_at(where, *args):
        sent, mark = floor_pane.launch([ws.floor_key, "dir", where] + list(args), where, env)
        floor_pane.wait_quiet(mark, quiet=0.2)
        wait_text(floor_pane, "floor ready")

    def turns(z_once, f_once):
        z, f = [], []
        for i in range(reps):
            if i % 2:
                f.append(f_once())
            z.append(z_once())
            if not i % 2:
                f.append(f_once())
        return z, f

    def floor_once():
        return time_key(floor_pane, ["x"], floor_page)[0]

    def plain_once(page_check=listed):
        t = time_key(pane, ["e"], page_check)[0]
        time_key(pane, ["Escape"], menu)
        return t

    def nomatch_once():
        t1 = time_key(pane, ["e"], notice)[0]
        t2 = time_key(pane, ["Enter"], listed)[0]
        time_key(pane, ["Escape"], menu)
        return t1 + t2

    out = {}
    zidez_at(directory)
    floor_at(directory, "PLD")
    out["plain"] = turns(plain_once, floor_once)
    zidez_at(nomatch_dir)
    floor_at(nomatch_dir, "*")
    out["nomatch"] = turns(nomatch_once, floor_once)
    zidez_at(directory)
    floor_at(directory, "PLD", "sort")
    time_key(pane, ["e"], listed)
    f3 = time_key(pane, ["F3"], listed)[0]
    first_sorted = "\n".join(pane.screen())
    if "sub00000.PLD" not in first_sorted:
        raise RuntimeError("F3 did not sort:\n" + first_sorted)
    time_key(pane, ["Escape"], menu)
    out["sorted"] = turns(lambda: plain_once(lambda rows: listed(rows) and "sub00000.PLD" in "\n".join(rows)),
                          floor_once)
    return out, f3


def launch_until(pane, argv, cwd, env, ready, quiet=0.3, timeout=120.0):
    sent, mark = pane.launch(argv, cwd, env)
    last, data = pane.wait_ready(mark, ready, quiet=quiet, timeout=timeout)
    return (last - sent) * 1000


def nnn_terminal(pane, directory, reps):
    env = {"PATH": PATH, "NNN_OPTS": "", "NNN_COLORS": ""}
    times = [launch_until(pane, ["/usr/bin/nnn", "-d"], directory, env, shows("sub00000.PLD"))
             for _ in range(reps)]
    return tb.median(times)


def ls_time(directory, reps):
    times = []
    env = {"PATH": PATH, "LC_ALL": "C"}
    for _ in range(reps):
        start = time.monotonic()
        subprocess.run(["ls", "-1", directory], stdout=subprocess.DEVNULL, env=env, check=True)
        times.append((time.monotonic() - start) * 1000)
    return tb.median(times)


def warm(path):
    """Reads a file once, so a terminal measure finds it in the page cache
    as the in-process floors do after their first repetition."""
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass


def viewer_terminal(pane, floor_pane, ws, doc_dir, size, reps):
    """zidez: Help key to first page (in turns with the floor program's key
    to its page), Ctrl-End, peak memory; the lists of first-page times
    (zidez, floor), the median Ctrl-End and the peak."""
    env = {"PATH": PATH}
    doc = os.path.join(doc_dir, "VADO.DOC")
    warm(doc)
    sent, mark = pane.launch([ws.cfg, "--"], doc_dir, env)
    pane.wait_quiet(mark, quiet=0.2)
    wait_text(pane, TITLE)
    sent, mark = floor_pane.launch([ws.floor_key, "doc", doc], doc_dir, env)
    floor_pane.wait_quiet(mark, quiet=0.2)
    wait_text(floor_pane, "floor ready")
    first, end, floor = [], [], []
    peak = 0
    for i in range(reps):
        if i % 2:
            floor.append(time_key(floor_pane, ["x"], shows("floor page"))[0])
        first.append(time_key(pane, ["h"], shows("Press F1 for HELP"))[0])
        if not i % 2:
            floor.append(time_key(floor_pane, ["x"], shows("floor page"))[0])
        peak = max(peak, tb.status_kib(pane.pid(), "VmHWM"))
        end.append(time_key(pane, ["C-End"], shows("===Bottom of file==="), quiet=0.15)[0])
        time_key(pane, ["F4"], shows("--- MAIN MENU ---"))
    return (first, floor), tb.median(end), peak * 1024 / size


def less_terminal(pane, doc_dir, reps, quiet=0.3):
    env = {"PATH": PATH, "LESS": "", "LESSOPEN": "", "LESSHISTFILE": "-"}
    warm(os.path.join(doc_dir, "VADO.DOC"))
    first, end = [], []
    for _ in range(reps):
        first.append(launch_until(pane, ["/usr/bin/less", "VADO.DOC"], doc_dir, env, shows("VADO.DOC")))
        end.append(time_key(pane, ["G"], shows("(END)"), quiet=quiet, timeout=300)[0])
    return tb.median(first), tb.median(end)


# -- the table ----------------------------------------------------------------

class Table:
    def __init__(self):
        self.rows = []
        self.targets = []

    def row(self, measure, floor, zidez, peers):
        self.rows.append((measure, floor, zidez, peers))

    def target(self, text, value, limit, ok):
        self.targets.append((text, value, limit, ok))

    def markdown(self):
        out = ["| Measure | Floor | zidez | Peers |", "|---|---|---|---|"]
        out += ["| %s | %s | %s | %s |" % r for r in self.rows]
        out += ["", "| Target | Measured | Limit | Met |", "|---|---|---|---|"]
        out += ["| %s | %s | %s | %s |" % (t, v, l, "yes" if ok else "**no**") for t, v, l, ok in self.targets]
        return "\n".join(out)


def x(a, b):
    return "%.2fx" % (a / b) if b else "-"


def machine_line():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2 ** 30
    tmux = subprocess.run(["tmux", "-V"], capture_output=True, text=True).stdout.strip()
    return "%s, %d CPUs, %.0f GiB, Linux %s, %s" % (cpu, os.cpu_count(), mem, platform.release(), tmux)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--quick", action="store_true", help="no 1M directory, no 1 GB document, fewer runs")
    ap.add_argument("--smoke", action="store_true", help="tiny inputs, one run each, no targets")
    ap.add_argument("--reps", type=int, default=0, help="launches per program (default 21, quick 9)")
    ap.add_argument("--no-install", action="store_true")
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--markdown", help="also write the table to this file")
    args = ap.parse_args()
    reps = args.reps or (1 if args.smoke else 9 if args.quick else 21)
    small = 5 if not args.smoke else 1  # runs of the longer terminal measures; medians

    if not args.no_install:
        ensure_packages()
    build_dir = os.path.abspath(args.build_dir)
    if not args.no_build:
        build(build_dir)
    bench = os.path.join(build_dir, "tests", "bench", "zidez_bench")
    ws = Workspace(build_dir)
    table = Table()
    try:
        run(args, reps, small, bench, ws, table)
    finally:
        ws.close()
    text = table.markdown()
    print("\nMachine: " + machine_line())
    print("Command: python3 tests/bench/bench.py%s\n" % (" --quick" if args.quick else ""))
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write("Machine: %s\n\n%s\n" % (machine_line(), text))
    missed = [t for t in table.targets if not t[3]]
    if args.smoke:
        print("\nsmoke run: every benchmark ran (targets are judged only on full inputs)")
        return 0
    print("\n%s" % ("every target met" if not missed else "%d target(s) missed" % len(missed)))
    return 1 if missed else 0


def run(args, reps, small, bench, ws, table):
    dir_n = 1000 if args.smoke else 100000
    doc_bytes = MB if args.smoke else 100 * MB
    big = not (args.quick or args.smoke)
    dir_path = make_data(bench, "dir", dir_n)
    nomatch_path = make_data(bench, "nomatch", dir_n)
    doc_dir = make_data(bench, "doc", doc_bytes)
    gb_dir = make_data(bench, "doc", 1000 * MB) if big else None
    start_n = 1000000 if big else dir_n
    start_dir = make_data(bench, "dir", start_n)

    # In-process.
    dir_sizes = "1000" if args.smoke else "(1000|10000|100000|1000000)" if big else "(1000|10000|100000)"
    doc_sizes = "1" if args.smoke else "(1|10|100|1000)" if big else "(1|10|100)"
    gb = {}
    gb.update(run_google_benchmarks(
        bench, "BM_(FloorReaddir|FloorReaddirSort|BrowserFirstPage|BrowserFirstPageSorted|BrowserF3)/%s$" % dir_sizes,
        small))
    gb.update(run_google_benchmarks(bench, "BM_PairBrowser(Sorted|NoMatch)?/%d$" % dir_n, 1))
    gb.update(run_google_benchmarks(bench, "BM_FloorExchangeSortList/%s$" % ("1000" if args.smoke else "10000"), 1))
    gb.update(run_google_benchmarks(
        bench, "BM_(FloorMmapOffsets|FloorReadOffsets|ViewerFirstPage|ViewerLoad)/%s$" % doc_sizes, small))
    gb.update(run_google_benchmarks(bench, "BM_PairViewer/%d$" % (doc_bytes // MB), 1))
    gb.update(run_google_benchmarks(
        bench, "BM_(FloorGetlineVector|FloorGetcRecords|ViewerCtrlEnd)/%s$" % ("1" if args.smoke else "100"), 1))
    gb.update(run_google_benchmarks(
        bench, "BM_(FloorScan/%s|ViewerSearch/%s/[01]/[01])$" % (("1",) * 2 if args.smoke else ("100",) * 2), small))

    # Terminal.
    pairs = 1 if args.smoke else 9  # turns of zidez and a floor program
    with tb.Pane() as pane, tb.Pane() as floor_pane:
        log("terminal: launch to first frame (%d runs each)" % reps)
        launch = measure_launch(pane, launch_programs(ws, start_dir), reps)
        log("terminal: bytes per Down key")
        env = {"PATH": PATH}
        keys = 1 if args.smoke else 11
        zkeys = measure_keys(pane, [ws.cfg, "--"], ws.empty, env, "Down", keys,
                             lambda s: TITLE in s[24])
        dkeys = measure_keys(pane, dialog_args("dialog"), ws.empty, env, "Down", keys,
                             lambda s: "Tutorial" in "\n".join(s))
        wkeys = measure_keys(pane, dialog_args("whiptail"), ws.empty, env, "Down", keys,
                             lambda s: "Tutorial" in "\n".join(s))
        lkeys = measure_keys(pane, ["/usr/bin/less", os.path.join(doc_dir, "VADO.DOC")], ws.empty,
                             {"PATH": PATH, "LESS": "", "LESSHISTFILE": "-"}, "Down", keys, lambda s: True)
        log("terminal: browser, viewer, peers")
        browse, b_f3 = browser_terminal(pane, floor_pane, ws, dir_path, nomatch_path, pairs)
        nnn = nnn_terminal(pane, dir_path, small)
        ls = ls_time(dir_path, small)
        v_first, v_end, v_peak = viewer_terminal(pane, floor_pane, ws, doc_dir, doc_bytes, pairs)
        l_first, l_end = less_terminal(pane, doc_dir, small)
        l_gb = less_terminal(pane, gb_dir, 1, quiet=0.5) if gb_dir else None
        sent, mark = pane.launch([ws.cfg, "--"], ws.empty, env)
        pane.wait_quiet(mark, quiet=0.3)
        rss_mib = tb.status_kib(pane.pid(), "VmRSS") / 1024
    log("terminal: idle CPU")
    idle = idle_cpu(ws, 1 if args.smoke else 5, args.smoke)

    fill_table(table, args, launch, start_n, zkeys, dkeys, wkeys, lkeys, idle, gb, dir_n, doc_bytes,
               (browse, b_f3, nnn, ls), (v_first, v_end, v_peak, l_first, l_end, l_gb), rss_mib, big)


def fill_table(table, args, launch, start_n, zkeys, dkeys, wkeys, lkeys, idle, gb, dir_n, doc_bytes, browse, view,
               rss_mib, big):
    frame_ms, frame_bytes, _ = launch["frame"]
    marker_ms = launch["marker"][0]
    zc_ms, zc_bytes, zc_times = launch["zidez_cfg"]
    zn_ms, zn_bytes, zn_times = launch["zidez_nocfg"]
    zcb_ms, _, zcb_times = launch["zidez_cfg_big"]
    znb_ms, _, znb_times = launch["zidez_nocfg_big"]
    d_ms, d_bytes, _ = launch["dialog"]
    w_ms, w_bytes, _ = launch["whiptail"]
    frame_times = launch["frame"][2]
    table.row("Launch to first complete frame, tmux 80x25 (median ms; paired ratios, least-greatest)",
              "full frame %.1f; one-line marker %.1f" % (frame_ms, marker_ms),
              "with CONFIG.OVR %.1f (%s floor); without %.1f (%s)" % (
                  zc_ms, spread(paired(zc_times, frame_times)), zn_ms, spread(paired(zn_times, frame_times))),
              "dialog %.1f (%s marker, %s floor); whiptail %.1f (%s marker, %s floor)" % (
                  d_ms, x(d_ms, marker_ms), x(d_ms, frame_ms), w_ms, x(w_ms, marker_ms), x(w_ms, frame_ms)))
    big_cfg = paired(zcb_times, zc_times)
    big_nocfg = paired(znb_times, zn_times)
    table.row("Launch in a working directory of %d entries against an empty one (median ms; paired ratios)" % (
              start_n + start_n // 100), "",
              "with CONFIG.OVR %.1f against %.1f (%s); without %.1f against %.1f (%s)" % (
                  zcb_ms, zc_ms, spread(big_cfg), znb_ms, zn_ms, spread(big_nocfg)), "")
    table.row("Bytes to the terminal for the first frame", "%d" % frame_bytes,
              "%d (without CONFIG.OVR %d)" % (zc_bytes, zn_bytes), "dialog %d; whiptail %d" % (d_bytes, w_bytes))

    def key_stats(keys):
        b = tb.median([k[0] for k in keys])
        c = tb.median([k[1] for k in keys])
        return b, c

    zb_, zc_ = key_stats(zkeys)
    worst = max(k[0] / k[1] for k in zkeys if k[1]) if any(k[1] for k in zkeys) else float("inf")
    table.row("Bytes per Down key in a menu (median; changed cells)", "",
              "%d bytes, %d cells (%.2f bytes/cell, worst key %.2f)" % (zb_, zc_, zb_ / zc_ if zc_ else 0, worst),
              "dialog %d (%d cells); whiptail %d (%d cells); less %d (%d cells)" % (
                  key_stats(dkeys) + key_stats(wkeys) + key_stats(lkeys)))
    seconds = 1 if args.smoke else 5
    idle_text = "; ".join("%s %d" % (name, t) for name, t, _ in idle)
    table.row("CPU ticks while waiting for a key, %d s" % seconds, "", idle_text, "")

    terms, b_f3, nnn, ls = browse
    pb = {k: paired(*terms[k]) for k in ("plain", "sorted", "nomatch")}
    med = {k: (tb.median(terms[k][0]), tb.median(terms[k][1])) for k in terms}
    floor_dir = ms(gb["BM_FloorReaddir/%d" % dir_n])
    floor_sort = ms(gb["BM_FloorReaddirSort/%d" % dir_n])

    def pair_text(name):
        r = gb[name]
        return "%.1f against %.1f, %.2fx (%.2f-%.2f)" % (r["zidez_ms"], r["floor_ms"], r["ratio"], r["ratio_lo"],
                                                          r["ratio_hi"])

    n_small = 1000 if args.smoke else 10000
    table.row("Directory of %d files + %d subdirectories, key to first page, tmux, in turns with the floor "
              "program (median ms; paired ratios, least-greatest)" % (dir_n, dir_n // 100),
              "floor_key: readdir %.1f; readdir + sort %.1f; no match: one readdir of all %.1f" % (
                  med["plain"][1], med["sorted"][1], med["nomatch"][1]),
              "mask matches %.1f (%s); sorting on %.1f (%s); mask matches nothing, both reads %.1f (%s); F3 %.1f" % (
                  med["plain"][0], spread(pb["plain"]), med["sorted"][0], spread(pb["sorted"]),
                  med["nomatch"][0], spread(pb["nomatch"]), b_f3),
              "ls -1 (C locale) %.1f; nnn launch to first frame %.1f" % (ls, nnn))
    table.row("The same in-process, in turns with the floor (median ms)",
              "readdir %.1f; readdir + sort %.1f (alone)" % (floor_dir, floor_sort),
              "mask matches %s; sorting on %s; no match %s" % (
                  pair_text("BM_PairBrowser/%d" % dir_n), pair_text("BM_PairBrowserSorted/%d" % dir_n),
                  pair_text("BM_PairBrowserNoMatch/%d" % dir_n)),
              "exchange sort over a list at %d: %s the readdir + sort floor" % (
                  n_small, x(ms(gb["BM_FloorExchangeSortList/%d" % n_small]),
                             ms(gb["BM_FloorReaddirSort/%d" % n_small]))))
    import math
    sizes = [n for n in (1000, 10000, 100000, 1000000) if "BM_BrowserFirstPageSorted/%d" % n in gb]
    if len(sizes) > 1:
        base = ms(gb["BM_BrowserFirstPageSorted/%d" % sizes[0]]) / (sizes[0] * math.log2(sizes[0]))
        scaling = ", ".join("%s %.2f" % (human(n), ms(gb["BM_BrowserFirstPageSorted/%d" % n]) /
                                          (n * math.log2(n)) / base) for n in sizes)
        floors = ", ".join("%s %.1f ms" % (human(n), ms(gb["BM_FloorReaddir/%d" % n])) for n in sizes)
        table.row("Browser scaling, sorted first page in-process: time / (n log n), 1k = 1", "readdir: " + floors,
                  scaling, "")

    mb = doc_bytes // MB
    f_mmap = ms(gb["BM_FloorMmapOffsets/%d" % mb])
    f_read = ms(gb["BM_FloorReadOffsets/%d" % mb])
    v_terms, v_end, v_peak, l_first, l_end, l_gb = view
    pv = paired(*v_terms)
    getline = ms(gb["BM_FloorGetlineVector/%d" % (1 if args.smoke else 100)])
    getc = ms(gb["BM_FloorGetcRecords/%d" % (1 if args.smoke else 100)])
    table.row("%d MB text file (lines of about 40 characters): key to first page (median ms; paired ratios)" % mb,
              "floor_key (mmap + offsets) %.1f; in-process mmap + offsets %.1f, read + offsets %.1f" % (
                  tb.median(v_terms[1]), f_mmap, f_read),
              "Help key to first page %.1f (%s); Ctrl-End %.1f; peak memory %.2fx the file; "
              "in-process %s" % (tb.median(v_terms[0]), spread(pv), v_end, v_peak,
                                 pair_text("BM_PairViewer/%d" % mb)),
              "getline into vector<string> %.1f; getc with a heap record per line %.1f; less: first page %.1f, "
              "G to the end %.1f%s" % (getline, getc, l_first, l_end,
                                       " (1 GB: %.1f, %.1f)" % l_gb if l_gb else ""))
    docs = [m for m in (1, 10, 100, 1000) if "BM_ViewerFirstPage/%d" % m in gb]
    if len(docs) > 1:
        base = ms(gb["BM_ViewerFirstPage/%d" % docs[-1]]) / docs[-1]
        scaling = ", ".join("%s %.2f" % (human_mb(m), ms(gb["BM_ViewerFirstPage/%d" % m]) / m / base) for m in docs)
        floors = ", ".join("%s %.1f ms" % (human_mb(m), ms(gb["BM_FloorMmapOffsets/%d" % m])) for m in docs)
        table.row("Viewer scaling, first page in-process, view_size_cap lifted: time / size, %s = 1" %
                  human_mb(docs[-1]), "mmap + offsets: " + floors, scaling, "")
    f_scan = ms(gb["BM_FloorScan/%d" % mb])
    s_fold, s_exact = ms(gb["BM_ViewerSearch/%d/0/0" % mb]), ms(gb["BM_ViewerSearch/%d/1/0" % mb])
    s_fold1, s_exact1 = ms(gb["BM_ViewerSearch/%d/0/1" % mb]), ms(gb["BM_ViewerSearch/%d/1/1" % mb])
    table.row("%d MB text file: search for a text it does not hold, in-process (ms)" % mb,
              "one look at every byte (pread 1 MB blocks + memchr) %.1f" % f_scan,
              "ignoring case %.1f (%s); exact %.1f (%s); on one thread %.1f (%s) and %.1f (%s)" % (
                  s_fold, x(s_fold, f_scan), s_exact, x(s_exact, f_scan),
                  s_fold1, x(s_fold1, f_scan), s_exact1, x(s_exact1, f_scan)), "")
    table.row("Start-up resident memory with CONFIG.OVR (MiB)", "", "%.1f" % rss_mib, "")

    # Targets: a paired ratio is met when its median is within the limit.
    def ratio_target(text, p, limit):
        table.target(text, spread(p), "%.2fx" % limit, p[0] <= limit)

    ratio_target("Launch with CONFIG.OVR, against the full-frame floor", paired(zc_times, frame_times), 1.2)
    ratio_target("Launch without CONFIG.OVR, against the full-frame floor", paired(zn_times, frame_times), 1.2)
    ratio_target("Launch in %d entries against an empty directory, with CONFIG.OVR" % (start_n + start_n // 100),
                 big_cfg, 1.2)
    ratio_target("Launch in %d entries against an empty directory, without CONFIG.OVR" % (start_n + start_n // 100),
                 big_nocfg, 1.2)
    table.target("First frame bytes", "%d" % max(zc_bytes, zn_bytes), "4000", max(zc_bytes, zn_bytes) <= 4000)
    table.target("Bytes per changed cell, Down in the main menu (worst key)", "%.2f" % worst, "2.50",
                 worst <= 2.5)
    table.target("Idle CPU at every wait (ticks over %d s)" % seconds,
                 "%d" % max(t for name, t, _ in idle if name.startswith("zidez")), "0",
                 all(t == 0 for name, t, _ in idle if name.startswith("zidez")))
    ratio_target("Browser key to first page, mask matches, against the readdir floor", pb["plain"], 1.2)
    ratio_target("Browser key to first page, sorting on, against the readdir + sort floor", pb["sorted"], 1.2)
    ratio_target("Browser, mask matches nothing, both reads, against the readdir floor", pb["nomatch"], 2.2)
    ratio_target("Viewer Help key to first page against the mmap + offsets floor", pv, 1.5)
    table.target("Viewer search through the whole document against one scan", x(max(s_fold, s_exact), f_scan),
                 "1.50x", max(s_fold, s_exact) <= 1.5 * f_scan)
    table.target("Viewer Ctrl-End after loading (ms)", "%.1f" % v_end, "10", v_end <= 10)
    table.target("Viewer peak memory against the document", "%.2fx" % v_peak, "1.30x", v_peak <= 1.3)
    table.target("Start-up resident memory with CONFIG.OVR (MiB)", "%.1f" % rss_mib, "8", rss_mib <= 8)


def human(n):
    return "%dk" % (n // 1000) if n < 1000000 else "%dM" % (n // 1000000)


def human_mb(m):
    return "%d MB" % m if m < 1000 else "%d GB" % (m // 1000)


if __name__ == "__main__":
    sys.exit(main())
