"""The kit's real programs from zidez's menus on a fresh copy of the demo
kit as scripts/demo.sh makes it (the designs and the sample ZIDEZ.CFG,
which chooses P16R4): Compile DEMO.PLD with j, a, s and l (KESL compiles,
then runs TOVA),
Simulate DEMO.SI with l and v, and View Simulation Results showing DEMO.SO
with every vector passed.
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

TITLE = "ZRM Starter Kit - Halcyne - v3.00"
PAUSE = "Press any key to continue"
PASSED = "7 vectors, 7 passed, 0 failed"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def pick(z, t, key, mask_entry, name):
    z.send(key)
    t.check("%s opens the browser" % key, z.wait_for(mask_entry), tmuxlib.screen_dump(z))
    z.send_text(name)
    z.send("Enter")


def compile_simulate_view(binary, build, t):
    work = tempfile.mkdtemp(prefix="zidez-kit-")
    try:
        demo = os.path.join(SOURCE, "kit", "demo")
        for name in os.listdir(demo):
            shutil.copy(os.path.join(demo, name), work)
        shutil.copy(os.path.join(SOURCE, "kit", "ZIDEZ.CFG"), work)
        for generated in ("DEMO.JED", "DEMO.DOC", "DEMO.SO", "DEMO.ABS", "DEMO.LST"):
            if os.path.exists(os.path.join(work, generated)):
                os.remove(os.path.join(work, generated))
        # The built KESL and TOVA first; the demo's editor stand-in EDLIN shows the file.
        path = "%s:%s:/usr/bin:/bin" % (build, os.path.join(SOURCE, "kit", "bin"))
        # kit=True: the built zidez with its overlays, so that ZIDEZ.CFG is read.
        with tmuxlib.Zidez(binary, work, env={"PATH": path}, kit=True) as z:
            t.check("zidez starts", z.wait_for(TITLE, timeout=10, row=25), tmuxlib.screen_dump(z))
            t.check("the sample configuration chooses P16R4", z.wait_for("Device = P16R4"),
                    tmuxlib.screen_dump(z))

            pick(z, t, "c", "DEMO.PLD", "DEMO.PLD")
            t.check("the compiler's options open", z.wait_for("KESL Compiler"), tmuxlib.screen_dump(z))
            for letter in "jasl":
                z.send(letter)
            t.check("j, a, s and l are marked", z.wait_for("Flags = jalsm1"), tmuxlib.screen_dump(z))
            z.send("F5")
            t.check("the compile and its simulation end in the pause", z.wait_for(PAUSE, timeout=20),
                    tmuxlib.screen_dump(z))
            t.check("KESL compiled DEMO.PLD", "DEMO.PLD: compiled for P16R4" in z.text_with_history(),
                    tmuxlib.screen_dump(z))
            t.check("option s ran TOVA: every vector passed", PASSED in z.text_with_history(),
                    tmuxlib.screen_dump(z))
            for f in ("DEMO.JED", "DEMO.ABS", "DEMO.LST", "DEMO.SO"):
                t.check("%s written" % f, os.path.exists(os.path.join(work, f)))
            z.send("Space")
            t.check("back in the main menu", z.wait_for(TITLE, row=25), tmuxlib.screen_dump(z))

            os.remove(os.path.join(work, "DEMO.SO"))
            pick(z, t, "s", "DEMO.SI", "DEMO.SI")
            t.check("the simulator's options open", z.wait_for("TOVA Simulator"), tmuxlib.screen_dump(z))
            z.send("l")
            z.send("v")
            z.wait_for("Flags = lv")
            z.send("F5")
            t.check("TOVA -lv DEMO.SI shows its results above the pause", z.wait_for(PAUSE, timeout=20)
                    and PASSED in z.text() and "| pass" in z.text(), tmuxlib.screen_dump(z))
            t.check("and writes DEMO.SO", os.path.exists(os.path.join(work, "DEMO.SO")))
            z.send("Space")
            z.wait_for(TITLE, row=25)

            pick(z, t, "v", "DEMO.SO", "DEMO.SO")
            t.check("View Simulation Results shows DEMO.SO: every vector passed",
                    z.wait_for(PASSED, timeout=10) and "TOVA simulation of DEMO (P16R4)" in z.text(),
                    tmuxlib.screen_dump(z))
            z.send("Enter")
            t.check("the editor returns to the main menu", z.wait_for(TITLE, row=25), tmuxlib.screen_dump(z))
            z.send("q")
            z.wait_for("Exit to DOS, are you sure?")
            z.send("y")
            t.check("zidez ends with the terminal as found", z.wait_exit() == 0 and z.stty_before == z.stty_after)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    binary, build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    return t.run([("compile, simulate, view", lambda: compile_simulate_view(binary, build, t))])


if __name__ == "__main__":
    sys.exit(main())
