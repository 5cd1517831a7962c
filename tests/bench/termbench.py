"""Terminal measurements through a tmux control-mode client.

One private tmux server holds one 80x25 pane. A control client (tmux -C)
reads every %output notification of the pane as tmux reads it from the
program, with the time it arrived, so the harness knows the bytes a program
sent and when its last byte of a frame reached the terminal. Programs are
started with respawn-pane, given as an argument vector (tmux execs it
directly, no shell in between), and keys go in with send-keys.

Measures:
- launch to frame: from the respawn command to the last output byte before
  the program falls silent (it then waits for a key), checked against the
  captured screen;
- bytes of a frame and per key, and the cells a key changed on screen
  (capture-pane with attributes, compared cell by cell);
- CPU ticks of the program over a wait (/proc/PID/stat), resident memory
  (/proc/PID/status).
"""

import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import uuid

QUIET = 0.25  # seconds of silence that end a frame


def _quote(arg):
    return "'" + arg.replace("'", "'\\''") + "'"


def _decode_output(payload):
    """The bytes of a %output payload (octal escapes for control bytes and
    the backslash)."""
    out = bytearray()
    i, n = 0, len(payload)
    while i < n:
        c = payload[i]
        if c == 0x5C and i + 3 < n + 1 and payload[i + 1:i + 4].isdigit():
            out.append(int(payload[i + 1:i + 4], 8) & 0xFF)
            i += 4
        else:
            out.append(c)
            i += 1
    return bytes(out)


class Pane:
    """A tmux server with one pane of width x height and a control client."""

    def __init__(self, width=80, height=25, term="xterm-256color"):
        self.width, self.height = width, height
        self.server = "zidez-bench-%d-%s" % (os.getpid(), uuid.uuid4().hex[:6])
        self.home = tempfile.mkdtemp(prefix="zidez-bench-home-")
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "LANG": "C.UTF-8",
                    "LC_ALL": "C.UTF-8", "TERM": term}
        self._lock = threading.Condition()
        self._chunks = []       # (time, bytes) of pane output
        self._replies = []      # finished command replies
        self._current = None    # reply being collected
        self._current_ours = False
        self._client = None

    # -- life cycle ---------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.server, "-f", "/dev/null"] + list(args),
                              env=self.env, capture_output=True, text=True, check=True).stdout

    def start(self):
        self._tmux("new-session", "-d", "-s", "b", "-x", str(self.width), "-y", str(self.height),
                   "/bin/sleep", "1000000", ";", "set-option", "-g", "remain-on-exit", "on",
                   ";", "set-option", "-g", "default-terminal", self.env["TERM"],
                   ";", "set-option", "-g", "window-size", "manual")
        self._client = subprocess.Popen(["tmux", "-L", self.server, "-f", "/dev/null", "-C", "attach", "-t", "b"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=self.env, bufsize=0)
        threading.Thread(target=self._reader, daemon=True).start()
        self.command("refresh-client -C %dx%d" % (self.width, self.height))
        self.command("resize-window -t b -x %d -y %d" % (self.width, self.height))
        size = self.command("display-message -p -t b '#{pane_width}x#{pane_height}'")
        if size != ["%dx%d" % (self.width, self.height)]:
            raise RuntimeError("pane is %r, not %dx%d" % (size, self.width, self.height))

    def close(self):
        if self._client:
            try:
                self._client.stdin.close()
            except OSError:
                pass
        subprocess.run(["tmux", "-L", self.server, "kill-server"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self._client:
            self._client.wait(timeout=5)
        shutil.rmtree(self.home, ignore_errors=True)

    def _reader(self):
        buf = b""
        fd = self._client.stdout.fileno()
        while True:
            data = os.read(fd, 1 << 16)
            if not data:
                break
            now = time.monotonic()
            buf += data
            while b"\n" in buf:
                line, buf = buf.split(b"\n", 1)
                self._line(now, line)

    def _line(self, now, line):
        with self._lock:
            if self._current is not None:
                if line.startswith(b"%end ") or line.startswith(b"%error "):
                    if self._current_ours:
                        self._replies.append(self._current)
                    self._current = None
                    self._lock.notify_all()
                else:
                    self._current.append(line.decode("utf-8", "replace"))
                return
            if line.startswith(b"%begin "):
                # The last field is 1 for a command this client sent.
                self._current = []
                self._current_ours = line.split()[-1] == b"1"
            elif line.startswith(b"%output "):
                payload = line.split(b" ", 2)[2] if line.count(b" ") >= 2 else b""
                self._chunks.append((now, _decode_output(payload)))
                self._lock.notify_all()

    # -- commands -----------------------------------------------------------

    def command(self, text, timeout=10.0):
        """Runs one tmux command; its reply lines."""
        with self._lock:
            wanted = len(self._replies) + 1
        self._client.stdin.write(text.encode() + b"\n")
        deadline = time.monotonic() + timeout
        with self._lock:
            while len(self._replies) < wanted:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError("tmux did not answer %r" % text)
                self._lock.wait(left)
            return self._replies[wanted - 1]

    def mark(self):
        """A position in the output stream, for output_since."""
        with self._lock:
            return len(self._chunks)

    def launch(self, argv, cwd, env=None):
        """Starts argv in the pane (killing what ran there); the time the
        command was sent and the output mark before it."""
        words = ["respawn-pane", "-k", "-t", "b", "-c", _quote(cwd)]
        for name, value in sorted((env or {}).items()):
            words += ["-e", _quote("%s=%s" % (name, value))]
        if len(argv) < 2:
            raise ValueError("give tmux at least two words so it execs without a shell")
        words += [_quote(a) for a in argv]
        self.settle()
        mark = self.mark()
        sent = time.monotonic()
        self._client.stdin.write(" ".join(words).encode() + b"\n")
        return sent, mark

    def settle(self):
        """Ends what runs in the pane and waits until its last output (a
        program restoring the terminal) is through, so it cannot be taken
        for the next program's."""
        mark = self.mark()
        self.command("respawn-pane -k -t b /bin/sleep 1000000")
        self.wait_quiet(mark, quiet=0.1, need_output=False)
        self.command("clear-history -t b")

    def send_keys(self, *keys):
        """Keys by tmux name; the time they were sent and the output mark."""
        mark = self.mark()
        sent = time.monotonic()
        self.command("send-keys -t b " + " ".join(_quote(k) for k in keys))
        return sent, mark

    def wait_quiet(self, mark, quiet=QUIET, timeout=30.0, need_output=True):
        """Waits until the pane has been silent for `quiet` seconds (and,
        with need_output, has sent something since mark); (time of the last
        chunk or None, bytes since mark)."""
        start = time.monotonic()
        deadline = start + timeout
        with self._lock:
            while True:
                now = time.monotonic()
                chunks = self._chunks[mark:]
                last = chunks[-1][0] if chunks else None
                since = last if last is not None else start
                if (last is not None or not need_output) and now - since >= quiet:
                    return last, b"".join(c for _, c in chunks)
                if now >= deadline:
                    raise RuntimeError("no quiet pane within %.0f s" % timeout)
                self._lock.wait(max(0.005, min(quiet - (now - since), deadline - now)))

    def wait_ready(self, mark, ready, quiet=QUIET, timeout=120.0):
        """wait_quiet until the screen satisfies ready(rows) as well; a
        program may pause between parts of its output."""
        deadline = time.monotonic() + timeout
        while True:
            last, data = self.wait_quiet(mark, quiet=quiet, timeout=max(1.0, deadline - time.monotonic()))
            if ready(self.screen()):
                return last, data
            if time.monotonic() >= deadline:
                raise RuntimeError("screen not ready within %.0f s:\n%s" % (timeout, "\n".join(self.screen())))
            time.sleep(0.02)

    def screen(self):
        """The pane's rows as text."""
        rows = self.command("capture-pane -p -t b")
        return (rows + [""] * self.height)[:self.height]

    def cells(self):
        """The pane as a list of (character, attributes) per cell, from
        capture-pane with escapes; blanks past a row's end fill it."""
        rows = self.command("capture-pane -p -e -N -t b")
        grid = []
        state = {}  # tmux writes only attribute changes, carried across rows
        for row in (rows + [""] * self.height)[:self.height]:
            grid.append(_parse_row(row, self.width, state))
        return grid

    def pid(self):
        return int(self.command("display-message -p -t b '#{pane_pid}'")[0])

    def dead(self):
        return self.command("display-message -p -t b '#{pane_dead}'")[0] == "1"


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def _apply_sgr(state, params):
    """The attribute state after one SGR sequence; state is a dict."""
    codes = [int(p) if p.isdigit() else 0 for p in params.replace(":", ";").split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.clear()
        elif c in (38, 48, 58):
            key = {38: "fg", 48: "bg", 58: "ul"}[c]
            if i + 1 < len(codes) and codes[i + 1] == 5:
                state[key] = ("256", codes[i + 2] if i + 2 < len(codes) else 0)
                i += 2
            elif i + 1 < len(codes) and codes[i + 1] == 2:
                state[key] = tuple(codes[i + 2:i + 5])
                i += 4
        elif 30 <= c <= 37 or 90 <= c <= 97:
            state["fg"] = c
        elif c == 39:
            state.pop("fg", None)
        elif 40 <= c <= 47 or 100 <= c <= 107:
            state["bg"] = c
        elif c == 49:
            state.pop("bg", None)
        elif c in (22, 23, 24, 25, 27, 28, 29):
            off = {22: (1, 2), 23: (3,), 24: (4,), 25: (5, 6), 27: (7,), 28: (8,), 29: (9,)}[c]
            for o in off:
                state.pop(o, None)
        else:
            state[c] = True
        i += 1
    return state


def _parse_row(row, width, state):
    """One captured row as (character, attributes) cells; state is the
    attribute state the row starts in, and is left as the row ends it."""
    cells = []
    i = 0
    while i < len(row):
        m = _SGR.match(row, i)
        if m:
            _apply_sgr(state, m.group(1))
            i = m.end()
            continue
        cells.append((row[i], tuple(sorted(state.items(), key=str))))
        i += 1
    blank = (" ", tuple(sorted(state.items(), key=str)))
    while len(cells) < width:
        cells.append(blank)
    return cells[:width]


def changed_cells(before, after):
    """Cells whose character or attributes differ between two captures."""
    return sum(1 for r in range(len(before)) for c in range(len(before[r])) if before[r][c] != after[r][c])


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def status_kib(pid, field):
    """VmRSS, VmHWM ... of a process, in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def idle_ticks(pid, seconds):
    """CPU ticks the process used over `seconds` of waiting."""
    before = cpu_ticks(pid)
    time.sleep(seconds)
    return cpu_ticks(pid) - before


def median(values):
    s = sorted(values)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2
