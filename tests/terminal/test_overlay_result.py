"""The configuration overlay's result as the first next state, in a
terminal: 0 ends zidez after the machine question without showing the
menu; 2 keeps what the overlay wrote in the Message Center until the
first key.
"""

import os
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

MENU_TEXT = "Allows you to edit or convert"


def overlay(code):
    return struct.pack("<7H", 0x00F2, 0x8367, len(code), 0x4118, 0, 0, 0x8367) + code


def work_with(config_code):
    work = tempfile.mkdtemp(prefix="zidez-result-")
    for name, code in (("CONFIG.OVR", config_code), ("LOGO.OVR", b"function main() end")):
        with open(os.path.join(work, name), "wb") as f:
            f.write(overlay(code))
    return work


def quit_after_machine_question(binary, t):
    work = work_with(b"function main() return zidez.STATE_QUIT end")
    try:
        with tmuxlib.Zidez(binary, work, env={"ZIDEZ_MACHINE_ID": "00"}) as z:
            t.check("result 0: the machine question is still asked",
                    z.wait_for("Unknown Machine ID", timeout=10), tmuxlib.screen_dump(z))
            z.send_text("AT")
            z.send("Enter")
            t.check("then zidez ends with status 0", z.wait_exit() == 0)
            t.check("without showing the menu's description", MENU_TEXT not in z.text_with_history())
    finally:
        shutil.rmtree(work, ignore_errors=True)


def keep_message(binary, t):
    work = work_with(b"function main() zidez.clear(3) zidez.print(3, 4, 'C', 'note from the overlay') "
                     b"return zidez.STATE_KEEP_MESSAGE end")
    try:
        with tmuxlib.Zidez(binary, work) as z:
            t.check("result 2: the overlay's note stays when the menu comes up",
                    z.wait_for("note from the overlay", timeout=10) and z.wait_for("--- MAIN MENU ---", row=2)
                    and MENU_TEXT not in z.text(), tmuxlib.screen_dump(z))
            z.send("Down")
            t.check("until the first key", z.wait_gone("note from the overlay"), tmuxlib.screen_dump(z))
            z.send("q", "y")
            t.check("quit", z.wait_exit() == 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    binary, _build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    return t.run((("result 0", lambda: quit_after_machine_question(binary, t)),
                  ("result 2", lambda: keep_message(binary, t))))


if __name__ == "__main__":
    sys.exit(main())
