"""Searching in the quick-reference viewer: "/" asks in the Operator Input
pane, the cursor goes to the match (off-screen matches are scrolled to),
n and N repeat forward and backward, case is ignored unless the text has a
capital, "Not found: TEXT" stands in the frame until the next key; and q
leaves the viewer.
"""

import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

TITLE = "ZRM Starter Kit - Halcyne - v3.00"
MENU = "--- MAIN MENU ---"
VIEWER = "KESL Viewing Screen"

# Line numbers (1-based) holding the word in some spelling.
SPELLINGS = {5: "a WIDGET here", 30: "two widgets", 40: "the Widget again"}


def document():
    lines = []
    for n in range(1, 61):
        lines.append("%-8s%s" % ("line %d" % n, SPELLINGS.get(n, "filler text")))
    return "\n".join(lines) + "\n"


def position(line, col):
    return "%4d   %2d   " % (line, col)


def search(z, text):
    z.send("/")
    asked = z.wait_for("Operator Input") and z.wait_for(">", row=21)
    z.send_text(text)
    z.send("Enter")
    return asked


def highlighted(z, row, text):
    """True when text on the screen row is drawn in attributes of its own
    (an SGR sequence right before it)."""
    line = z.screen_with_attributes()[row - 1]
    return re.search("\x1b\\[[0-9;]*m" + re.escape(text), line) is not None


def searching(binary, t):
    work = tempfile.mkdtemp(prefix="zidez-search-")
    with open(os.path.join(work, "VADO.DOC"), "w") as f:
        f.write(document())
    try:
        with tmuxlib.Zidez(binary, work) as z:
            ok = z.wait_for(TITLE, timeout=10, row=25) and z.wait_for(MENU, row=2)
            if not t.check("zidez starts", ok, tmuxlib.screen_dump(z)):
                return
            z.send("h")
            t.check("the viewer opens", z.wait_for(VIEWER, row=2), tmuxlib.screen_dump(z))
            t.check("/ asks in the Operator Input pane", search(z, "widget"), tmuxlib.screen_dump(z))
            t.check("lower-case text finds WIDGET on line 5, column 11, the viewer drawn whole again",
                    z.wait_for(position(5, 11), row=24) and "Operator Input" not in z.text()
                    and "line 21" in z.row(23), tmuxlib.screen_dump(z))
            t.check("the match is shown in its own colours", highlighted(z, 7, "WIDGET"),
                    repr(z.screen_with_attributes()[6]))
            z.send("n")
            t.check("n: line 30, scrolled to text row 10",
                    z.wait_for(position(30, 13), row=24) and z.row(13).startswith("\u2551\u2502line 30"),
                    tmuxlib.screen_dump(z))
            z.send("n")
            t.check("n: line 40 (Widget)", z.wait_for(position(40, 13), row=24), tmuxlib.screen_dump(z))
            z.send("n")
            t.check("n past the last match: Not found in the frame, the cursor stays",
                    z.wait_for("Not found: widget", row=24) and position(40, 13) in z.row(24)
                    and "Press F4 to quit" not in z.row(24), tmuxlib.screen_dump(z))
            z.send("N")
            t.check("N: back to line 30, the frame's label back",
                    z.wait_for(position(30, 13), row=24) and "Press F4 to quit" in z.row(24)
                    and "Not found" not in z.row(24), tmuxlib.screen_dump(z))
            z.send("N")
            t.check("N: line 5", z.wait_for(position(5, 11), row=24), tmuxlib.screen_dump(z))
            z.send("N")
            t.check("N before the first match: Not found", z.wait_for("Not found: widget", row=24),
                    tmuxlib.screen_dump(z))
            search(z, "Widget")
            t.check("a capital makes the search exact: line 40, not line 30",
                    z.wait_for(position(40, 13), row=24), tmuxlib.screen_dump(z))
            z.send("C-Home")
            search(z, "nowhere")
            t.check("a text that is absent: Not found: nowhere, cursor on line 1",
                    z.wait_for("Not found: nowhere", row=24) and position(1, 1) in z.row(24),
                    tmuxlib.screen_dump(z))
            # 25 characters end the question at once, and the notice fits between the frame's labels.
            z.send("/")
            z.wait_for(">", row=21)
            z.send_text("abcdefghijklmnopqrstuvwxy")
            t.check("the 25th character ends the question, and the notice leaves the labels whole",
                    z.wait_for("Not found: abcdefghijklmnopqrstuvwxy", row=24) and "Press F1 for HELP" in z.row(24)
                    and position(1, 1) in z.row(24), tmuxlib.screen_dump(z))
            z.send("/", "Escape")
            t.check("Esc at the question searches nothing",
                    z.wait_gone("Operator Input") and z.wait_for(position(1, 1), row=24), tmuxlib.screen_dump(z))
            z.send("q")
            t.check("q leaves the viewer", z.wait_for(MENU, row=2), tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    binary, _ = tmuxlib.main_args()
    t = tmuxlib.Checks()
    return t.run((("searching", lambda: searching(binary, t)),))


if __name__ == "__main__":
    sys.exit(main())
