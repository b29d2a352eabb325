#!/usr/bin/env python3
"""The built-in voice of the Windows game folder: with no screen reader
running, espeak-ng reads its data from the folder's espeak-ng-data and speaks
into the sink; a folder without that data stays silent and runs on."""

import os
import shutil
import sys
import tempfile

from winrun import Cases, SinkRecorder, WineSession, game_dir

SCRIPT = """io.stdout:setvbuf("no")
kiv.game_window("voice", true)
local sr = kiv.screen_reader()
print(sr:speak_any("The built in voice is speaking."))
kiv.rest(3)
print("went on")
"""

# (name, keep the voice data, heard)
CASES = [
    ("the folder's voice data", True, True),
    ("no voice data in the folder", False, False),
]

cases = Cases()
top = tempfile.mkdtemp(prefix="kiv-win-voice-")
try:
    for name, keep, heard in CASES:
        folder = os.path.join(top, name.replace(" ", "_").replace("'", ""))
        shutil.copytree(game_dir(), folder)
        if not keep:
            shutil.rmtree(os.path.join(folder, "espeak-ng-data"))
        with WineSession() as s:
            script = os.path.join(s.work, "voice.lua")
            with open(script, "w") as f:
                f.write(SCRIPT)
            sink = SinkRecorder(s)
            rc, out, err = s.wine(os.path.join(folder, "kiv-run.exe"), [script], timeout=120)
            loud = sink.loud_seconds(0)
        cases.check((loud >= 0.3) == heard,
                    name + ": speech heard" if heard else name + ": nothing heard", "%.2f s of signal" % loud)
        cases.check(rc == 0 and "went on" in out, name + ": the script goes on and ends with 0", out + err[-500:])
finally:
    shutil.rmtree(top, ignore_errors=True)
sys.exit(cases.finish())
