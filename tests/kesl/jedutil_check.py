"""Compiles every design of a folder with KESL and reads the JEDEC file back
with jedutil (Debian's mame-tools), an independent decoder: the equations it
prints must have the truth table of the source, output by output, with the
pin polarities and the enables.

    python3 jedutil_check.py KESL DESIGNS_DIR
"""
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile

LEVELS = ("m0", "m1", "m2", "m3", "m4")


def strip(line):
    return line.split(";", 1)[0].strip()


# --- the design language, as the issue and VADO.DOC describe it -----------

def tokens(text):
    return re.findall(r"[A-Za-z][A-Za-z0-9_]*|:=|[01]|[=!&^#|().]", text)


class Expr:
    """Recursive descent over the tokens of one expression."""

    def __init__(self, toks):
        self.t, self.i = toks, 0

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def take(self):
        self.i += 1
        return self.t[self.i - 1]

    def parse(self):
        e = self.orx()
        assert self.peek() is None, "left over: %r" % self.t[self.i:]
        return e

    def orx(self):
        e = self.xorx()
        while self.peek() in ("#", "|"):
            self.take()
            e = ("or", e, self.xorx())
        return e

    def xorx(self):
        e = self.andx()
        while self.peek() == "^":
            self.take()
            e = ("xor", e, self.andx())
        return e

    def andx(self):
        e = self.unary()
        while self.peek() == "&":
            self.take()
            e = ("and", e, self.unary())
        return e

    def unary(self):
        t = self.take()
        if t == "!":
            return ("not", self.unary())
        if t == "(":
            e = self.orx()
            assert self.take() == ")"
            return e
        if t in ("0", "1"):
            return ("const", t == "1")
        return ("name", t.upper())


def parse_design(path):
    pins, eqs, device, section = {}, [], None, None
    body = []
    for raw in open(path):
        line = strip(raw)
        if not line:
            continue
        word = line.split()[0].upper()
        if word == "DEVICE":
            device = line.split()[1].upper()
        elif word in ("PINS", "EQUATIONS", "END"):
            section = word
        elif section == "PINS":
            m = re.match(r"(!?)\s*([A-Za-z]\w*)\s*=\s*(\d+)$", line)
            pins[m.group(2).upper()] = (int(m.group(3)), m.group(1) == "!")
        elif section == "EQUATIONS":
            body.append(line)
    # Equations may continue over lines: split where a new target begins.
    text = " ".join(body)
    starts = [m.start() for m in re.finditer(r"[A-Za-z]\w*\s*(\.\s*OE\s*)?(:=|=)", text, re.I)]
    for a, b in zip(starts, starts[1:] + [len(text)]):
        m = re.match(r"([A-Za-z]\w*)\s*(\.\s*OE\s*)?(:=|=)(.*)", text[a:b], re.I | re.S)
        kind = "oe" if m.group(2) else ("reg" if m.group(3) == ":=" else "comb")
        eqs.append((m.group(1).upper(), kind, Expr(tokens(m.group(4))).parse()))
    return device, pins, eqs


def eval_source(e, pins, level):
    op = e[0]
    if op == "const":
        return e[1]
    if op == "name":
        pin, low = pins[e[1]]
        return level[pin] != low
    if op == "not":
        return not eval_source(e[1], pins, level)
    a, b = eval_source(e[1], pins, level), eval_source(e[2], pins, level)
    return {"and": a and b, "or": a or b, "xor": a != b}[op]


def source_pins(e, pins):
    if e[0] == "name":
        return {pins[e[1]][0]}
    return set().union(*[source_pins(x, pins) for x in e[1:] if isinstance(x, tuple)])


# --- jedutil -view's equations ------------------------------------------------

def parse_jedutil(text):
    """pin -> dict(kind, inverted, terms, oe); a term is a list of
    (pin, positive) literals; oe is a term list, "vcc" or "OE"."""
    eqs = text.split("Equations:", 1)[1]
    out, cur, buf = {}, None, []

    def finish():
        if cur is not None:
            joined = " ".join(buf).strip()
            out[cur]["terms"] = [term(t) for t in joined.split("+") if t.strip()]

    for line in eqs.splitlines():
        s = line.strip()
        if not s:
            continue
        m = re.match(r"(/?)(o|rf)(\d+)\s*(:=|=)\s*(.*)$", s)
        m2 = re.match(r"(o|rf)(\d+)\.oe\s*=\s*(.*)$", s)
        if m2:
            finish()
            v = m2.group(3).strip()
            out[int(m2.group(2))]["oe"] = v if v in ("vcc", "OE") else [term(t) for t in v.split("+")]
            cur, buf = None, []
        elif m:
            finish()
            cur = int(m.group(3))
            out[cur] = {"kind": "reg" if m.group(4) == ":=" else "comb", "inverted": m.group(1) == "/"}
            buf = [m.group(5)]
        else:
            buf.append(s)
    finish()
    return out


def term(t):
    lits = []
    for lit in t.split("&"):
        lit = lit.strip()
        m = re.match(r"(/?)(i|o|rf)(\d+)$", lit)
        assert m, "unknown literal %r" % lit
        lits.append((int(m.group(3)), m.group(1) != "/"))
    return lits


def eval_terms(terms, level):
    return any(all(level[p] == pos for p, pos in t) for t in terms)


def term_pins(terms):
    return {p for t in terms for p, _ in t}


# --- the check ------------------------------------------------------------------

def check(kesl, design_path, level_flag, failures):
    """Compiles the design at a level, then verify()."""
    device = parse_design(design_path)[0]
    name = os.path.splitext(os.path.basename(design_path))[0]
    where = "%s %s" % (name, level_flag)
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(design_path, tmp)
        r = subprocess.run([kesl, "-j" + level_flag, device, name], cwd=tmp, capture_output=True, text=True)
        if r.returncode != 0:
            failures.append("%s: KESL failed: %s" % (where, r.stderr))
            return
        verify(design_path, os.path.join(tmp, name + ".JED"), where, failures)


def jedutil_part(jed_path):
    """jedutil's name of the device the JEDEC file's header names."""
    device = re.search(r"Device (\w+)", open(jed_path, encoding="latin-1").read()).group(1)
    return ("GAL" if device.startswith("G") else "PAL") + device[1:]


def verify(design_path, jed_path, where, failures):
    """jedutil's reading of jed_path against the design's source."""
    device, pins, eqs = parse_design(design_path)
    v = subprocess.run(["jedutil", "-view", jed_path, jedutil_part(jed_path)], capture_output=True, text=True)
    if v.returncode != 0 or "Equations:" not in v.stdout:
        failures.append("%s: jedutil failed: %s%s" % (where, v.stdout, v.stderr))
        return
    jed = parse_jedutil(v.stdout)
    by_pin = {}
    for target, kind, expr in eqs:
        by_pin.setdefault(pins[target][0], {})[kind] = (target, expr)
    for pin, decl in sorted(by_pin.items()):
        target, expr = decl.get("comb") or decl.get("reg")
        kind = "reg" if "reg" in decl else "comb"
        got = jed.get(pin)
        if got is None:
            failures.append("%s: jedutil shows no output on pin %d (%s)" % (where, pin, target))
            continue
        if got["kind"] != kind:
            failures.append("%s: pin %d is %s in jedutil, %s in the source" % (where, pin, got["kind"], kind))
        low = pins[target][1]
        oe_src = decl.get("oe", (None, ("const", True)))[1]
        if kind == "reg" and got.get("oe") != "OE":
            failures.append("%s: registered pin %d not enabled by the OE pin: %r" % (where, pin, got.get("oe")))
        support = sorted(source_pins(expr, pins) | source_pins(oe_src, pins) | term_pins(got["terms"])
                         | (term_pins(got["oe"]) if isinstance(got.get("oe"), list) else set()))
        for bits in itertools.product((False, True), repeat=len(support)):
            level = dict(zip(support, bits))
            want = eval_source(expr, pins, level) != low
            have = eval_terms(got["terms"], level) != got["inverted"]
            if want != have:
                failures.append("%s: %s (pin %d) differs at %s: source %d, jedutil %d"
                                % (where, target, pin, level, want, have))
                break
            if kind == "comb":
                oe = got.get("oe")
                have_oe = True if oe == "vcc" else eval_terms(oe or [], level)
                if have_oe != eval_source(oe_src, pins, level):
                    failures.append("%s: %s.OE (pin %d) differs at %s" % (where, target, pin, level))
                    break
    # Outputs the source does not drive must not be driven.
    for pin, got in jed.items():
        if pin not in by_pin and got["kind"] == "comb" and got.get("oe") == "vcc":
            failures.append("%s: pin %d is driven but has no equation" % (where, pin))


def main():
    kesl, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    designs = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.upper().endswith(".PLD"))
    devices = {parse_design(d)[0] for d in designs}
    failures = []
    if len(devices) < 9:
        failures.append("designs cover %d devices, not the nine: %s" % (len(devices), sorted(devices)))
    for d in designs:
        for level in LEVELS:
            check(kesl, d, level, failures)
    for f in failures:
        print("FAIL", f)
    print("%d designs, %d devices, %d levels: %s" % (len(designs), len(devices), len(LEVELS),
                                                     "ok" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
