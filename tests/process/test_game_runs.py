#!/usr/bin/env python3
"""Linear play and survival mode over test mini-games installed in a private
game folder (runs_cases.lua), both with no game installed, and both over
mini-games that break on the way out (frontend.BAD_GAMES)."""

import json
import os
import shutil
import sys

from enginerun import Cases, build_dir, kivtest
from frontend import (BAD_GAMES, bad_games_logged, cache_file, closed_port_url, data_folder, game_folder,
                      write_bad_games, write_minigame)

HERE = os.path.dirname(os.path.abspath(__file__))
# A game "left" returns what the kit's finish returns when the player left.
GAME = """local f = io.open("runs.txt", "a") f:write("%(name)s\\n") f:close()
for line in io.lines("results.txt") do
  if line == "%(name)s=true" then return true end
  if line == "%(name)s=left" then return false, 0, "left" end
end
return false"""

HOUSE = [{"name": "first room", "sound": "sounds/first.wav", "games": ["a", "b", "c", "d"]},
         {"name": "second room", "sound": "sounds/second.wav", "games": ["e", "f"]}]

# The bad games, then a room whose game plays and scores 7.
BAD_HOUSE = [{"name": "first room", "sound": "sounds/first.wav", "games": [g[0] for g in BAD_GAMES]},
             {"name": "second room", "sound": "sounds/second.wav", "games": ["calm"]}]
CALM = 'local f = io.open("runs.txt", "a") f:write("calm\\n") f:close()\nreturn false, 7'

cases = Cases()
status = 0
for mode, house, installed in (("installed", HOUSE, "abcde"), ("none", HOUSE, ""), ("bad", BAD_HOUSE, "")):
    folder = game_folder(build_dir())
    try:
        for name in installed:
            write_minigame(folder, name, GAME % {"name": name})
        if mode == "bad":
            write_bad_games(folder)
            write_minigame(folder, "calm", CALM)
        with kivtest.Session() as s:
            os.makedirs(data_folder(s))
            with open(cache_file(s), "w") as f:
                json.dump(house, f)
            rc, out, err = s.run([os.path.join(folder, "kiv-run"), os.path.join(HERE, "runs_cases.lua"),
                                  "--house-url=" + closed_port_url(), mode], cwd=folder, timeout=240)
            log = s.errors_log(folder) or ""
        sys.stdout.write(out)
        found = kivtest.SUMMARY.findall(out)
        cases.check(rc == 0 and found and found[-1][1] == "0", mode + ": every case passed", err[-2000:])
        cases.check("ERR:" not in log, mode + ": no script error", log[-2000:])
        if mode == "bad":
            # One linear run, then one survival run.
            bad_games_logged(cases, "linear play and survival mode", log, times=2)
            cases.check("fair_play played 2\n" in log, "a game's own globals stay from one play to the next",
                        log[-2000:])
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_in(folder, body):
    """Runs `body` (Lua, after the library has loaded) with kiv-run from folder;
    returns (status, output, errors.log)."""
    with kivtest.Session() as s:
        script = os.path.join(s.dir, "run.lua")
        with open(script, "w") as f:
            f.write('kiv.game_window("runs", false) require("requires") ' + body)
        rc, out, err = s.run([os.path.join(folder, "kiv-run"), script, "--house-url=" + closed_port_url()],
                             cwd=folder)
        return rc, out, s.errors_log(folder) or ""


# A mini-game that cannot be loaded, or has no entry function, ends the start
# expression with one ERR line.
BROKEN = [
    ("a game that is not installed", "absent", None),
    ("a game without its entry function", "quiet", "x = 1"),
    ("a game whose file does not compile", "garbled", "function ("),
]
for what, name, text in BROKEN:
    folder = game_folder(build_dir())
    try:
        if text is not None:
            with open(os.path.join(folder, "extras", name), "w") as f:
                f.write(text)
        rc, out, log = run_in(folder, 'run_game("%s") print("went on")' % name)
        errors = [l for l in log.splitlines() if l.startswith("ERR: ")]
        cases.check(len(errors) == 1 and name in errors[0], what + ": one ERR line naming the game", log)
        cases.check(rc == 1 and "went on" not in out, what + ": the script ends there, status 1", out)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

# A mini-game is loaded from extras by its exact path: a file of the same name
# in the game folder is never run, nor is an identifier starting with "." (the
# build folder holds extras/.keep) turned into some other module.
LOADS = [
    ("README", "the game folder's README is not run in its place", "extras README ran"),
    (".keep", "an identifier starting with a dot is refused", None),
]
for name, what, want in LOADS:
    folder = game_folder(build_dir())
    try:
        with open(os.path.join(folder, "extras", name), "w") as f:
            f.write('function run_game_%s() print("extras %s ran") end\n' % (name.lstrip("."), name.lstrip(".")))
        with open(os.path.join(folder, "README"), "w") as f:
            f.write('print("the game folder\'s README ran")\n')
        with open(os.path.join(folder, "keep.lua"), "w") as f:
            f.write('print("keep.lua ran")\n')
        rc, out, log = run_in(folder, 'print(pcall(run_game, "%s"))' % name)
        cases.check("README ran" not in out.replace("extras README ran", "")
                    and "keep.lua ran" not in out, what + ": nothing outside extras ran", out)
        if want:
            cases.check(want in out, what + ": the game in extras ran", out)
        else:
            cases.check("false" in out and "is refused" in out, what + ": run_game fails, naming it", out)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

sys.exit(cases.finish())
