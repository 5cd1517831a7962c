"""The command line in a terminal: an unknown option, a configuration file
named but missing (reported on the screen), --check-config listing every
error of a file, and the start-up report pointing to it; --help; the
configuration file found in ~/.config/zidez.
"""

import os
import shutil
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
            rows = [r.rstrip() for r in z.text_with_history().split("\n") if r.strip()]
            t.check("every error is listed as FILE:LINE: reason, and nothing else",
                    rows[:3] == ['LAB.CFG:1: unknown device "P99X"', 'LAB.CFG:3: unknown key "colour"',
                                 "LAB.CFG:5: machine must be PC or AT"] and rows[3].startswith("Pane is dead"),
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
                  ("user configuration directory", lambda: user_configuration(binary, t))))


if __name__ == "__main__":
    sys.exit(main())
