"""The quick-reference viewer in a terminal: the kit's own VADO.DOC found
beside the program, moving to the bottom and back, both help screens,
a document found along PATH, and the message when there is none.
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

TITLE = "ZRM Starter Kit - Halcyne - v3.00"
MENU = "--- MAIN MENU ---"
VIEWER = "KESL Viewing Screen"


def start(z, t, name):
    ok = z.wait_for(TITLE, timeout=10, row=25) and z.wait_for(MENU, timeout=5, row=2)
    t.check(name + ": zidez starts", ok, tmuxlib.screen_dump(z))
    return ok


def kit_document(binary, build, t):
    work = tempfile.mkdtemp(prefix="zidez-viewer-")
    try:
        with tmuxlib.Zidez(binary, work, kit=True) as z:
            if not start(z, t, "kit document"):
                return
            z.send("h")
            t.check("Help opens the viewer on the kit's quick reference",
                    z.wait_for(VIEWER, row=2) and z.wait_for("Quick Reference", row=3), tmuxlib.screen_dump(z))
            t.check("the position shows line 1, column 1", "   1    1   " in z.row(24), z.row(24))
            z.send("C-End")
            t.check("Ctrl-End shows the bottom of the file",
                    z.wait_for("===Bottom of file==="), tmuxlib.screen_dump(z))
            t.check("the last line stands on text row 11", "end of VADO.DOC" in z.row(14), tmuxlib.screen_dump(z))
            z.send("C-Home")
            t.check("Ctrl-Home returns to the top", z.wait_for("   1    1   ", row=24), z.row(24))
            second = len(open(os.path.join(build, "VADO.DOC"), encoding="latin-1").read().split("\n")[1])
            z.send("Down", "End")
            label = "%4d   %2d   " % (2, second + 1)
            t.check("Down, End: line 2 just after its last character", z.wait_for(label, row=24), z.row(24))
            z.send("F1")
            t.check("F1 shows help screen 1, with the search keys",
                    z.wait_for("View Help Screen 1") and z.wait_for("HELP Screen")
                    and "/ = Search   n N = Next Prev" in z.row(15), tmuxlib.screen_dump(z))
            z.send("F1")
            t.check("F1 again shows help screen 2",
                    z.wait_for("View Help Screen 2") and z.wait_for("Ctrl-End = Bottom of File")
                    and "q  = Quit, as Esc and F4" in z.row(15),
                    tmuxlib.screen_dump(z))
            z.send("F2")
            t.check("F2 removes the help box", z.wait_gone("HELP Screen"), tmuxlib.screen_dump(z))
            z.send("PageDown")
            t.check("PgDn moves the cursor to line 22", z.wait_for("  22   ", row=24), z.row(24))
            z.send("F4")
            t.check("F4 returns to the main menu", z.wait_for(MENU, row=2), tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def path_document(binary, t):
    work = tempfile.mkdtemp(prefix="zidez-viewer-path-")
    docs = os.path.join(work, "docs")
    os.makedirs(docs)
    with open(os.path.join(docs, "VADO.DOC"), "w") as f:
        f.write("found along PATH\n\tafter a tab\n")
    try:
        env = {"PATH": os.path.join(work, "empty") + ":" + docs + ":/usr/bin:/bin"}
        with tmuxlib.Zidez(binary, work, env=env) as z:
            if not start(z, t, "PATH document"):
                return
            z.send("h")
            t.check("the PATH entry's VADO.DOC is shown (vado.doc, then upper case)",
                    z.wait_for("found along PATH", row=3), tmuxlib.screen_dump(z))
            z.send("Escape")
            t.check("Esc returns to the main menu", z.wait_for(MENU, row=2))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def no_document(binary, t):
    # The harness runs a copy of the program without the kit beside it.
    work = tempfile.mkdtemp(prefix="zidez-viewer-none-")
    try:
        env = {"PATH": os.path.join(work, "a") + ":" + os.path.join(work, "b")}
        with tmuxlib.Zidez(binary, work, env=env) as z:
            if not start(z, t, "no document"):
                return
            z.send("h")
            t.check("Unable to open file: with the last PATH candidate",
                    z.wait_for("Unable to open file:") and z.wait_for("b/vado.doc"), tmuxlib.screen_dump(z))
            t.check("nothing of the viewer is drawn", VIEWER not in z.text())
            z.send("x")
            t.check("a key returns to the menu", z.wait_gone("Unable to open file:"), tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit after the message", z.wait_exit() == 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    binary, build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    return t.run((("kit document", lambda: kit_document(binary, build, t)),
                  ("PATH document", lambda: path_document(binary, t)),
                  ("no document", lambda: no_document(binary, t))))


if __name__ == "__main__":
    sys.exit(main())
