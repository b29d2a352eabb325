#!/usr/bin/env python3
"""beacon_walk played with real keys through kiv-run, as a player would.

- A player who listens wins: it decides from what it hears alone, the levels
  left and right of the recording while the game plays. Louder on the right
  means the beacon is to the right: turn right (and left for the left) until
  it is as loud on both sides, then walk. A beacon as loud on both sides at
  the start of a round is straight ahead or straight behind: a step tells,
  louder after it is ahead (walk on), no louder is behind (turn around).
  This holds with HRTF and without: OpenAL Soft's panning puts a source on
  the right louder on the right, and so does HRTF, which makes a beacon
  behind no quieter than one ahead, though.
- A player who does not listen loses: Up again and again, never turning.
- Escape asks, and Enter leaves.

Run it from the repository with the build folder as its argument, once the
module and its sounds are in that folder (docs/authoring.md section 5):
    cp templates/minigame3d/beacon_walk build/extras/beacon_walk
    python3 tools/sounds/make_sounds.py templates/minigame3d/beacon_walk.json build/sounds/beacon_walk
    PYTHONPATH=tests/process python3 templates/minigame3d/test_beacon_walk.py build
(in tests/process/ as test_beacon_walk.py it joins the suite and needs no PYTHONPATH).
"""

import math
import os
import sys
import time

from enginerun import Cases, kivtest
from minigame import MiniGame

GAME = "beacon_walk"
START = "Press Enter to start."
QUESTION = "Leave the game? Enter to leave, Escape to go on"
SEED = 3
# (seed, how the 3D sounds are rendered, whether OpenAL Soft finds no HRTF
# data set): the game asks for HRTF, and where there is none it is panned.
LISTENERS = [
    (SEED, "HRTF as OpenAL Soft chooses", False),
    (8, "no HRTF data set, panned", True),
]
# As loud on both sides within this (dB): a beacon an eighth of a turn aside
# is 6 dB or more louder on its side, with HRTF or without.
BALANCED = 2.0
# A step toward a beacon two or more steps away makes it 2.5 dB louder at least.
NEARER = 1.0
# Seconds after a key before listening: past a footstep, a bump or the
# found chime, only the beacon is left.
AFTER_TURN = 0.5
AFTER_STEP = 0.9
WINDOW = 0.4  # seconds heard for each decision: two periods of the beacon's tremolo

cases = Cases()


def said(g, text):
    return text in g.texts()


def ended(g):
    return said(g, "You won!") or any(t.startswith("You lost") for t in g.texts())


def hear(g, wait):
    """(balance in dB, right over left; loudness in dB) of the last WINDOW
    seconds, `wait` seconds from now; None while nothing is heard."""
    time.sleep(wait)
    left, right = g.recorder.recent_levels(WINDOW)  # RMS of each channel
    if max(left, right) < 1e-4:
        return None
    balance = 20 * math.log10(max(right, 1e-9) / max(left, 1e-9))
    return balance, 10 * math.log10(left * left + right * right)


def reached(g):
    return sum(1 for t in g.texts() if t.startswith("Beacon reached!"))


def listen_and_play(g, limit=120):
    """Turns toward the louder side until both sides are as loud, then walks
    on. A beacon as loud on both sides from the start of a round is ahead or
    behind: a step tells, walk on if it is louder after it, else turn around.
    Stops at the end message or after `limit` keys; returns the keys sent."""
    sent = []
    ahead = False  # the beacon in the middle is known to be ahead
    rounds = 0
    wait = AFTER_TURN
    for _ in range(limit):
        heard = hear(g, wait)
        if ended(g):
            break
        if reached(g) != rounds:
            rounds, ahead = reached(g), False
        if heard is None:
            continue
        balance, loudness = heard
        if abs(balance) > BALANCED:
            key = "Right" if balance > 0 else "Left"
            g.keys(key)
            # Turned toward the louder side, it comes to the middle ahead.
            ahead, wait = True, AFTER_TURN
        elif ahead:
            key = "Up"
            g.keys(key)
            wait = AFTER_STEP
        else:
            g.keys("Up")
            after = hear(g, AFTER_STEP)
            if reached(g) != rounds or ended(g):
                key = "Up"
            elif after is not None and after[1] >= loudness + NEARER:
                key = "Up (louder)"
            else:
                key = "Up (no louder), around"
                g.keys("Right", "Right", "Right", "Right")
            ahead, wait = True, AFTER_TURN
        sent.append(key)
    return sent


with kivtest.Session() as s:
    for seed, rendering, no_sets in LISTENERS:
        env = None
        if no_sets:
            # OpenAL Soft looks for data sets in this empty folder alone.
            empty = os.path.join(s.dir, "no-hrtf-sets")
            os.makedirs(empty, exist_ok=True)
            env = {"ALSOFT_CONF": os.path.join(s.dir, "alsoft-no-hrtf.conf")}
            with open(env["ALSOFT_CONF"], "w") as f:
                f.write("[general]\nhrtf-paths = %s\n" % empty)
        g = MiniGame(s, GAME, seed=seed, extra_env=env)
        what = "seed %d, %s" % (seed, rendering)
        if g.focus() and g.hear(START):
            g.keys("Return")
            print("%s: the listening player's keys: %s" % (what, " ".join(listen_and_play(g))))
        cases.check(g.hear("You won!"), "%s: a player who listens hears \"You won!\"" % what, g.report())
        g.keys("Return")
        result, out, err, log = g.finish()
        cases.eq(result, "false", "%s: a win returns false" % what)
        cases.check("ERR:" not in log, "%s: no script error" % what, log + err[-1000:])
        if no_sets:
            cases.check("Error enabling hrtf!" in out, "%s: the game asked for HRTF and was refused" % what, out)

    g = MiniGame(s, GAME, seed=SEED)
    if g.focus() and g.hear(START):
        g.keys("Return")
        for _ in range(6):
            g.keys("Up")
            time.sleep(0.5)
    cases.check(g.hear("You lost: the beacon fell silent.", timeout=40), "a player who does not listen loses",
                g.report())
    # The end message's next line.
    g.keys("Down")
    cases.check(g.hear("Score: 0."), "a player who does not listen scores nothing", g.report())
    g.keys("Return")
    result, out, err, log = g.finish()
    cases.eq(result, "true", "a loss returns true")

    g = MiniGame(s, GAME, seed=SEED)
    if g.focus() and g.hear(START):
        g.keys("Return")
        g.keys("Escape")
    if g.hear(QUESTION):
        g.keys("Return")
    cases.check(g.hear("You left the game."), "Escape and Enter leave", g.report())
    g.keys("Return")
    result, out, err, log = g.finish()
    cases.eq(result, "false", "leaving returns false")

sys.exit(cases.finish())
