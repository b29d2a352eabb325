#!/usr/bin/env python3
"""tools/install-deps.sh while another apt holds its locks (on a fresh machine,
the automatic updates): it says once that it waits, waits until the lock is
free, and has apt-get wait for dpkg's locks too. The machine's own locks are
never taken: apt-get, dpkg, dpkg-query and lslocks are recording stand-ins on
PATH, and the stand-in lslocks reports a lock held for as many looks as a case
asks."""

import os
import subprocess
import sys
import tempfile

from enginerun import Cases, kivtest

cases = Cases()
SCRIPT = os.path.join(os.path.dirname(kivtest.TESTS), "tools", "install-deps.sh")
WAITING = "Another package manager is running: waiting up to 600 s for it to finish."

# Each stand-in appends one line to $RECORD per call. lslocks names $LOCK
# while $LOOKS_HELD (a file holding a count) is above 0, one look each call.
STAND_INS = {
    "apt-get": 'echo "apt-get $*" >> "$RECORD"\n',
    "dpkg-query": "exit 1\n",  # nothing installed
    "dpkg": 'echo "dpkg $*" >> "$RECORD"\n[ "$1" = --print-foreign-architectures ] && echo i386\nexit 0\n',
    "sudo": 'exec "$@"\n',
    "lslocks": ('n=$(cat "$LOOKS_HELD")\n'
                'if [ "$n" -gt 0 ]; then echo "$LOCK"; echo "lslocks held" >> "$RECORD"; '
                'echo $((n - 1)) > "$LOOKS_HELD"\n'
                'else echo "lslocks free" >> "$RECORD"; fi\n'
                'echo /run/other.lock\n'),
}

# Each row: name, the lock another apt holds, for how many looks, and the
# calls expected (the install's package list is checked apart).
INSTALL = "-y -qq --no-install-recommends"
LOCK_CASES = [
    ("no other apt", "/var/lib/dpkg/lock-frontend", 0,
     ["lslocks free", "apt-get -o DPkg::Lock::Timeout=600 update -qq",
      "lslocks free", "apt-get -o DPkg::Lock::Timeout=600 install " + INSTALL]),
    ("the automatic updates hold the lists lock", "/var/lib/apt/lists/lock", 2,
     ["lslocks held", "lslocks held", "lslocks free", "apt-get -o DPkg::Lock::Timeout=599 update -qq",
      "lslocks free", "apt-get -o DPkg::Lock::Timeout=600 install " + INSTALL]),
    ("an upgrade holds dpkg's frontend lock", "/var/lib/dpkg/lock-frontend", 1,
     ["lslocks held", "lslocks free", "apt-get -o DPkg::Lock::Timeout=600 update -qq",
      "lslocks free", "apt-get -o DPkg::Lock::Timeout=600 install " + INSTALL]),
]

with tempfile.TemporaryDirectory(prefix="kiv-install-deps-") as folder:
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir)
    for name, body in STAND_INS.items():
        path = os.path.join(bin_dir, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)
    record, looks = os.path.join(folder, "record"), os.path.join(folder, "looks_held")
    for name, lock, held, expected in LOCK_CASES:
        open(record, "w").close()
        with open(looks, "w") as f:
            f.write("%d\n" % held)
        env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"], RECORD=record, LOOKS_HELD=looks, LOCK=lock)
        proc = subprocess.run(["sh", SCRIPT], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=60)
        with open(record) as f:
            calls = [line for line in f.read().splitlines() if not line.startswith("dpkg ")]
        cases.eq(proc.returncode, 0, name + ": done")
        cases.eq([line for line in proc.stdout.splitlines() if line == WAITING], [WAITING] if held else [],
                 name + ": said it waits once when a lock was held")
        install = calls[-1].split(" cmake ")[0] if calls else ""
        cases.eq(calls[:-1] + [install], expected, name + ": apt-get ran once the lock was free, told to wait")
        cases.check(" cmake " in calls[-1] if calls else False, name + ": the missing packages installed", calls)

sys.exit(cases.finish())
