#!/usr/bin/env python3
"""bench_startup: from the start of build/game until the main menu's prompt
reaches the speech back-end, with the logo skipped at once (Space tapped from
the start) and the house server on loopback, against bare_window, which
installs the same Allegro parts and opens the same window and times that
itself. The game runs from a folder of its own that holds its sounds, as the
staged game does. Run inside a test session (kivtest.py run).
Goal: the game at most 100 ms over that floor (median). Then where the time
goes, measured by a probe script in kiv-run that takes the start module's
steps one by one."""

import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "tests", "process"))
sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "bench"))
from frontend import HouseServer  # noqa: E402
from game_start import SpaceTapper, game_folder, game_run, ms  # noqa: E402

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = int(os.environ.get("KIV_BENCH_RUNS", "5"))
SPEECH_LOG = os.environ["KIV_SPEECH_LOG"]
HOUSE = [{"name": "hall", "sound": "sounds/hall.opus", "games": ["echo"]}]


def bare_run(tapper):
    # Under the same load as the game's run: Space tapped from the start.
    tapper.on.set()
    start = time.monotonic()
    p = subprocess.Popen([os.path.join(BUILD, "bench", "bare_window"), "%.6f" % start], stdout=subprocess.PIPE)
    line = p.stdout.readline().split()
    p.wait()
    tapper.on.clear()
    return float(line[1]) if len(line) == 2 and line[0] == b"ready" else None


# The start module's steps up to the prompt, in its order, each timed, with
# Space tapped as in the game's runs; then, apart, what the start no longer
# waits for when the logo is skipped at once.
PROBE = r"""
local ffi = require("ffi")
ffi.cdef("struct kiv_timespec { long s, ns; }; int clock_gettime(int, struct kiv_timespec*);")
local ts = ffi.new("struct kiv_timespec")
local function now() ffi.C.clock_gettime(1, ts) return tonumber(ts.s) + tonumber(ts.ns) * 1e-9 end
local url = kiv.arg[#kiv.arg]:match("^%-%-house%-url=(.*)$")
local t, last = {}, now()
print(string.format("%.6f", last))
local function mark(name) local n = now() t[name] = (n - last) * 1000 last = n end
kiv.game_window("probe", true) mark("window")
kb = kiv.keyboard() kb.sticky = true mark("keyboard")
respath = kiv.get_resources_path()
lfs = require("lfs") json = require("dkjson") http = require("socket.http") mark("libraries")
require("globals") mark("globals: house, menu sounds")
require("game_menu") mark("game_menu")
sr = kiv.screen_reader() logo_timer = kiv.timer(1) mark("reader, timer")
local keys = kiv.keys
local skipped = kb:key_pressed(keys.KEY_ENTER) or kb:key_pressed(keys.KEY_ESCAPE) or kb:key_pressed(keys.KEY_SPACE)
mark("skip keys read (the queue drained)")
local m = drawn_menu({ "Single game play", "Linear play all games", "Survival mode", "Read instructions",
  "Credits", "exit" }) mark("main menu with its font")
local log = os.getenv("KIV_SPEECH_LOG")
io.open(log, "w"):close()
sr:speak_any("probe speech")
while not io.open(log):read("*a"):find("probe speech", 1, true) do kiv.rest(0.0005) end
mark("first speech to the back-end")
http.request(url) mark("apart: a house request alone")
local logo = kiv.sound() logo:load("sounds/vkt_logo.opus") logo:play() mark("apart: logo load and play")
logo:stop()
local music = kiv.sound() music:load("sounds/menu_music.opus", "music") mark("apart: music load")
t.skipped = skipped
print(require("dkjson").encode(t))
"""
STEPS = ["engine start to the first script line", "window", "keyboard", "libraries", "globals: house, menu sounds",
         "game_menu", "reader, timer", "skip keys read (the queue drained)", "main menu with its font",
         "first speech to the back-end"]
APART = ["apart: a house request alone", "apart: logo load and play", "apart: music load"]


def probe(tapper, url, folder):
    script = os.path.join(os.environ.get("KIV_TEST_DIR", "/tmp"), "startup_probe.lua")
    with open(script, "w") as f:
        f.write(PROBE)
    open(SPEECH_LOG, "w").close()
    tapper.on.set()
    start = time.monotonic()
    out = subprocess.run([os.path.join(BUILD, "kiv-run"), script, "--house-url=" + url], cwd=folder,
                         capture_output=True, text=True, timeout=60).stdout
    tapper.on.clear()
    lines = out.strip().splitlines()
    parts = {"engine start to the first script line": ms(float(lines[0]) - start)}
    parts.update(json.loads(lines[-1]))
    return parts


def main():
    folder = game_folder(BUILD)
    tapper = SpaceTapper()
    try:
        with HouseServer() as server:
            server.body = json.dumps(HOUSE).encode()
            bare, game = [], []
            for _ in range(RUNS):
                b = bare_run(tapper)
                g, _ = game_run(BUILD, tapper, server.url, folder)
                if b is None or g is None:
                    print("bench_startup: a run failed (bare %r, game %r)" % (b, g))
                    return 1
                bare.append(b)
                game.append(g)
            parts = [probe(tapper, server.url, folder) for _ in range(RUNS)]
    finally:
        tapper.close()

    def med(v):
        return statistics.median(v)

    print("%-44s median %7.1f ms  (min %.1f, max %.1f; %d runs)" % ("bare Allegro window, by its own clock",
                                                                   med(bare), min(bare), max(bare), RUNS))
    print("%-44s median %7.1f ms  (min %.1f, max %.1f)" % ("game: start to the main menu's prompt", med(game),
                                                         min(game), max(game)))
    print("%-44s median %7.1f ms   goal <= 100 ms" % ("game over the floor", med(game) - med(bare)))
    print("where the time goes (kiv-run probe of the start module's steps, Space tapped, median of %d):" % RUNS)
    for name in STEPS:
        print("  %-44s %7.1f ms" % (name, med([p[name] for p in parts])))
    print("  (a skip key was read in %d of %d probes)" % (sum(1 for p in parts if p["skipped"]), RUNS))
    print("what the start leaves out when the logo is skipped at once, or does after the prompt:")
    for name in APART:
        print("  %-44s %7.1f ms" % (name[len("apart: "):], med([p[name] for p in parts])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
