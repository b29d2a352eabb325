#!/usr/bin/env python3
"""kiv.game_window where the machine lacks a display or an audio output."""

import os
import sys

from enginerun import Cases, build_dir, kivtest, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

SCRIPT = """
print(kiv.game_window("kiv", true))
print(kiv.game_window("kiv", false))
print(kiv.copy_to_clipboard("x"))
"""

# (what the session lacks, printed results, errors.log)
CASES = [
    ({"display": False}, ["false", "true", "false"], "Could not create display.\n"),
    ({"audio": False}, ["false", "false", "false"],
     "Could not install audio subsystem.\nCould not install audio subsystem.\n"),
]

for lacking, printed, logged in CASES:
    with kivtest.Session(speech=False, **lacking) as s:
        script = write_script(s, "window.lua", SCRIPT)
        rc, out, err = s.run([kiv_run, script])
        name = "without " + ", ".join(lacking)
        cases.eq(rc, 0, name + ": exit status")
        cases.eq(out.split(), printed, name + ": results")
        cases.eq(s.errors_log(), logged, name + ": log")

sys.exit(cases.finish())
