#!/usr/bin/env python3
"""In a session without an X server, so the window cannot open: first what
would wait for keys (no_window_cases.lua), each failing at once with one log
line; then the bad-input sweep (bad_input_sweep.lua). Addresses go to a
recording stand-in for xdg-open."""

import os
import sys

from enginerun import build_dir, kivtest, recording_opener

HERE = os.path.dirname(os.path.abspath(__file__))

NO_WINDOW_LINES = {"menu": 3, "power bar": 1, "direction bar": 1, "get_chars": 1, "generic_menu": 1}

with kivtest.Session(display=False) as s:
    bin_dir = recording_opener(s.dir, os.path.join(s.dir, "opened.txt"))
    s.env["PATH"] = bin_dir + os.pathsep + s.env.get("PATH", "")
    rc, out, err = s.run([os.path.join(build_dir(), "kiv-run"), os.path.join(HERE, "no_window_cases.lua")])
    sys.stdout.write(out + err)
    lines = (s.errors_log() or "").splitlines()
    counts = {w: lines.count(w + ": there is no window to take keys from.") for w in NO_WINDOW_LINES}
    no_window_ok = rc == 0 and kivtest.SUMMARY.findall(out)[-1:] == [("1", "0")] and counts == NO_WINDOW_LINES
    print("without a window: %s (log lines %r)" % ("ok" if no_window_ok else "FAILED", lines))
    rc, out, err = s.run([os.path.join(build_dir(), "kiv-run"), os.path.join(HERE, "bad_input_sweep.lua")],
                         timeout=280)
    log = s.errors_log() or ""
sys.stdout.write(out)
if err.strip():
    sys.stdout.write("--- stderr (last lines) ---\n" + "\n".join(err.splitlines()[-40:]) + "\n")
found = kivtest.SUMMARY.findall(out)
problems = [] if no_window_ok else ["without a window"]
if rc != 0:
    problems.append("kiv-run exited with %d" % rc)
if not found or int(found[-1][1]) != 0:
    problems.append("failed cases or no summary")
if "ERR: " in log:
    problems.append("errors.log has an ERR: line: " + log[log.index("ERR: "):][:300])
print("bad input sweep: " + ("FAILED (%s)" % "; ".join(problems) if problems else "ok"))
sys.exit(1 if problems else 0)
