"""Compiles every design of a folder with KESL and reads the JEDEC file back
with jedutil (Debian's mame-tools), an independent decoder: the equations it
prints must have the truth table of the source, output by output, with the
pin polarities and the enables, and a 22V10's reset and preset terms.

The hardware facts the check adds to jedutil's reading: a registered output
of a PAL or a GAL16V8/20V8 feeds back its pin's level; a 22V10's register
feeds back its flip-flop's /Q, so its literal rfN is the pin's level when the
cell is active low (/rfN :=) and its complement when active high (rfN :=).
AR = expr resets and SP = expr presets the registers as the design names
them: every register then shows its signal as written (Q = signal).

    python3 jedutil_check.py KESL DESIGNS_DIR...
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
#
# Written here on its own, from the language's description: sets, numbers,
# LET names, tables and state machines become expressions of the forms
# eval_source() takes; a table's outputs and a machine's next state are
# evaluated as the description says (the row that matches, the first
# transition that holds), not expanded the compiler's way.

TOKEN = re.compile(r"\s*(0[xX][0-9A-Fa-f]+|0[bB][01]+|\d+|[A-Za-z]\w*|:=|==|!=|->|=>|\.\.|[=!&^#|()\[\],.\-])")


def tokens(text):
    out, pos = [], 0
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        assert m, "cannot read %r" % text[pos:]
        out.append(m.group(1))
        pos = m.end()
    return out


def number(t):
    if t[:2].lower() == "0x":
        return int(t[2:], 16)
    if t[:2].lower() == "0b":
        return int(t[2:], 2)
    return int(t)


def members(name, hi, lo):
    step = -1 if hi > lo else 1
    return ["%s%d" % (name.upper(), i) for i in range(hi, lo + step, step)]


class Expr:
    """Recursive descent over the tokens of one expression; the tree keeps
    the sets: ("set", [trees]), ("eq", tree, value, negated), ("range", NAME, hi, lo)."""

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
        if self.peek() == "!":
            self.take()
            return ("not", self.unary())
        e = self.primary()
        if self.peek() in ("==", "!="):
            negated = self.take() == "!="
            e = ("eq", e, number(self.take()), negated)
        return e

    def primary(self):
        t = self.take()
        if t == "(":
            e = self.orx()
            assert self.take() == ")"
            return e
        if t == "[":
            items = [self.orx()]
            while self.peek() == ",":
                self.take()
                items.append(self.orx())
            assert self.take() == "]"
            return ("set", items)
        if t in ("0", "1"):
            return ("const", t == "1")
        if self.peek() == "[":
            self.take()
            hi = lo = int(self.take())
            if self.peek() == "..":
                self.take()
                lo = int(self.take())
            assert self.take() == "]"
            return ("range", t.upper(), hi, lo)
        return ("name", t.upper())


class Names:
    """What the names of a design stand for: pins stay names, a LET is its
    expression, a state is its machine being in it."""

    def __init__(self, pins):
        self.pins, self.lets, self.states, self.done = pins, {}, {}, {}

    def bits(self, e):
        """The members of e, each a plain tree (the first the highest bit)."""
        op = e[0]
        if op == "const":
            return [e]
        if op == "name":
            if e[1] in self.pins:
                return [e]
            if e[1] in self.states:
                return [self.states[e[1]]]
            if e[1] not in self.done:
                self.done[e[1]] = self.bits(self.lets[e[1]])
            return self.done[e[1]]
        if op == "range":
            return [("name", n) for n in members(e[1], e[2], e[3])]
        if op == "set":
            return [b for item in e[1] for b in self.bits(item)]
        if op == "not":
            return [("not", b) for b in self.bits(e[1])]
        if op == "eq":
            bits = self.bits(e[1])
            literals = [b if (e[2] >> (len(bits) - 1 - k)) & 1 else ("not", b) for k, b in enumerate(bits)]
            product = literals[0]
            for lit in literals[1:]:
                product = ("and", product, lit)
            return [("not", product) if e[3] else product]
        a, b = self.bits(e[1]), self.bits(e[2])
        assert len(a) == len(b) or 1 in (len(a), len(b)), "widths %d and %d" % (len(a), len(b))
        n = max(len(a), len(b))
        return [(op, a[0] if len(a) == 1 else a[k], b[0] if len(b) == 1 else b[k]) for k in range(n)]


def targets(toks):
    """The names a target lists, and the tokens after it."""
    e = Expr(toks)
    tree = e.primary()
    flat = lambda t: ([t[1]] if t[0] == "name" else members(t[1], t[2], t[3]) if t[0] == "range"
                      else [n for x in t[1] for n in flat(x)])
    return flat(tree), toks[e.i:]


def row_bits(text, width):
    if text[:2].lower() in ("0x", "0b"):
        return format(number(text), "0%db" % width)
    assert len(text) == width and set(text) <= set("01-"), text
    return text


STATEMENT = re.compile(r"(LET\s|TABLE\s|STATES\s|END$|\[[^\]]*\]\s*(\.|:=|=(?![=>]))|[A-Za-z]\w*\s*(\[[^\]]*\])?\s*"
                       r"(\.|:=|=(?![=>])))", re.I)


def parse_design(path):
    """(device, pins, eqs): pins NAME -> (pin, active low); eqs (target,
    kind, tree), kind comb, reg, oe or dc."""
    pins, device, section, lines = {}, None, None, []
    for raw in open(path):
        line = strip(raw)
        if not line:
            continue
        word = line.split()[0].upper()
        if section != "EQUATIONS" and word == "DEVICE":
            device = line.split()[1].upper()
        elif section != "EQUATIONS" and word in ("PINS", "EQUATIONS"):
            section = word
        elif section == "PINS":
            m = re.match(r"(!?)\s*([A-Za-z]\w*)\s*(\[(\d+)(\.\.(\d+))?\])?\s*=\s*(.+)$", line)
            numbers = []
            for run in m.group(7).split(","):
                a, _, b = run.strip().partition("..")
                a, b = int(a), int(b or a)
                numbers += list(range(a, b + (1 if b >= a else -1), 1 if b >= a else -1))
            if m.group(3):
                hi, lo = int(m.group(4)), int(m.group(6) or m.group(4))
                names = members(m.group(2), hi, lo)
            else:
                names = [m.group(2).upper()]
            assert len(names) == len(numbers), line
            for n, p in zip(names, numbers):
                pins[n] = (p, m.group(1) == "!")
        elif section == "EQUATIONS":
            lines.append(line)
    return device, pins, equations(lines, pins)


def equations(lines, pins):
    names = Names(pins)
    stmts, block, eqs = [], None, []
    for line in lines:
        if block is not None:
            if line.upper() == "END":
                stmts.append(block)
                block = None
            else:
                block[2].append(line)
        elif re.match(r"(TABLE|STATES)\s", line, re.I):
            block = (line.split()[0].upper(), line.split(None, 1)[1], [])
        elif STATEMENT.match(line):
            if line.upper() == "END":
                break
            stmts.append(("EQ", line))
        else:
            kind, text = stmts[-1]
            stmts[-1] = (kind, text + " " + line)  # the statement goes on
    for s in stmts:
        if s[0] == "EQ" and re.match(r"LET\s", s[1], re.I):
            toks = tokens(s[1])
            assert toks[2] == "="
            names.lets[toks[1].upper()] = Expr(toks[3:]).parse()
        elif s[0] == "STATES":
            machine(s, names)
    for s in stmts:
        if s[0] == "TABLE":
            eqs += table(s, names)
        elif s[0] == "STATES":
            eqs += names.states_eqs[s[1]]
        elif not re.match(r"LET\s", s[1], re.I):
            eqs += equation(tokens(s[1]), names)
    return eqs


def equation(toks, names):
    tnames, rest = targets(toks)
    kind = "comb"
    if rest[0] == ".":
        kind, rest = rest[1].lower(), rest[2:]
    elif rest[0] == ":=":
        kind = "reg"
    bits = names.bits(Expr(rest[1:]).parse())
    return [(t, kind, bits[0] if len(bits) == 1 else bits[k]) for k, t in enumerate(tnames)]


def table(block, names):
    """A table's outputs: each a ("table", inputs, rows, j) node, the '-'
    rows its don't-cares."""
    head = re.match(r"(.*?)(->|=>)(.*)$", block[1])
    ins = names.bits(Expr(tokens(head.group(1))).parse())
    outs, _ = targets(tokens(head.group(3)))
    rows = []
    for line in block[2]:
        m = re.match(r"(\S+)\s*(->|=>)\s*(\S+)$", line)
        rows.append((row_bits(m.group(1), len(ins)), row_bits(m.group(3), len(outs))))
    kind = "reg" if head.group(2) == "=>" else "comb"
    eqs = []
    for j, o in enumerate(outs):
        eqs.append((o, kind, ("table", ins, rows, j, "1")))
        eqs.append((o, "dc", ("table", ins, rows, j, "-")))
    return eqs


def machine(block, names):
    """A state machine: its state names, and its bits' next values, each a
    ("next", bits, codes, transitions, k) node."""
    bits, _ = targets(tokens(block[1]))
    q = [("name", b) for b in bits]
    codes, moves = {}, []
    for line in block[2]:
        m = re.match(r"(\w+)\s*=\s*(\w+)$", line)
        if m:
            codes[m.group(1).upper()] = number(m.group(2))
            continue
        m = re.match(r"(\w+)\s*->\s*(\w+)(\s+IF\s+(.*))?$", line, re.I)
        moves.append((m.group(1).upper(), m.group(2).upper(), m.group(4)))
    for name, code in codes.items():
        names.states[name] = ("state", q, code)
    moves = [(a, b, names.bits(Expr(tokens(c)).parse())[0] if c else ("const", True)) for a, b, c in moves]
    order = list(codes)
    if not hasattr(names, "states_eqs"):
        names.states_eqs = {}
    names.states_eqs[block[1]] = [(b, "reg", ("next", q, [(n, codes[n]) for n in order], moves, k))
                                  for k, b in enumerate(bits)]


def device_terms(eqs, pins):
    """The design's AR and SP expressions (names no pin takes), and the rest."""
    special, rest = {}, []
    for target, kind, expr in eqs:
        if target in ("AR", "SP") and target not in pins:
            special[target] = expr
        else:
            rest.append((target, kind, expr))
    return special, rest


def eval_source(e, pins, level):
    op = e[0]
    if op == "const":
        return e[1]
    if op in ("table", "state", "next"):
        return eval_construct(e, pins, level)
    if op == "name":
        pin, low = pins[e[1]]
        return level[pin] != low
    if op == "pin":
        return level[e[1]]
    if op == "not":
        return not eval_source(e[1], pins, level)
    a, b = eval_source(e[1], pins, level), eval_source(e[2], pins, level)
    return {"and": a and b, "or": a or b, "xor": a != b}[op]


def eval_construct(e, pins, level):
    """A table's output (or its don't-care), a state, a next state bit, by
    what they mean."""
    value = lambda x: eval_source(x, pins, level)
    if e[0] == "state":
        return all(value(b) == bool((e[2] >> (len(e[1]) - 1 - k)) & 1) for k, b in enumerate(e[1]))
    if e[0] == "table":
        ins, rows, j, want = e[1], e[2], e[3], e[4]
        point = "".join("1" if value(b) else "0" for b in ins)
        hits = [out[j] for pattern, out in rows if all(p in ("-", c) for p, c in zip(pattern, point))]
        if want == "-":
            return "-" in hits and "0" not in hits and "1" not in hits
        return "1" in hits
    q, codes, moves, k = e[1], e[2], e[3], e[4]
    now = sum(value(b) << (len(q) - 1 - i) for i, b in enumerate(q))
    state = next((n for n, c in codes if c == now), None)
    if state is None:
        target = codes[0][1]  # a code no state has: the first state
    else:
        target = dict(codes)[state]  # no transition holds: stay
        for a, b, cond in moves:
            if a == state and value(cond):
                target = dict(codes)[b]
                break
    return bool((target >> (len(q) - 1 - k)) & 1)


def subtrees(e):
    """The expressions a node reads."""
    if e[0] in ("table", "state"):
        return list(e[1])
    if e[0] == "next":
        return list(e[1]) + [cond for _, _, cond in e[3]]
    return [x for x in e[1:] if isinstance(x, tuple)]


def source_pins(e, pins):
    if e[0] == "name":
        return {pins[e[1]][0]}
    if e[0] == "pin":
        return {e[1]}
    return set().union(*[source_pins(x, pins) for x in subtrees(e)])


# --- jedutil -view's equations ------------------------------------------------

def parse_jedutil(text):
    """pin -> dict(kind, inverted, terms, oe); a term is a list of
    (pin, positive, kind) literals, kind "i", "o" or "rf"; oe is a term list,
    "vcc" or "OE". The reset and preset terms are under the keys "AR", "SP"."""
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
        head = {"Synchronous Preset:": "SP", "Asynchronous Reset:": "AR"}.get(s)
        if head or (s.startswith("Pin ") and "Power Down" in s):
            finish()
            cur, buf = head, []
            if head:
                out[head] = {"kind": "term", "inverted": False}
            continue
        m = re.match(r"(/?)(o|rf)(\d+)\s*(:=|=)\s*(.*)$", s)
        m2 = re.match(r"(o|rf)(\d+)\.oe\s*=\s*(.*)$", s)
        if m2:
            finish()
            v = m2.group(3).strip()
            out[int(m2.group(2))]["oe"] = v if v in ("vcc", "OE") else [term(t) for t in v.split("+") if t.strip()]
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
        lits.append((int(m.group(3)), m.group(1) != "/", m.group(2)))
    return lits


def eval_terms(terms, level, q_bar=frozenset()):
    """True when a term holds; a register literal of a pin in q_bar reads the
    pin's complement (a 22V10's /Q behind an active-high output)."""
    return any(all((level[p] != (k == "rf" and p in q_bar)) == pos for p, pos, k in t) for t in terms)


def term_pins(terms):
    return {p for t in terms for p, _, _ in t}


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
    return {"G": "GAL", "A": "ATF"}.get(device[0], "PAL") + device[1:]


def fuse_map(jed_path):
    """The fuses of a JEDEC file: QF, the F default and the L fields."""
    text = open(jed_path, encoding="latin-1").read()
    n = int(re.search(r"\*\s*QF(\d+)", text).group(1))
    default = re.search(r"\*\s*F([01])", text)
    fuses = [int(default.group(1)) if default else 0] * n
    for start, bits in re.findall(r"\*\s*L(\d+)\s+([01\s]+)(?=\*)", text):
        for k, b in enumerate("".join(bits.split())):
            fuses[int(start) + k] = int(b)
    return fuses


def write_jedec(fuses, path):
    text = "\x02*QF%d*F0*\n" % len(fuses)
    for i in range(0, len(fuses), 32):
        text += "L%05d %s*\n" % (i, "".join(map(str, fuses[i:i + 32])))
    open(path, "w").write(text + "\x030000")


def atf22v10_as_gal(jed_path, where, failures):
    """An ATF22V10C file: jedutil takes it as an ATF22V10 and names pin 4 its
    power-down pin (it then leaves pin 4 out of every equation, whatever the
    fuse says); the power-down fuse, past the GAL22V10's 5892, is written 0
    (off, its erased state being on); the map without it is read as a
    GAL22V10, so that pin 4's literals are read too. Returns that map's path."""
    v = subprocess.run(["jedutil", "-view", jed_path, "ATF22V10"], capture_output=True, text=True)
    if v.returncode != 0 or not re.search(r"^Pin 4 \(DIP/SOIC package\).*Power Down", v.stdout, re.M):
        failures.append("%s: jedutil does not read an ATF22V10 with its power-down pin 4: %s%s"
                        % (where, v.stdout[-300:], v.stderr))
    fuses = fuse_map(jed_path)
    if len(fuses) != 5893 or fuses[5892] != 0:
        failures.append("%s: the power-down fuse 5892 of %d fuses is not written 0" % (where, len(fuses)))
    short = jed_path + ".gal22v10.jed"
    write_jedec(fuses[:5892], short)
    return short


def library_text():
    path = os.environ.get("ZRMLIB") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kit",
                                                    "ZRM.DL")
    return open(path).read()


def add_true_terms(jed, jed_path):
    """jedutil leaves out a product term whose fuses are all blown (an AND
    of nothing, always true), so an OR holding one reads as empty. For a
    device without GAL modes the rows of each cell are in the library: such
    a row is added to its pin's terms as the empty term, always true."""
    device = re.search(r"Device (\w+)", open(jed_path, encoding="latin-1").read()).group(1)
    body = re.search(r"^device %s\b(.*?)^end" % device, library_text(), re.M | re.S)
    if not body or re.search(r"^\s*mode\s", body.group(1), re.M):
        return
    columns = int(re.search(r"^\s*columns\s+(\d+)", body.group(1), re.M).group(1))
    fuses = fuse_map(jed_path)
    for pin, first, last in re.findall(r"^\s*output\s+(\d+)\s+\w+\s+rows=(\d+)-(\d+)", body.group(1), re.M):
        got = jed.get(int(pin))
        if got is None:
            continue
        for row in range(int(first), int(last) + 1):
            if all(fuses[row * columns:(row + 1) * columns]):
                got["terms"].append([])


def centre_cells(jed_path):
    """The pins of the simple-mode cells without a feedback column of the
    device the JEDEC header names, from the library; none for a part
    without a simple mode."""
    device = re.search(r"Device (\w+)", open(jed_path, encoding="latin-1").read()).group(1)
    body = re.search(r"^device %s\b(.*?)^end" % device, library_text(), re.M | re.S)
    simple = body and re.search(r"^\s*mode simple\b(.*?)^\s*end", body.group(1), re.M | re.S)
    if not simple:
        return set()
    return {int(p) for p, rest in re.findall(r"^\s*output\s+(\d+)(.*)$", simple.group(1), re.M)
            if "feedback=" not in rest}


def verify(design_path, jed_path, where, failures, register_enable=None):
    """jedutil's reading of jed_path against the design's source. With
    register_enable (a PAL design on a 22V10), a registered output without
    an .OE must be enabled while that pin is low, as the PAL's enable pin did."""
    device, pins, eqs = parse_design(design_path)
    special, eqs = device_terms(eqs, pins)
    part, original = jedutil_part(jed_path), jed_path
    if part == "ATF22V10":
        jed_path, part = atf22v10_as_gal(jed_path, where, failures), "GAL22V10"
    v = subprocess.run(["jedutil", "-view", jed_path, part], capture_output=True, text=True)
    if v.returncode != 0 or "Equations:" not in v.stdout:
        failures.append("%s: jedutil failed: %s%s" % (where, v.stdout, v.stderr))
        return
    jed = parse_jedutil(v.stdout)
    add_true_terms(jed, original)
    q_bar = frozenset()
    if "22V10" in part:
        q_bar = frozenset(p for p, g in jed.items() if g["kind"] == "reg" and not g["inverted"])
    by_pin = {}
    for target, kind, expr in eqs:
        by_pin.setdefault(pins[target][0], {})[kind] = (target, expr)
    for pin, decl in sorted(by_pin.items()):
        target, expr = decl.get("comb") or decl.get("reg")
        kind = "reg" if "reg" in decl else "comb"
        got = jed.get(pin)
        if got is None:
            # jedutil leaves out a cell never enabled.
            if kind == "comb" and decl.get("oe", (None, None))[1] == ("const", False):
                continue
            # A simple-mode centre cell whose AC1 says input is driven by
            # the part whatever AC1 says; jedutil takes it for an input it
            # cannot be and shows nothing. Only its empty OR's constant
            # is let through.
            if (kind == "comb" and expr[0] == "const" and pin in centre_cells(original) and
                    "Pin %d cannot be configured as an input pin" % pin in v.stdout + v.stderr):
                continue
            failures.append("%s: jedutil shows no output on pin %d (%s)" % (where, pin, target))
            continue
        if got["kind"] != kind:
            failures.append("%s: pin %d is %s in jedutil, %s in the source" % (where, pin, got["kind"], kind))
        low = pins[target][1]
        oe_src = decl.get("oe", (None, ("const", True)))[1]
        dc_src = decl.get("dc", (None, ("const", False)))[1]
        if kind == "reg" and register_enable and "oe" not in decl:
            oe_src = ("not", ("pin", register_enable))
        # A register with its own enable row (a 22V10's) is checked like a
        # combinational output's enable; a PAL's or GAL16V8's by its pin.
        own_oe = kind == "comb" or got.get("oe") != "OE"
        if kind == "reg" and not own_oe and "oe" in decl:
            failures.append("%s: registered pin %d has an .OE but jedutil shows the OE pin" % (where, pin))
        if kind == "reg" and (special or "22V10" in part) and not own_oe:
            failures.append("%s: registered pin %d of a 22V10 enabled by an OE pin" % (where, pin))
        if kind == "reg" and special and got["inverted"] != low:
            failures.append("%s: with AR or SP, %s (pin %d) must be held as written, jedutil shows it %s"
                            % (where, target, pin, "inverted" if got["inverted"] else "not inverted"))
        support = sorted(source_pins(expr, pins) | source_pins(oe_src, pins) | source_pins(dc_src, pins)
                         | term_pins(got["terms"])
                         | (term_pins(got["oe"]) if isinstance(got.get("oe"), list) else set()))
        for bits in itertools.product((False, True), repeat=len(support)):
            level = dict(zip(support, bits))
            want = eval_source(expr, pins, level) != low
            have = eval_terms(got["terms"], level, q_bar) != got["inverted"]
            if want != have and not eval_source(dc_src, pins, level):  # a don't-care may be either
                failures.append("%s: %s (pin %d) differs at %s: source %d, jedutil %d"
                                % (where, target, pin, level, want, have))
                break
            if own_oe:
                oe = got.get("oe")
                have_oe = True if oe == "vcc" else eval_terms(oe or [], level, q_bar)
                if have_oe != eval_source(oe_src, pins, level):
                    failures.append("%s: %s.OE (pin %d) differs at %s" % (where, target, pin, level))
                    break
    verify_terms(special, pins, jed, q_bar, where, failures)
    # Outputs the source does not drive must not be driven; but a 16V8's or
    # 20V8's simple-mode centre cell (no feedback, no input path) is an
    # output whatever its AC1, and unused it drives its empty OR.
    centre = centre_cells(original)
    for pin, got in jed.items():
        if pin not in by_pin and got["kind"] == "comb" and got.get("oe") == "vcc" and not (
                pin in centre and not got["terms"]):
            failures.append("%s: pin %d is driven but has no equation" % (where, pin))


def verify_terms(special, pins, jed, q_bar, where, failures):
    """The design's AR and SP against jedutil's reset and preset terms (a
    term jedutil does not print is never true)."""
    for name in ("AR", "SP"):
        expr = special.get(name, ("const", False))
        terms = jed.get(name, {}).get("terms", [])
        support = sorted(source_pins(expr, pins) | term_pins(terms))
        for bits in itertools.product((False, True), repeat=len(support)):
            level = dict(zip(support, bits))
            if eval_source(expr, pins, level) != eval_terms(terms, level, q_bar):
                failures.append("%s: %s differs at %s" % (where, name, level))
                break


def main():
    kesl, folders = os.path.abspath(sys.argv[1]), sys.argv[2:]
    designs = sorted(os.path.join(folder, f) for folder in folders for f in os.listdir(folder)
                     if f.upper().endswith(".PLD"))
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
