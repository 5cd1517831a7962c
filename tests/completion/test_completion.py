"""The bash completion of zidez, asked as bash asks it: options after a
dash, configuration files (.cfg in any case) and directories otherwise,
names with blanks whole, nothing after --help.
"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "completion", "zidez")


def complete(cwd, words):
    """The completions bash's function gives for the command line `words`,
    the last word being completed."""
    program = (
        'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); _zidez; '
        'printf "%s\\n" "${COMPREPLY[@]}"')
    r = subprocess.run(["bash", "-c", program, "bash", SCRIPT] + words, cwd=cwd,
                       capture_output=True, text=True, check=True)
    return sorted(l for l in r.stdout.split("\n") if l)


def main():
    work = tempfile.mkdtemp(prefix="zidez-completion-")
    failed = 0
    try:
        for name in ("lab.cfg", "HOME.CFG", "my lab.Cfg", "notes.txt", "cfg"):
            open(os.path.join(work, name), "w").close()
        os.makedirs(os.path.join(work, "conf"))
        open(os.path.join(work, "conf", "x.cfg"), "w").close()
        cases = [
            (["zidez", "--"], ["--", "--check-config", "--help", "--version"]),
            (["zidez", "--ch"], ["--check-config"]),
            (["zidez", ""], ["HOME.CFG", "conf", "lab.cfg", "my lab.Cfg"]),
            (["zidez", "l"], ["lab.cfg"]),
            (["zidez", "--check-config", "my"], ["my lab.Cfg"]),
            (["zidez", "conf/"], ["conf/x.cfg"]),
            (["zidez", "--help", ""], []),
        ]
        for words, expected in cases:
            got = complete(work, words)
            ok = got == expected
            failed += not ok
            print("%s %s -> %s%s" % ("ok  " if ok else "FAIL", words, got, "" if ok else " (expected %s)" % expected))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
