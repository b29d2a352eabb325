"""enginerun: helpers for tests that drive whole engine runs from Python."""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "harness"))

import kivtest  # noqa: E402


class Cases:
    """Collects named checks and prints the closing "N passed, M failed"."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, cond, name, detail=""):
        if cond:
            self.passed += 1
            print("ok     " + name)
        else:
            self.failed += 1
            print("FAILED " + name + ("\n  " + (detail if isinstance(detail, str) else repr(detail)) if detail else ""))

    def eq(self, actual, expected, name):
        self.check(actual == expected, name, "expected %r, got %r" % (expected, actual))

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def build_dir():
    return os.path.abspath(sys.argv[1])


def recording_opener(folder, record):
    """A stand-in xdg-open (the platform's edge) that notes each argument it is
    given, as "[argument]" on a line of its own, and exits with $OPENER_STATUS
    (0 by default); returns the folder to put first on PATH."""
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write('#!/bin/sh\nfor a in "$@"; do printf "[%%s]\\n" "$a" >> "%s"; done\n'
                'exit "${OPENER_STATUS:-0}"\n' % record)
    os.chmod(opener, 0o755)
    return bin_dir


def without_write_override(argv):
    """root writes anywhere: without CAP_DAC_OVERRIDE it obeys the read-only
    modes like any player."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        return argv
    return ["setpriv", "--inh-caps=-dac_override,-fowner", "--bounding-set=-dac_override,-fowner",
            "--"] + argv


def write_script(session, name, text):
    path = os.path.join(session.dir, name)
    with open(path, "w") as f:
        f.write(text)
    return path
