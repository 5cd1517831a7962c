"""The command line in a terminal: an unknown option, a configuration file
named but missing (reported on the screen), --check-config listing every
error of a file (its output bytes: control bytes escaped, every fault of
the largest file, a BOM, a name that is no file, another user's file), and
the start-up report pointing to it; --help; the configuration file found
in ~/.config/zidez.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

TITLE = "ZRM Starter Kit - Halcyne - v3.00"
MENU = "--- MAIN MENU ---"
# Three faulty lines (1, 3 and 5) among good ones.
BAD = "device = P99X\nversion = v3.00\ncolour = blue\n# comment\nmachine = XT\n"


class Work:
    def __init__(self, prefix):
        self.dir = tempfile.mkdtemp(prefix=prefix)

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text)

    def session(self, binary, args=(), **kw):
        return tmuxlib.Zidez(binary, self.dir, args=args, kit=True, **kw)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def unknown_option(binary, t):
    w = Work("zidez-options-")
    try:
        with w.session(binary, args=["--bogus"]) as z:
            t.check("an unknown option ends with status 2", z.wait_exit() == 2)
            shown = z.text_with_history()
            t.check("the error and the usage are shown",
                    "zidez: unknown option '--bogus'" in shown and "Usage: zidez [CONFIGFILE]" in shown, shown)
            t.check("the screen was never taken (no frame drawn)", TITLE not in shown, shown)
    finally:
        w.remove()


def help_text(binary, t):
    w = Work("zidez-help-")
    try:
        with w.session(binary, args=["--help"], height=60) as z:
            t.check("--help ends with status 0", z.wait_exit() == 0)
            shown = z.text_with_history()
            t.check("--help lists the environment, the files in their order and the exit statuses",
                    all(s in shown for s in ("NO_MOUSE", "ZIDEZ_MACHINE_ID", "$XDG_CONFIG_HOME/zidez/",
                                             "Exit status:", "--check-config")), shown)
    finally:
        w.remove()


def missing_configuration(binary, t):
    w = Work("zidez-missing-cfg-")
    try:
        with w.session(binary, args=["nothere.cfg"]) as z:
            t.check("a named configuration file that is not there is reported in the Message Center",
                    z.wait_for(MENU, timeout=10, row=2) and z.wait_for("Configuration file not found:")
                    and z.wait_for("NOTHERE.CFG"), tmuxlib.screen_dump(z))
            z.send("Down")
            t.check("the report stays until the first key", z.wait_gone("Configuration file not found:"),
                    tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
        with w.session(binary) as z:
            t.check("without a name, a missing ZIDEZ.CFG is no error",
                    z.wait_for(MENU, timeout=10, row=2) and "not found" not in z.text(), tmuxlib.screen_dump(z))
            z.send("q", "y")
            z.wait_exit()
    finally:
        w.remove()


def check_config(binary, t):
    w = Work("zidez-check-")
    w.write("LAB.CFG", BAD)
    w.write("GOOD.CFG", "device = P16L8\n")
    try:
        with w.session(binary, args=["--check-config", "lab.cfg"]) as z:
            t.check("--check-config with errors ends with status 1", z.wait_exit() == 1)
            # The exit status is written before tmux marks the pane dead: wait
            # for the mark, which closes what the program printed (as long as
            # wait_exit may take, on a loaded machine).
            z.wait_for("Pane is dead", timeout=10)
            rows = [r.rstrip() for r in z.text_with_history().split("\n") if r.strip()]
            t.check("every error is listed as FILE:LINE: reason, and nothing else",
                    rows[:3] == ['LAB.CFG:1: unknown device "P99X"', 'LAB.CFG:3: unknown key "colour"',
                                 "LAB.CFG:5: machine must be PC or AT"]
                    and len(rows) > 3 and rows[3].startswith("Pane is dead"),
                    "\n".join(rows))
        with w.session(binary, args=["--check-config", "GOOD.CFG"]) as z:
            t.check("a clean file: status 0", z.wait_exit() == 0)
        with w.session(binary, args=["--check-config", "absent.cfg"]) as z:
            t.check("a file that is not there: status 1 and said so",
                    z.wait_exit() == 1 and "ABSENT.CFG: configuration file not found" in z.text_with_history(),
                    z.text_with_history())
        with w.session(binary, args=["lab.cfg"]) as z:
            t.check("at start-up the Message Center shows the first error and points to --check-config",
                    z.wait_for(MENU, timeout=10, row=2) and z.wait_for("LAB.CFG line 1")
                    and z.wait_for('unknown device "P99X"') and z.wait_for("2 more errors; to list all:")
                    and z.wait_for("zidez --check-config LAB.CFG"), tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        w.remove()


# --check-config's output bytes, as a terminal or a pipe gets them: every
# byte a terminal would act on shown escaped, nothing cut at a NUL, a BOM
# skipped, a name that is no file named for what it is. (file name, file
# bytes or a maker, expected stdout, expected status)
def _fifo(path):
    os.mkfifo(path)


def _directory(path):
    os.mkdir(path)


def _loop(path):
    os.symlink(os.path.basename(path), path)


CHECK_BYTES = [
    ("ESC of a value", "esc.cfg", b"device = \x1b[2J\x1b]0;x\x07\nmachine = XT\n",
     b'esc.cfg:1: unknown device "\\x1B[2J\\x1B]0;x\\x07"\nesc.cfg:2: machine must be PC or AT\n', 1),
    ("NUL in a value", "nul.cfg", b"device = a\0b\nmachine = XT\n",
     b'nul.cfg:1: unknown device "a\\x00b"\nnul.cfg:2: machine must be PC or AT\n', 1),
    ("C1 controls and broken UTF-8, good UTF-8 kept", "c1.cfg", b"device = \xc3\xa9\xc2\x9b\x9b\xff\n",
     b'c1.cfg:1: unknown device "\xc3\xa9\\xC2\\x9B\\x9B\\xFF"\n', 1),
    ("a BOM before the first key", "bom.cfg", b"\xef\xbb\xbfdevice = P16L8\n", b"", 0),
    ("a BOM, then a fault", "bom2.cfg", b"\xef\xbb\xbfcolour = blue\n", b'bom2.cfg:1: unknown key "colour"\n', 1),
    ("a FIFO", "fifo.cfg", _fifo, b"fifo.cfg: cannot read it: a FIFO\n", 1),
    ("a directory", "dir.cfg", _directory, b"dir.cfg: cannot read it: a directory\n", 1),
    ("a symlink loop", "loop.cfg", _loop, b"loop.cfg: cannot read it: Too many levels of symbolic links\n", 1),
]

# The most faults a file the overlay may read (1 MiB) can hold: a faulty
# line takes two bytes.
MOST_FAULTS = (1 << 20) // 2


def run_check(binary, cwd, *args, env=None):
    r = subprocess.run([binary, "--check-config"] + list(args), cwd=cwd, capture_output=True, timeout=60,
                       env=dict({"PATH": "/usr/bin:/bin", "HOME": cwd, "LANG": "C.UTF-8"}, **(env or {})))
    return r.returncode, r.stdout


def check_config_bytes(binary, t):
    w = Work("zidez-check-bytes-")
    try:
        for label, name, content, expected, status in CHECK_BYTES:
            path = os.path.join(w.dir, name)
            if callable(content):
                content(path)
            else:
                with open(path, "wb") as f:
                    f.write(content)
            rc, out = run_check(binary, w.dir, name)
            t.check("--check-config, %s: output bytes and status" % label, (rc, out) == (status, expected),
                    "status %d, %r" % (rc, out))
        with open(os.path.join(w.dir, "many.cfg"), "w") as f:
            f.write("x\n" * MOST_FAULTS)
        rc, out = run_check(binary, w.dir, "many.cfg")
        lines = out.split(b"\n")
        t.check("--check-config lists every one of %d faults" % MOST_FAULTS,
                rc == 1 and len(lines) == MOST_FAULTS + 1 and lines[-2] == b'many.cfg:%d: no "=" in the line'
                % MOST_FAULTS, "status %d, %d lines, last %r" % (rc, len(lines), lines[-2:]))
        with w.session(binary, args=["many.cfg"]) as z:
            t.check("at start-up the Message Center counts the same faults",
                    z.wait_for("%d more errors; to list all:" % (MOST_FAULTS - 1), timeout=20),
                    tmuxlib.screen_dump(z))
            z.send("q", "y")
            z.wait_exit()
    finally:
        w.remove()


def check_config_untrusted(binary, t):
    """As root: a ZIDEZ.CFG in a directory given to nobody is not used, and
    --check-config says so; ZIDEZ_TRUSTED_DIRS makes it count."""
    if os.geteuid() != 0:
        print("skip: giving a directory to another user needs root")
        return
    w = Work("zidez-check-trust-")
    try:
        w.write("ZIDEZ.CFG", "colour = blue\n")
        for name in (w.dir, os.path.join(w.dir, "ZIDEZ.CFG")):
            os.chown(name, 65534, 65534)
        rc, out = run_check(binary, w.dir)
        t.check("--check-config in another user's directory: its ZIDEZ.CFG not used, and said so",
                rc == 1 and out.startswith(b"zidez: ZIDEZ.CFG not used: it or its directory belongs to another"
                                           b" user; see ZIDEZ_TRUSTED_DIRS\n") and b"colour" not in out, repr(out))
        rc, out = run_check(binary, w.dir, env={"ZIDEZ_TRUSTED_DIRS": w.dir})
        t.check("--check-config with the directory trusted reads it",
                rc == 1 and out == b'ZIDEZ.CFG:1: unknown key "colour"\n', repr(out))
    finally:
        w.remove()


def user_configuration(binary, t):
    w = Work("zidez-xdg-")
    home = os.path.join(w.dir, "home")
    os.makedirs(os.path.join(home, ".config", "zidez"))
    with open(os.path.join(home, ".config", "zidez", "ZIDEZ.CFG"), "w") as f:
        f.write("device = P20L10\nbogus = 1\n")
    try:
        with w.session(binary, env={"HOME": home}) as z:
            t.check("ZIDEZ.CFG in ~/.config/zidez is read when the current directory has none",
                    z.wait_for("Device = P20L10", timeout=10, row=24) and z.wait_for("ZIDEZ.CFG line 2"),
                    tmuxlib.screen_dump(z))
            z.send("Down", "q", "y")
            t.check("quit", z.wait_exit() == 0)
        with w.session(binary, args=["--check-config"], env={"HOME": home}) as z:
            t.check("--check-config finds it there too",
                    z.wait_exit() == 1 and ".config/zidez/ZIDEZ.CFG:2: unknown key" in z.text_with_history(),
                    z.text_with_history())
    finally:
        w.remove()


def main():
    binary, _build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    return t.run((("unknown option", lambda: unknown_option(binary, t)),
                  ("help", lambda: help_text(binary, t)),
                  ("missing configuration file", lambda: missing_configuration(binary, t)),
                  ("check-config", lambda: check_config(binary, t)),
                  ("check-config output bytes", lambda: check_config_bytes(binary, t)),
                  ("check-config and trust", lambda: check_config_untrusted(binary, t)),
                  ("user configuration directory", lambda: user_configuration(binary, t))))


if __name__ == "__main__":
    sys.exit(main())
