#!/usr/bin/env python3
"""Copies of the game saving the same file at once (house.json, a best
score): a reader beside them always finds one of the whole texts, never a
missing, empty or torn file, and no copy's save fails or leaves a file."""

import os
import subprocess
import sys

import concurrent_saves
from enginerun import Cases, build_dir, kivtest, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")
SAVES = 150

with kivtest.Session(display=False, audio=False, speech=False) as s:
    writer = write_script(s, "writer.lua", concurrent_saves.WRITER)
    env = dict(s.env)
    env.update(kivtest.sanitizer_env(kiv_run))
    concurrent_saves.check_all(cases, s.dir, lambda path, text_file, go: subprocess.Popen(
        [kiv_run, writer, path, text_file, str(SAVES), go], cwd=s.work, env=env,
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE))
    cases.check(not s.errors_log(), "the saves logged nothing", s.errors_log())

sys.exit(cases.finish())
