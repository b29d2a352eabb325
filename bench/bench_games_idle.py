#!/usr/bin/env python3
"""bench_games_idle: the CPU the whole process takes while a mini-game runs
with nothing happening (the player standing still, the threats far away),
over 10 s, for each built-in mini-game. Goal: at most 1 % of one core.

Each row names the game, a seed whose start leaves the player alone for the
measured time, the text after which the game is playing and the keys that
get it there (the instructions skipped). Run inside a test session
(kivtest.py run); each game gets a private desktop of its own."""

import os
import sys
import time

sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "tests", "process"))
sys.argv[1:] = [os.path.dirname(os.path.dirname(os.path.abspath(__file__)))]
from enginerun import kivtest  # noqa: E402
from minigame import MiniGame  # noqa: E402

SECONDS = float(os.environ.get("KIV_BENCH_IDLE_SECONDS", "10"))
TICKS = os.sysconf("SC_CLK_TCK")

# (identifier, seed, text heard when the instructions start, keys that start the play)
GAMES = [
    # The porch stays calm, the light humming, until the player first walks or swings.
    ("moth_parade", 24, "Moth parade.", ["Return"]),
    # Seed 35: no hazard within hearing of the start, 55 seconds on the clock.
    ("lantern_sprint", 35, "Lantern sprint.", ["Return"]),
    # The ghoul sleeps in its lair for the first 20 s while the player stays in the first chamber.
    ("crypt_breakout", 2, "Crypt breakout.", ["Return"]),
]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def measure(identifier, seed, text, keys):
    with kivtest.Session() as s:
        g = MiniGame(s, identifier, seed)
        share = None
        if g.focus() and g.hear(text):
            g.keys(*keys)
            time.sleep(1.0)  # let the start of play settle
            if g.proc.poll() is None:
                before, start = cpu_seconds(g.proc.pid), time.monotonic()
                time.sleep(SECONDS)
                used, spent = cpu_seconds(g.proc.pid) - before, time.monotonic() - start
                share = 100.0 * used / spent
            g.keys("Escape")
            time.sleep(0.5)
            g.keys("Return")
        g.finish(timeout=10)
        return share


def main():
    worst = 0.0
    for identifier, seed, text, keys in GAMES:
        share = measure(identifier, seed, text, keys)
        if share is None:
            print("%-16s did not reach its play (missed %r)" % (identifier, text))
            continue
        worst = max(worst, share)
        print("%-16s idle CPU over %.0f s: %.2f %% of one core" % (identifier, SECONDS, share))
    if GAMES:
        print("worst: %.2f %% (goal <= 1 %%): %s" % (worst, "met" if worst <= 1.0 else "MISSED"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
