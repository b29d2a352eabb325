#!/usr/bin/env python3
"""What the folder listing and the bars write to errors.log, read after the
engine has ended (the log reaches the disk at exit)."""

import os
import sys

from enginerun import Cases, build_dir, kivtest, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")
resources = build_dir() + "/"

SCRIPT = """
kiv.game_window("kiv tool logs", false)
print(#kiv.get_dir_children("no-such-folder", 0))
print(kiv.power_bar("missing.wav", 60, 50, 150, 0.01))
print(kiv.direction_bar("missing.wav", 20, -50, 50, 0.01))
"""

with kivtest.Session(display=False, speech=False) as s:
    script = write_script(s, "logs.lua", SCRIPT)
    rc, out, err = s.run([kiv_run, script])
    cases.eq("results", out.split(), ["0", "-100", "-100"])
    cases.eq("log lines, in order", s.errors_log(), "".join([
        "Could not open directory " + resources + "no-such-folder!\n",
        "Could not load power bar sound.\n",
        "Could not load direction bar sound.\n",
    ]))

sys.exit(cases.finish())
