#!/usr/bin/env python3
"""bench_exit: how soon the game ends when the player or the desktop asks,
from the main menu: Escape (the player leaving), and SIGTERM (a desktop's
log-out). Each run starts build/game with the logo skipped, waits for the main
menu's prompt, asks, and times until the process is gone. Run inside a test
session (kivtest.py run).
Goals: Escape at most 500 ms, SIGTERM at most 1000 ms (medians).

The game's voices are closed by playing out what they queued. The session's
null sink, idle, holds 2 s of latency until its first stream has run a while,
which a desktop's sink (suspended when idle, or rewound) never does; so a
silent low-latency stream keeps it as a desktop's while the runs go."""

import json
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "tests", "process"))
sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "bench"))
from frontend import HouseServer  # noqa: E402
from game_start import PROMPT, SpaceTapper, game_folder, ms, spoken  # noqa: E402

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = int(os.environ.get("KIV_BENCH_RUNS", "5"))
HOUSE = [{"name": "hall", "sound": "sounds/hall.opus", "games": ["echo"]}]


def escape():
    subprocess.run(["xdotool", "key", "Escape"], check=False)


def exit_run(tapper, url, folder, ask):
    """ms from asking to the process's end, or None when the menu never came."""
    open(os.environ["KIV_SPEECH_LOG"], "w").close()
    tapper.on.set()
    p = subprocess.Popen([os.path.join(BUILD, "game"), "--house-url=" + url], cwd=folder,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and p.poll() is None and not spoken(PROMPT):
        time.sleep(0.005)
    tapper.on.clear()
    if p.poll() is not None or not spoken(PROMPT):
        p.kill()
        p.wait()
        return None
    time.sleep(0.3)  # the taps' last keys are read
    asked = time.monotonic()
    ask(p)
    try:
        p.wait(30)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        return None
    return ms(time.monotonic() - asked)


def warm_sink():
    """A silent stream at the sink, 12 ms of latency, until killed."""
    return subprocess.Popen(["pacat", "--latency-msec=12", "--format=s16le", "--rate=44100", "--channels=2"],
                            stdin=open("/dev/zero", "rb"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    folder = game_folder(BUILD)
    tapper = SpaceTapper()
    ways = [("Escape at the main menu", lambda p: escape(), 500),
            ("SIGTERM at the main menu", lambda p: p.send_signal(signal.SIGTERM), 1000)]
    warm = warm_sink()
    time.sleep(2.5)  # the sink's first, long block plays out
    try:
        with HouseServer() as server:
            server.body = json.dumps(HOUSE).encode()
            for name, ask, goal in ways:
                times = [exit_run(tapper, server.url, folder, ask) for _ in range(RUNS)]
                if None in times:
                    print("bench_exit: a run of %r failed: %r" % (name, times))
                    return 1
                print("%-28s to the end: median %7.1f ms  (min %.1f, max %.1f; %d runs)   goal <= %d ms" %
                      (name, statistics.median(times), min(times), max(times), RUNS, goal))
    finally:
        tapper.close()
        warm.kill()
        warm.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
