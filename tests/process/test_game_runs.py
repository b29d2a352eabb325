#!/usr/bin/env python3
"""Linear play and survival mode over test mini-games installed in a private
game folder (runs_cases.lua), and both with no game installed."""

import json
import os
import shutil
import sys

from enginerun import Cases, build_dir, kivtest
from frontend import cache_file, closed_port_url, data_folder, game_folder, write_minigame

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = """local f = io.open("runs.txt", "a") f:write("%s\\n") f:close()
for line in io.lines("results.txt") do
  if line == "%s=true" then return true end
end
return false"""

HOUSE = [{"name": "first room", "sound": "sounds/first.wav", "games": ["a", "b", "c", "d"]},
         {"name": "second room", "sound": "sounds/second.wav", "games": ["e", "f"]}]

cases = Cases()
status = 0
for mode, installed in (("installed", "abcde"), ("none", "")):
    folder = game_folder(build_dir())
    try:
        for name in installed:
            write_minigame(folder, name, GAME % (name, name))
        with kivtest.Session() as s:
            os.makedirs(data_folder(s))
            with open(cache_file(s), "w") as f:
                json.dump(HOUSE, f)
            rc, out, err = s.run([os.path.join(folder, "kiv-run"), os.path.join(HERE, "runs_cases.lua"),
                                  "--house-url=" + closed_port_url(), mode], cwd=folder, timeout=240)
            log = s.errors_log(folder) or ""
        sys.stdout.write(out)
        found = kivtest.SUMMARY.findall(out)
        cases.check(mode + ": every case passed", rc == 0 and found and found[-1][1] == "0", err[-2000:])
        cases.check(mode + ": no script error", "ERR:" not in log, log)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
