#!/usr/bin/env python3
"""The text viewers (kiv.instructions, kiv.credits) on files in the engine's
resources folder: a private copy of kiv-run runs viewers_cases.lua, which
writes the files beside itself."""

import os
import sys

from enginerun import build_dir, kivtest
import private_engine

folder, engine = private_engine.copy_engine(build_dir())
try:
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "viewers_cases.lua")
    status = kivtest.run_lua_test(engine, script)
finally:
    private_engine.remove(folder)
sys.exit(status)
