#!/usr/bin/env python3
"""The text viewers (kiv.instructions, kiv.credits) on files in the engine's
resources folder: a private copy of kiv-run runs viewers_cases.lua, which
writes the files beside itself."""

import os
import shutil
import sys

from enginerun import build_dir, kivtest
from frontend import game_folder

folder = game_folder(build_dir())
engine = os.path.join(folder, "kiv-run")
try:
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "viewers_cases.lua")
    status = kivtest.run_lua_test(engine, script)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(status)
