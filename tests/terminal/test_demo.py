"""scripts/demo.sh starts zidez on a fresh copy of the demo kit every time:
what a run changed in the copy is gone at the next start. The script runs
on the test's own build (ZIDEZ_DEMO_BUILD), so it builds nothing.
"""

import filecmp
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MENU = "--- MAIN MENU ---"


def fresh_copy(build, t):
    script = os.path.join(ROOT, "scripts", "demo.sh")
    demo = os.path.join(build, "demo")
    env = {"ZIDEZ_DEMO_BUILD": build}
    try:
        with tmuxlib.Zidez(script, ROOT, env=env, kit=True) as z:
            t.check("the demo starts with the sample configuration (device P16R4)",
                    z.wait_for(MENU, timeout=20, row=2) and z.wait_for("Device = P16R4", row=24),
                    tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
        with open(os.path.join(demo, "DEMO.PLD"), "a") as f:
            f.write("changed by the last run\n")
        open(os.path.join(demo, "EXTRA.PLD"), "w").close()
        with tmuxlib.Zidez(script, ROOT, env=env, kit=True) as z:
            z.wait_for(MENU, timeout=20, row=2)
            z.send("c")
            t.check("the next start lists the demo designs without the file the last run left",
                    z.wait_for("DEMO.PLD") and "EXTRA.PLD" not in z.text(), tmuxlib.screen_dump(z))
            t.check("and the changed design is the kit's again",
                    filecmp.cmp(os.path.join(demo, "DEMO.PLD"), os.path.join(ROOT, "kit", "demo", "DEMO.PLD"),
                                shallow=False))
            z.send("Escape")
            z.wait_for(MENU, row=2)
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        shutil.rmtree(demo, ignore_errors=True)


def main():
    _binary, build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    return t.run((("fresh copy", lambda: fresh_copy(build, t)),))


if __name__ == "__main__":
    sys.exit(main())
