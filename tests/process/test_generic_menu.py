#!/usr/bin/env python3
"""kiv.generic_menu with and without "manual.txt" and "credits.txt" in the
resources folder: a private copy of kiv-run runs generic_menu_cases.lua. The
patronage page goes to a recording stand-in for xdg-open."""

import os
import shutil
import sys

from enginerun import build_dir, kivtest, recording_opener
from frontend import game_folder

folder = game_folder(build_dir())
engine = os.path.join(folder, "kiv-run")
try:
    bin_dir = recording_opener(folder, os.path.join(folder, "opened.txt"))
    os.environ["PATH"] = bin_dir + os.pathsep + os.environ.get("PATH", "")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "generic_menu_cases.lua")
    status = kivtest.run_lua_test(engine, script)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(status)
