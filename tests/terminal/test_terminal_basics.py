"""zidez in a terminal: start-up, quitting, signals, unusable terminals.

Every way out must leave the tty in the modes zidez found (stty -g before
and after are equal) and the alternate screen left.
"""

import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

TITLE = "ZRM Starter Kit - Halcyne - v3.00"


def start_up_and_quit(binary, work, t):
    with tmuxlib.Zidez(binary, work) as z:
        shown = z.wait_for(TITLE, timeout=10, row=25)
        t.check("start-up frame shows the title on row 25", shown, tmuxlib.screen_dump(z))
        t.check("main menu is drawn", "* Edit Design Entry" in z.text(), tmuxlib.screen_dump(z))
        z.send("q")
        t.check("q asks to confirm", z.wait_for("Exit to DOS, are you sure?"), tmuxlib.screen_dump(z))
        z.send("y")
        status = z.wait_exit()
        t.check("q y ends zidez with status 0", status == 0, "status %r" % status)
        t.check("q y restores the tty modes", z.stty_before == z.stty_after and z.stty_before,
                "%r != %r" % (z.stty_before, z.stty_after))
        t.check("q y leaves the alternate screen", TITLE not in z.text(), tmuxlib.screen_dump(z))


def keys_through_the_terminal(binary, work, t):
    with tmuxlib.Zidez(binary, work) as z:
        z.wait_for(TITLE, timeout=10)
        z.send("Down")
        t.check("Down moves to Compile", z.wait_for("This function will compile"), tmuxlib.screen_dump(z))
        z.send("Up", "Up")
        t.check("Up wraps round to Quit", z.wait_for("Return to DOS."), tmuxlib.screen_dump(z))
        z.send("Enter")
        t.check("Enter picks Quit", z.wait_for("Exit to DOS, are you sure?"), tmuxlib.screen_dump(z))
        z.send("n")
        t.check("an answer other than y goes back to the menu",
                z.wait_gone("Exit to DOS, are you sure?") and ">N" in z.text(), tmuxlib.screen_dump(z))
        z.send("q")
        z.wait_for("Exit to DOS, are you sure?")
        z.send("Escape")  # a lone Esc, delivered once the Esc delay has passed
        t.check("a lone Esc is a key of its own", z.wait_gone("Exit to DOS, are you sure?"), tmuxlib.screen_dump(z))
        z.send("q")
        z.wait_for("Exit to DOS, are you sure?")
        z.send("Y")
        t.check("upper-case Y quits too", z.wait_exit() == 0)


def fatal_overlay_error(binary, work, t):
    # A damaged CONFIG.OVR in the current directory ends the program through
    # its exit path: the terminal is restored before the message is written.
    bad = tempfile.mkdtemp(prefix="zidez-badovl-")
    with open(os.path.join(bad, "CONFIG.OVR"), "wb") as f:
        # Load addresses right (the search accepts it), magic number wrong.
        f.write(b"\x00\x00\x67\x83\x00\x00\x18\x41" + b"\x00" * 6)
    with tmuxlib.Zidez(binary, bad) as z:
        status = z.wait_exit()
        t.check("a fatal overlay error exits with 100", status == 100, "status %r" % status)
        t.check("a fatal overlay error restores the tty", z.stty_before == z.stty_after)
        shown = z.text_with_history()
        t.check("its message is left on the normal screen",
                "Error 30 loading overlay: " in shown and TITLE not in shown, shown)


def killed_by(binary, work, t, sig, how):
    with tmuxlib.Zidez(binary, work) as z:
        z.wait_for(TITLE, timeout=10)
        if how == "key":
            z.send("C-c")
        else:
            z.kill(sig)
        status = z.wait_exit()
        name = "%s (%s)" % (signal.Signals(sig).name, how)
        t.check(name + " ends zidez by that signal", status == 128 + sig, "status %r" % status)
        t.check(name + " restores the tty modes", z.stty_before == z.stty_after and z.stty_before,
                "%r != %r" % (z.stty_before, z.stty_after))
        t.check(name + " leaves the alternate screen", TITLE not in z.text(), tmuxlib.screen_dump(z))


def unusable_terminal(binary, work, t, label, term_env):
    with tmuxlib.Zidez(binary, work, env=term_env, capture_stderr=True) as z:
        status = z.wait_exit()
        lines = (z.stderr or "").splitlines()
        t.check(label + ": non-zero exit", status not in (None, 0), "status %r" % status)
        t.check(label + ": one line on stderr", len(lines) == 1 and lines[0].startswith("zidez: "),
                repr(z.stderr))
        t.check(label + ": tty untouched", z.stty_before == z.stty_after)


def no_terminal_at_all(binary, work, t):
    # A new session has no controlling terminal: /dev/tty cannot be opened.
    r = subprocess.run([binary], cwd=work, capture_output=True, text=True, start_new_session=True,
                       stdin=subprocess.DEVNULL, timeout=10)
    lines = r.stderr.splitlines()
    t.check("no /dev/tty: exit 1 and one line on stderr",
            r.returncode == 1 and len(lines) == 1 and "/dev/tty" in lines[0], repr((r.returncode, r.stderr)))
    for option in ("--help", "--version"):
        r = subprocess.run([binary, option], cwd=work, capture_output=True, text=True, start_new_session=True,
                           stdin=subprocess.DEVNULL, timeout=10)
        t.check(option + " answers on stdout without a terminal",
                r.returncode == 0 and r.stdout.startswith(("Usage: zidez", "zidez ")) and not r.stderr,
                repr((r.returncode, r.stdout, r.stderr)))


def main():
    binary, _build = tmuxlib.main_args()
    t = tmuxlib.Checks()
    work = tempfile.mkdtemp(prefix="zidez-basics-")
    steps = [
        ("start-up and quit", lambda: start_up_and_quit(binary, work, t)),
        ("keys", lambda: keys_through_the_terminal(binary, work, t)),
        ("fatal overlay error", lambda: fatal_overlay_error(binary, work, t)),
        ("SIGTERM", lambda: killed_by(binary, work, t, signal.SIGTERM, "kill")),
        ("SIGHUP", lambda: killed_by(binary, work, t, signal.SIGHUP, "kill")),
        ("SIGINT", lambda: killed_by(binary, work, t, signal.SIGINT, "kill")),
        ("Ctrl-C", lambda: killed_by(binary, work, t, signal.SIGINT, "key")),
        ("TERM unset", lambda: unusable_terminal(binary, work, t, "TERM unset", {"TERM": None})),
        ("TERM=dumb", lambda: unusable_terminal(binary, work, t, "TERM=dumb", {"TERM": "dumb"})),
        ("TERM unknown", lambda: unusable_terminal(binary, work, t, "TERM unknown", {"TERM": "no-such-term"})),
        ("no terminal", lambda: no_terminal_at_all(binary, work, t)),
    ]
    return t.run(steps)


if __name__ == "__main__":
    sys.exit(main())
