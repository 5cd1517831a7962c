"""The configuration step in a terminal, with the built CONFIG.OVR: a
ZIDEZ.CFG that sets the editor, the device and an F7 macro; a file named
on the command line in another case; and a faulty line reported with the
file name and line until the first key.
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


class Work:
    def __init__(self, prefix):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.bin = os.path.join(self.dir, "bin")
        os.makedirs(self.bin)
        self.record = os.path.join(self.dir, "editor.args")
        tmuxlib.write_fake(self.bin, "fakeedit", self.record)
        open(os.path.join(self.dir, "DEMO.PLD"), "w").close()

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text)

    def session(self, binary, args=()):
        return tmuxlib.Zidez(binary, self.dir, env={"PATH": self.bin + ":/usr/bin:/bin"}, args=args, kit=True)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def start(z, t, name):
    ok = z.wait_for(TITLE, timeout=10, row=25) and z.wait_for(MENU, timeout=5, row=2)
    t.check(name + ": zidez starts", ok, tmuxlib.screen_dump(z))
    return ok


def editor_device_macro(binary, t):
    w = Work("zidez-config-")
    w.write("ZIDEZ.CFG",
            "# test configuration\n"
            "editor = \"fakeedit --from-config\"\n"
            "device = p20l8\n"
            "f7 = d7\n")
    try:
        with w.session(binary) as z:
            if not start(z, t, "editor, device, macro"):
                return
            t.check("the configured device shows in the first main menu",
                    z.wait_for("Device = P20L8", row=24), z.row(24))
            z.send("F7")
            t.check("F7 plays its macro: the device list, then device 7",
                    z.wait_for("Device = P20R6", row=24), tmuxlib.screen_dump(z))
            z.send("e")
            t.check("Edit opens the browser", z.wait_for("Path = "), tmuxlib.screen_dump(z))
            z.send_text("DEMO.PLD")
            z.send("Enter")
            args = None
            for _ in range(100):
                args = tmuxlib.read_record(w.record)
                if args is not None:
                    break
                time.sleep(tmuxlib.POLL)
            t.check("the configured editor runs with its own argument and the file",
                    args == ["--from-config", "DEMO.PLD"], repr(args))
            t.check("the screen comes back", z.wait_for(MENU, row=2), tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        w.remove()


def named_on_the_command_line(binary, t):
    w = Work("zidez-config-named-")
    os.makedirs(os.path.join(w.dir, "conf"))
    w.write("conf/LAB.CFG", "device = P16R8\nversion = v3.00 lab\n")
    try:
        with w.session(binary, args=["conf/lab.cfg"]) as z:
            t.check("the named file is read (not as typed, then upper-cased)",
                    z.wait_for("Device = P16R8", timeout=10, row=24), tmuxlib.screen_dump(z))
            # The title is drawn before the configuration step; the next full
            # redraw (after Help) shows the configured version.
            z.send("h")
            z.wait_for("KESL Viewing Screen", row=2)
            z.send("F4")
            t.check("the configured version shows after the next redraw",
                    z.wait_for("ZRM Starter Kit - Halcyne - v3.00 lab", row=25), tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        w.remove()


def faulty_line(binary, t):
    w = Work("zidez-config-fault-")
    w.write("ZIDEZ.CFG", "device = P16R4\n\ncolour = blue\nf8 = h^E\n")
    try:
        with w.session(binary) as z:
            if not start(z, t, "faulty line"):
                return
            shown = z.wait_for("Configuration error") and z.wait_for("ZIDEZ.CFG line 3") \
                and z.wait_for('unknown key "colour"')
            t.check("an unknown key is reported with the file name and line", shown, tmuxlib.screen_dump(z))
            t.check("the other lines still apply", "Device = P16R4" in z.row(24), z.row(24))
            z.send("Down")
            t.check("the report stays until the first key",
                    z.wait_gone("Configuration error") and z.wait_for("This function will compile"),
                    tmuxlib.screen_dump(z))
            z.send("F8")
            t.check("a macro of a later line plays (Help, then Esc)",
                    z.wait_for(MENU, row=2) and "Device = P16R4" in z.row(24), tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        w.remove()


def macro_error_message(binary, t):
    # The kit's RARAV.IZO, loaded after the configuration step, gives
    # message 1027 its text.
    w = Work("zidez-config-1027-")
    w.write("ZIDEZ.CFG", "f9 = ^X\n")
    try:
        with w.session(binary) as z:
            if not start(z, t, "macro error"):
                return
            z.send("F9")
            t.check("an unknown escape shows message 1027 from the kit's message file",
                    z.wait_for("Unknown escape in the macro") and z.wait_for("Press A to ABORT Macro Execution")
                    and "Message # 1027" not in z.text(), tmuxlib.screen_dump(z))
            z.send("a")
            t.check("A closes the box and the whole message shows",
                    z.wait_gone("Press A to ABORT Macro Execution") and z.wait_for("D E M R U or P, or F and a digit"),
                    tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        w.remove()


def main():
    binary, _build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    return t.run((("editor, device and macro", lambda: editor_device_macro(binary, t)),
                  ("named file", lambda: named_on_the_command_line(binary, t)),
                  ("faulty line", lambda: faulty_line(binary, t)),
                  ("macro error", lambda: macro_error_message(binary, t))))


if __name__ == "__main__":
    sys.exit(main())
