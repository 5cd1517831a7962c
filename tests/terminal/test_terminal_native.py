"""zidez in terminals of other sizes and modes: the working screen at 80x24
(rows 2-25), centred in a larger terminal and re-centred on resize, the
size notice below 80x24 with Ctrl-C, the keypad and xterm's Meta mode set
and put back, a bright background in place of blink, and the device label
after F-keys of the sample configuration.
"""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

TITLE = "ZRM Starter Kit - Halcyne - v3.00"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def flag(z, name):
    return z.tmux("display-message", "-p", "-t", "z", "#{%s}" % name).strip()


def rows_24(binary, work, t):
    with tmuxlib.Zidez(binary, work, height=24) as z:
        t.check("80x24: the screen comes up", z.wait_for(TITLE, timeout=10, row=24), tmuxlib.screen_dump(z))
        rows = z.screen(24)
        t.check("80x24: row 1 shows screen row 2, the menu's frame",
                rows[0].startswith("║╒") and "MAIN MENU" in rows[0], "\n".join(rows))
        t.check("80x24: the last row is the title row", rows[23].startswith("╚") and TITLE in rows[23],
                "\n".join(rows))
        z.send("q")
        t.check("80x24: keys work (q asks to quit)", z.wait_for("Exit to DOS, are you sure?"),
                tmuxlib.screen_dump(z))
        z.send("y")
        t.check("80x24: quitting restores the tty", z.wait_exit() == 0 and z.stty_before == z.stty_after)


def centred(binary, work, t):
    # The built kit: the logo is drawn through the same screen, centred too.
    with tmuxlib.Zidez(binary, work, width=120, height=40, kit=True) as z:
        seen = []
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not any(TITLE in r for r in seen):
            rows = z.screen(40)
            if any(r.strip() for r in rows):
                seen = rows
                if TITLE not in "\n".join(rows):
                    break
            time.sleep(0.02)
        logo = seen
        t.check("120x40: the logo stays inside the centred 80x25 area",
                any(r.strip() for r in logo) and all(r[:20].strip() == "" and len(r) <= 100 for r in logo)
                and all(r == "" for r in logo[:7] + logo[32:]), "\n".join(logo))
        t.check("120x40: the screen comes up", z.wait_for("╡" + TITLE, timeout=10, row=32), tmuxlib.screen_dump(z))
        rows = z.screen(40)
        t.check("120x40: the frame is centred (rows 8-32, columns 21-100)",
                rows[7].startswith(" " * 20 + "╔") and len(rows[7]) == 100 and rows[31].startswith(" " * 20 + "╚")
                and TITLE in rows[31] and all(r == "" for r in rows[:7] + rows[32:]), "\n".join(rows))
        shown = z.screen_with_attributes()
        t.check("120x40: the margin is in the default colours",
                shown[0] == "" and shown[7].startswith(" " * 20 + "\x1b["), repr(shown[7][:40]))
        z.resize(100, 30)
        moved = z.wait_for(" " * 10 + "╔", row=3)
        rows = z.screen(30)
        t.check("a resize re-centres it (100x30: rows 3-27, columns 11-90)",
                moved and rows[2].startswith(" " * 10 + "╔") and TITLE in rows[26] and rows[1] == ""
                and rows[27] == "", "\n".join(rows))
        z.send("Down")
        t.check("keys still work after the resize", z.wait_for("This function will compile"),
                tmuxlib.screen_dump(z))


def notice(binary, work, t):
    with tmuxlib.Zidez(binary, work) as z:
        z.wait_for(TITLE, timeout=10)
        z.resize(79, 24)
        t.check("79x24 shows the size notice",
                z.wait_for("need 80x24, have 79x24 - resize, or Ctrl-C to quit"), tmuxlib.screen_dump(z))
        z.resize(60, 20)
        t.check("the notice follows the size", z.wait_for("need 80x24, have 60x20 - resize, or Ctrl-C"),
                tmuxlib.screen_dump(z))
        z.send("C-c")
        status = z.wait_exit()
        t.check("Ctrl-C from the notice ends zidez by SIGINT", status == 130, repr(status))
        t.check("and restores the tty", z.stty_before == z.stty_after)
        t.check("and leaves the alternate screen", flag(z, "alternate_on") == "0")


def modes(binary, work, t):
    with tmuxlib.Zidez(binary, work) as z:
        z.wait_for(TITLE, timeout=10)
        t.check("the keypad is in transmit mode while zidez runs", flag(z, "keypad_flag") == "1",
                flag(z, "keypad_flag"))
        t.check("and the cursor keys in application mode", flag(z, "keypad_cursor_flag") == "1")
        z.send("Down")
        t.check("cursor keys in that mode move the bar", z.wait_for("This function will compile"),
                tmuxlib.screen_dump(z))
        z.send("q")
        z.wait_for("Exit to DOS, are you sure?")
        z.send("y")
        z.wait_exit()
        t.check("leaving puts the keypad back", flag(z, "keypad_flag") == "0"
                and flag(z, "keypad_cursor_flag") == "0")


def no_blink(binary, work, t):
    work = tempfile.mkdtemp(prefix="zidez-blink-")
    os.mkdir(os.path.join(work, "SUBDIR.PLD"))
    open(os.path.join(work, "A.PLD"), "w").close()
    with tmuxlib.Zidez(binary, work) as z:
        z.wait_for(TITLE, timeout=10)
        z.send("e")
        z.wait_for("Select file by using Cursor Keys")
        time.sleep(0.2)
        shown = "\n".join(z.screen_with_attributes())
        z.send("Right")
        time.sleep(0.2)
        shown += "\n".join(z.screen_with_attributes())
        bar = re.search(r"\x1b\[[0-9;]*107m[^\x1b]*SUBDIR", shown)
        t.check("a directory under the cursor has a bright background", bar is not None, repr(shown[:600]))
        t.check("no blink is sent", not re.search(r"\x1b\[([0-9;]*;)?5(;[0-9;]*)?m", shown), repr(shown[:600]))


def device_label(binary, work, t):
    work = tempfile.mkdtemp(prefix="zidez-label-")
    shutil.copy(os.path.join(SOURCE, "kit", "ZIDEZ.CFG"), work)
    with tmuxlib.Zidez(binary, work, kit=True) as z:
        t.check("the sample configuration sets the device", z.wait_for("Device = P16R4", timeout=10, row=24),
                tmuxlib.screen_dump(z))
        for key in ("F9", "F10"):
            z.send(key)
            time.sleep(0.3)
            t.check("%s without a macro leaves the device label" % key, "Device = P16R4" in z.row(24)
                    and "◄►" not in z.row(24), z.row(24))
        z.send("F8")  # the sample F8 opens the quick reference, pauses, leaves it
        t.check("F8's macro opens the viewer", z.wait_for("KESL", timeout=5), tmuxlib.screen_dump(z))
        t.check("after the macro the device label is back", z.wait_for("Device = P16R4", timeout=5, row=24)
                and "h^P^P^E" not in z.row(24), z.row(24))


def main():
    binary, _build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    work = tempfile.mkdtemp(prefix="zidez-native-")
    return t.run([(name, lambda step=step: step(binary, work, t)) for name, step in [
        ("80x24", rows_24), ("centred", centred), ("notice", notice), ("modes", modes),
        ("no blink", no_blink), ("device label", device_label)]])


if __name__ == "__main__":
    sys.exit(main())
