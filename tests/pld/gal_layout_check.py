"""Checks the GAL devices of ZRM.DL against jedutil (Debian's mame-tools), an
independent reader of GAL fuse maps: for every mode, probe maps with one
intact fuse a row must read back as the pins the library gives those columns,
on the rows, enables, polarity and configuration fuses it gives each cell.

    python3 gal_layout_check.py ZRM.DL
"""
import re
import subprocess
import sys
import tempfile


def read_gals(path):
    """{device: {"fuses", "columns", "fields", "modes": {mode: {...}}}}"""
    gals, dev, mode = {}, None, None
    for raw in open(path):
        w = raw.split(";", 1)[0].split()
        if not w:
            continue
        k = w[0].lower()
        if k == "device":
            dev = {"name": w[1], "fields": {}, "modes": {}}
        elif dev is None:
            continue
        elif k == "mode":
            mode = {"bits": dict(b.split("=") for b in w[2:]), "columns": {}, "cells": []}
            dev["modes"][w[1]] = mode
        elif k == "end" and mode is not None:
            mode = None
        elif k == "end":
            if dev["modes"]:
                gals[dev["name"]] = dev
            dev = None
        elif k in ("fuses", "columns"):
            dev[k] = int(w[1])
        elif k == "fuse":
            dev["fields"][w[1]] = int(w[2].split("-")[0])
        elif k == "input" and mode is not None:
            mode["columns"][int(w[2])] = int(w[1])
        elif k == "output" and mode is not None:
            cell = {"pin": int(w[1]), "kind": w[2]}
            for kv in w[3:]:
                key, _, v = kv.partition("=")
                a, _, b = v.partition("-")
                cell[key] = (int(a), int(b or a)) if key == "rows" else int(a)
            if "feedback" in cell:
                mode["columns"][cell["feedback"]] = cell["pin"]
            mode["cells"].append(cell)
    return gals


def jedec(fuses):
    text = "\x02*QF%d*F0*\n" % len(fuses)
    for i in range(0, len(fuses), 32):
        text += "L%05d %s*\n" % (i, "".join(map(str, fuses[i:i + 32])))
    return text + "\x030000"


def view(dev, fuses):
    with tempfile.NamedTemporaryFile("w", suffix=".jed") as f:
        f.write(jedec(fuses))
        f.flush()
        part = dev["name"].replace("G", "GAL", 1)
        return subprocess.run(["jedutil", "-view", f.name, part], capture_output=True, text=True,
                              check=True).stdout


def equations(text):
    """{(pin, "or"|"oe"): [pins of the literals, in order]}"""
    eqs, key = {}, None
    for line in text.split("Equations:", 1)[1].splitlines():
        m = re.match(r"\s*[a-z]+(\d+)(\.oe)?\s*:?=\s*(.*)", line)
        if m:
            key = (int(m.group(1)), "oe" if m.group(2) else "or")
            eqs[key] = []
            line = m.group(3)
        for lit in re.findall(r"[a-z]+(\d+)", line):
            eqs[key].append(int(lit))
    return eqs


def probe(dev, mode, ac1, failures):
    cols, n = dev["columns"], dev["fuses"]
    f = [0] * n
    for name in ("ptd",):
        for i in range(64):
            f[dev["fields"][name] + i] = 1
    for bit, v in mode["bits"].items():
        f[dev["fields"][bit]] = int(v)
    column = 0
    expect = {}
    for cell in mode["cells"]:
        f[cell["xor"]] = 1
        f[cell["ac1"]] = ac1
        first, last = cell["rows"]
        oe = cell.get("oe")
        if cell["kind"] == "reg" and ac1:  # a combinational cell of registered mode
            oe, first = first, first + 1
        rows = ([("oe", oe)] if oe is not None else []) + [("or", r) for r in range(first, last + 1)]
        for what, r in rows:
            for c in range(cols):
                f[r * cols + c] = 1
            f[r * cols + column] = 0
            expect.setdefault((cell["pin"], what), []).append(mode["columns"][column])
            column = (column + 2) % cols
    got = equations(view(dev, f))
    for key, pins in expect.items():
        if got.get(key) != pins:
            failures.append("%s %s ac1=%d: pin %d %s reads %s, the library gives %s" %
                            (dev["name"], mode["name"], ac1, key[0], key[1], got.get(key), pins))


def polarity(dev, mode, failures):
    """One cell's XOR fuse at 1: only that cell reads active high."""
    for i, cell in enumerate(mode["cells"]):
        f = [0] * dev["fuses"]
        for bit, v in mode["bits"].items():
            f[dev["fields"][bit]] = int(v)
        f[cell["xor"]] = 1
        text = view(dev, f)
        high = [int(p) for p in re.findall(r"^(\d+) \(.*Active high", text, re.M)]
        if high != [cell["pin"]]:
            failures.append("%s: xor fuse %d makes %s active high, not pin %d" %
                            (dev["name"], cell["xor"], high, cell["pin"]))


def main():
    gals = read_gals(sys.argv[1])
    failures = []
    if sorted(gals) != ["G16V8", "G20V8"]:
        failures.append("GAL devices in the library: %s" % sorted(gals))
    for dev in gals.values():
        if sorted(dev["modes"]) != ["complex", "registered", "simple"]:
            failures.append("%s modes %s" % (dev["name"], sorted(dev["modes"])))
        for name, mode in dev["modes"].items():
            mode["name"] = name
            probe(dev, mode, 1 if name == "complex" else 0, failures)
            if name == "registered":
                probe(dev, mode, 1, failures)
        polarity(dev, dev["modes"]["registered"], failures)
    for line in failures:
        print(line)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
