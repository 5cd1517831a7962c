"""The kit's LOGO.OVR in a terminal: the logo on the bare screen, gone
by itself, and a key typed while it shows ending it without reaching the
main menu.
"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

TITLE = "ZRM Starter Kit - Halcyne - v3.00"
MENU = "--- MAIN MENU ---"
BLOCK = "\u2588"


def logo_shown(z):
    rows = z.screen()
    return any(BLOCK * 5 in r for r in rows) and any(TITLE in r and "\u2551" in r for r in rows[:20])


def by_itself(binary, t):
    work = tempfile.mkdtemp(prefix="zidez-logo-")
    try:
        with tmuxlib.Zidez(binary, work, kit=True) as z:
            seen = False
            for _ in range(40):
                if logo_shown(z):
                    seen = True
                    break
                if MENU in z.row(2):
                    break
                time.sleep(tmuxlib.POLL)
            t.check("the logo shows on the bare screen", seen, tmuxlib.screen_dump(z))
            t.check("the logo screen has no working-screen frame", MENU not in z.text())
            t.check("then the working screen comes", z.wait_for(MENU, timeout=10, row=2), tmuxlib.screen_dump(z))
            t.check("the logo is gone", not logo_shown(z) and z.wait_for(TITLE, row=25))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def key_during_logo(binary, t):
    work = tempfile.mkdtemp(prefix="zidez-logo-key-")
    try:
        with tmuxlib.Zidez(binary, work, kit=True) as z:
            t.check("the logo shows", z.wait_for(BLOCK * 5, timeout=10), tmuxlib.screen_dump(z))
            z.send("q")  # would open the quit question if it reached the menu
            t.check("the key ends the logo", z.wait_for(MENU, timeout=10, row=2), tmuxlib.screen_dump(z))
            z.send("Down")
            t.check("the key was discarded: no quit question, the menu takes the next key",
                    z.wait_for("This function will compile") and "Exit to DOS" not in z.text(),
                    tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    binary, _build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    return t.run((("logo by itself", lambda: by_itself(binary, t)),
                  ("key during the logo", lambda: key_during_logo(binary, t))))


if __name__ == "__main__":
    sys.exit(main())
