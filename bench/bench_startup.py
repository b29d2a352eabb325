#!/usr/bin/env python3
"""bench_startup: from the start of build/game until the main menu's prompt
reaches the speech back-end, with the logo skipped at once and the house
server on loopback, against bare_window, which installs the same Allegro parts
and opens the same window. Run inside a test session (kivtest.py run).
Goal: the game at most 100 ms over that floor (median). Then where the extra
time goes, measured by a probe script in kiv-run."""

import json
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "tests", "process"))
from frontend import HouseServer  # noqa: E402

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = int(os.environ.get("KIV_BENCH_RUNS", "5"))
SPEECH_LOG = os.environ["KIV_SPEECH_LOG"]
PROMPT = "speak\tSelect an option from the menu by pressing enter.\n"
HOUSE = [{"name": "hall", "sound": "sounds/hall.opus", "games": ["echo"]}]


def ms(seconds):
    return seconds * 1000.0


def bare_run():
    # Under the same load as the game's run: the key presser tapping Space.
    done = threading.Event()
    presser = threading.Thread(target=press_space_until, args=(done,))
    start = time.monotonic()
    p = subprocess.Popen([os.path.join(BUILD, "bench", "bare_window")], stdout=subprocess.PIPE)
    presser.start()
    line = p.stdout.readline()
    ready = time.monotonic()
    done.set()
    presser.join()
    p.wait()
    return ms(ready - start) if line.strip() == b"ready" else None


def spoken(text):
    with open(SPEECH_LOG) as f:
        return text in f.read()


def press_space_until(done):
    """Taps Space, held briefly, until done is set. There is no window manager:
    the keys go to the window under the pointer, which the game's window covers
    (the screen's middle) as soon as it is mapped. Looking the window up with
    xdotool first would add its own ~100 ms."""
    while not done.is_set():
        subprocess.run(["xdotool", "keydown", "space", "sleep", "0.02", "keyup", "space"], capture_output=True)


def game_run(url):
    open(SPEECH_LOG, "w").close()
    done = threading.Event()
    presser = threading.Thread(target=press_space_until, args=(done,))
    start = time.monotonic()
    p = subprocess.Popen([os.path.join(BUILD, "game"), "--house-url=" + url], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    presser.start()
    deadline = start + 60
    prompt_at = None
    while time.monotonic() < deadline and p.poll() is None:
        if spoken(PROMPT):
            prompt_at = time.monotonic()
            break
        time.sleep(0.001)
    done.set()
    presser.join()
    p.terminate()
    p.wait()
    return ms(prompt_at - start) if prompt_at else None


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
respath = kiv.get_resources_path()
lfs = require("lfs") json = require("dkjson") http = require("socket.http") mark("libraries")
http.request(url) mark("house request alone")
require("globals") mark("globals with its house request")
require("game_menu") mark("game_menu")
sr = kiv.screen_reader() kb = kiv.keyboard() logo_timer = kiv.timer(1) mark("reader, keyboard, timer")
local log = os.getenv("KIV_SPEECH_LOG")
io.open(log, "w"):close()
sr:speak_any("probe speech")
while not io.open(log):read("*a"):find("probe speech", 1, true) do kiv.rest(0.0005) end
mark("first speech to the back-end")
print(require("dkjson").encode(t))
"""


def probe(url):
    script = os.path.join(os.environ.get("KIV_TEST_DIR", "/tmp"), "startup_probe.lua")
    with open(script, "w") as f:
        f.write(PROBE)
    start = time.monotonic()
    out = subprocess.run([os.path.join(BUILD, "kiv-run"), script, "--house-url=" + url],
                         capture_output=True, text=True, timeout=60).stdout
    lines = out.strip().splitlines()
    parts = {"engine start to the first script line": ms(float(lines[0]) - start)}
    parts.update(json.loads(lines[-1]))
    return parts


def main():
    with HouseServer() as server:
        server.body = json.dumps(HOUSE).encode()
        bare, game = [], []
        for _ in range(RUNS):
            b = bare_run()
            g = game_run(server.url)
            if b is None or g is None:
                print("bench_startup: a run failed (bare %r, game %r)" % (b, g))
                return 1
            bare.append(b)
            game.append(g)
        parts = [probe(server.url) for _ in range(RUNS)]

    def med(v):
        return statistics.median(v)

    print("%-44s median %7.1f ms  (min %.1f, max %.1f; %d runs)" % ("bare Allegro window", med(bare), min(bare),
                                                                   max(bare), RUNS))
    print("%-44s median %7.1f ms  (min %.1f, max %.1f)" % ("game: start to the main menu's prompt", med(game),
                                                         min(game), max(game)))
    print("%-44s median %7.1f ms   goal <= 100 ms" % ("game over the floor", med(game) - med(bare)))
    print("where the time goes (kiv-run probe, median of %d):" % RUNS)
    steps = ["engine start to the first script line", "window", "libraries", "globals with its house request",
             "game_menu", "reader, keyboard, timer", "first speech to the back-end"]
    for name in steps[:3] + ["house request alone"] + steps[3:]:
        print("  %-42s %7.1f ms" % (name, med([p[name] for p in parts])))
    accounted = sum(med([p[name] for p in parts]) for name in steps)
    print("  %-42s %7.1f ms" % ("the rest: the logo skip (a Space tap every ~25 ms), the menu", med(game) - accounted))
    return 0


if __name__ == "__main__":
    sys.exit(main())
