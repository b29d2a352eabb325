#!/usr/bin/env python3
"""The lines a failed sound load leaves in errors.log, naming the file and
why: at every try in kiv-run and in the game started with --debug; once per
file in the game without it, so that a player's log names every silent sound,
at most for a bounded number of files. The 3D sounds log as the 2D ones, and
their own messages on standard output are lines of their own."""

import collections
import json
import os
import shutil
import sys

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import HouseServer, Player, closed_port_url, game_folder, options_prompt

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

LOADS = """
kiv.game_window("debug lines", false)
os.execute("mkdir -p folder.ogg")
print(kiv.sound():load("missing.ogg", ""), kiv.sound_pool(1):play_stationary("pool_missing.ogg", false),
  kiv.sound():load("folder.ogg", ""))
"""

with kivtest.Session(display=True, audio=True, speech=False) as s:
    script = write_script(s, "loads.lua", LOADS)
    rc, out, err = s.run([kiv_run, script])
    cases.eq(out.split(), ["false", "-1", "false"], "kiv-run: the loads fail")
    cases.eq(s.errors_log(), "".join([
        "Could not load sound file missing.ogg: missing.\n",
        "Could not load sound file pool_missing.ogg: missing.\n",
        "Could not load sound file folder.ogg: not a regular file.\n",
    ]), "kiv-run: one line for each, naming the file and why")

# The game in a folder without its sounds: the logo and the menu sounds are
# missing.
LOGO_LINE = "Could not load sound file sounds/vkt_logo.opus: missing.\n"
folder = game_folder(build_dir(), ("game",))
try:
    with kivtest.Session() as s:
        for debug in (True, False):
            name = "the game with --debug" if debug else "the game without --debug"
            argv = [os.path.join(folder, "game"), "--house-url=" + closed_port_url()] + (["--debug"] if debug else [])
            p = Player(s, argv, folder, "Creepstead")
            ok = p.focus() and p.skip_logo()
            if ok:
                p.keys("End")
            if ok and p.hear("exit"):
                p.keys("Return")
            rc, out, err, log = p.finish()
            cases.check(ok and rc == 0, name + ": the main menu came and the game ended normally", p.report())
            # Without --debug once, however often the menu plays its sound.
            lines = log.splitlines(True)
            cases.check(LOGO_LINE in lines, name + ": the missing logo is logged", log)
            move = lines.count("Could not load sound file sounds/menu_move.opus: missing.\n")
            cases.check(move >= 1 if debug else move == 1, name + ": and the menu's sounds", log)
finally:
    shutil.rmtree(folder, ignore_errors=True)

# Every kind of sound loads every kind of bad file LOADS times, then a script
# tries more bad names than the game remembers.
LOADS = 3
MANY = 1100
REMEMBERED = 1000  # max_remembered_load_failures
# kind, a 2D sound (whose sample cache remembers a failed file until it changes)
KINDS = [("sound", True), ("pool", True), ("sound3d", False), ("pool3d", False)]
# file, its name's ending, why, changed before every load
FILES = [
    ("missing", ".wav", "missing", False),
    ("folder", ".wav", "not a regular file", False),
    ("midi", ".mid", "no decoder reads it", False),  # a file FFmpeg has no decoder for
    ("rewritten", ".wav", "no decoder reads it", True),  # text, of another length each time
]
TRIES = r"""
local kinds = {
  sound = function(name) return kiv.sound():load(name, "") end,
  pool = function(name) return kiv.sound_pool(4):play_stationary(name, false) end,
  sound3d = function(name) return kiv.sound3d():load(name) end,
  pool3d = function(name) return kiv.sound_pool3d(4):play_sound(name, 0, 0, 0) end,
}
local function write(name, text) local f = assert(io.open(name, "wb")) f:write(text) f:close() end
local make = {
  missing = function() end,
  folder = function(name) os.execute("mkdir -p " .. name) end,
  midi = function(name, i) if i == 1 then write(name, "MThd\0\0\0\6\0\0\0\1\0\96MTrk\0\0\0\4\0\255\47\0") end end,
  rewritten = function(name, i) write(name, string.rep("not a sound ", i)) end,
}
for _, kind in ipairs({%(kinds)s}) do
  for _, file in ipairs({%(files)s}) do
    local name = kind .. "_" .. file[1] .. file[2]
    for i = 1, %(loads)d do
      make[file[1]](name, i)
      io.write(("@%%s %%s %%d=%%s\n"):format(kind, file[1], i, tostring(kinds[kind](name))))
    end
  end
end
local s = kiv.sound()
for i = 1, %(many)d do s:load(("many_%%04d.wav"):format(i), "") end
io.write("@done\n")
io.stdout:flush()
""" % {"kinds": ", ".join('"%s"' % k for k, _ in KINDS),
       "files": ", ".join('{"%s", "%s"}' % (f, ext) for f, ext, _, _ in FILES),
       "loads": LOADS, "many": MANY}
CUT_OFF = "Further sound files that do not load are not logged.\n"


def check_tries(name, out, log, debug):
    """The lines in errors.log and on standard output after TRIES."""
    lines = collections.Counter(log.splitlines(True))
    failed = {"sound": "false", "pool": "-1", "sound3d": "false", "pool3d": "-1"}
    results = []
    for kind, two_d in KINDS:
        for file, ext, why, changed in FILES:
            line = "Could not load sound file %s_%s%s: %s.\n" % (kind, file, ext, why)
            want = (LOADS if changed or not two_d else 1) if debug else 1
            cases.eq(lines[line], want, "%s: %s, a %s file loaded %d times: %d line(s)" % (name, kind, file, LOADS, want))
            results += ["@%s %s %d=%s" % (kind, file, i, failed[kind]) for i in range(1, LOADS + 1)]
    many = sum(n for l, n in lines.items() if l.startswith("Could not load sound file many_"))
    if debug:
        cases.eq((many, lines[CUT_OFF]), (MANY, 0), name + ": each of many bad names is logged")
    else:
        cases.eq(sum(n for l, n in lines.items() if l.startswith("Could not load sound file ")), REMEMBERED,
                 name + ": no more files are logged than are remembered")
        said = [l for l in log.splitlines(True) if l.startswith("Could not load sound file ") or l == CUT_OFF]
        cases.check(lines[CUT_OFF] == 1 and said[-1] == CUT_OFF, name + ": then one line says so", log[-300:])
    # Each 3D failure's own message is a line; nothing glues onto a result.
    said = out.splitlines()
    cases.eq([l for l in said if l.startswith("@")], results + ["@done"], name + ": every result on a line of its own")
    cases.eq(sorted(set(l for l in said if not l.startswith("@"))), ["Error!"], name + ": the 3D sounds' own lines")


with kivtest.Session(display=True, audio=True, speech=False) as s:
    script = write_script(s, "tries.lua", 'kiv.game_window("debug lines", false)\nlocal keep = kiv.sound()\n' + TRIES)
    rc, out, err = s.run([kiv_run, script])
    check_tries("kiv-run", out, s.errors_log() or "", True)

# The game runs TRIES as a mini-game, chosen with the player's keys.
folder = game_folder(build_dir(), ("game",))
try:
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    with open(os.path.join(folder, "extras", "tries"), "w") as f:
        f.write("function run_game_tries()\n%s\nreturn false\nend\n" % TRIES)
    with kivtest.Session() as s, HouseServer() as server:
        server.body = json.dumps([{"name": "hall", "sound": "sounds/walk_on_porch.opus", "games": ["tries"]}]).encode()
        for debug in (True, False):
            name = "the game with --debug" if debug else "the game without --debug"
            for f in os.listdir(folder):  # the files and the log of the run before
                if f not in ("game", "extras", "sounds"):
                    path = os.path.join(folder, f)
                    shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
            argv = [os.path.join(folder, "game"), "--house-url=" + server.url] + (["--debug"] if debug else [])
            p = Player(s, argv, folder, "Creepstead")
            ok = p.focus() and p.skip_logo() and p.hear("Single game play")
            if ok:
                p.keys("Return")
            for heard in ("hall", "tries", "Play"):
                ok = ok and p.hear(heard)
                if ok:
                    p.keys("Return")
            ok = ok and p.hear(options_prompt("tries"), timeout=120)
            p.proc.terminate()
            rc, out, err, log = p.finish()
            cases.check(ok and rc == 0, name + ": the game ran the tries and ended normally", p.report())
            check_tries(name, out, log, debug)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
