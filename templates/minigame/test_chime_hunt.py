#!/usr/bin/env python3
"""chime_hunt played with real keys through kiv-run, as a player would.

- A player who listens wins: it decides from what it hears alone, the levels
  left and right of the recording while the game plays. Louder on the right
  means the chime is to the right: step right; as loud on both sides means it
  rings straight ahead: Space.
- A player who does not listen loses: Space again and again, never moving.
- Escape asks, and Enter leaves.

Run it from the repository with the build folder as its argument, once the
module and its sounds are in that folder (docs/authoring.md section 5):
    cp templates/minigame/chime_hunt build/extras/chime_hunt
    python3 tools/sounds/make_sounds.py templates/minigame/chime_hunt.json build/sounds/chime_hunt
    PYTHONPATH=tests/process python3 templates/minigame/test_chime_hunt.py build
(in tests/process/ as test_chime_hunt.py it joins the suite and needs no PYTHONPATH).
"""

import math
import sys
import time

from enginerun import Cases, kivtest
from minigame import MiniGame

GAME = "chime_hunt"
START = "Press Enter to start."
QUESTION = "Leave the game? Enter to leave, Escape to go on"
SEEDS = [7, 11]

cases = Cases()


def said(g, text):
    return text in g.texts()


def listen_and_play(g, limit=150):
    """Steps toward the louder side until both sides are as loud, then Space.
    Stops at the end message or after `limit` keys."""
    for _ in range(limit):
        if said(g, "You won!") or any(t.startswith("You lost") for t in g.texts()):
            return
        # Past the footstep or the chime-found tune: only the chime is left.
        time.sleep(0.6)
        left, right = g.recorder.recent_levels(0.4)  # RMS of each channel over the last 0.4 s
        if max(left, right) < 1e-4:
            continue
        balance = 20 * math.log10(max(right, 1e-9) / max(left, 1e-9))
        if balance > 1.0:
            g.keys("Right")
        elif balance < -1.0:
            g.keys("Left")
        else:
            g.keys("space")
            time.sleep(0.8)


with kivtest.Session() as s:
    for seed in SEEDS:
        g = MiniGame(s, GAME, seed=seed)
        if g.focus() and g.hear(START):
            g.keys("Return")
            listen_and_play(g)
        cases.check(g.hear("You won!"), "seed %d: a player who listens hears \"You won!\"" % seed, g.report())
        g.keys("Return")
        result, out, err, log = g.finish()
        cases.eq(result, "false", "seed %d: a win returns false" % seed)
        cases.check("ERR:" not in log, "seed %d: no script error" % seed, log + err[-1000:])

    g = MiniGame(s, GAME, seed=SEEDS[0])
    if g.focus() and g.hear(START):
        g.keys("Return")
        for _ in range(3):
            g.keys("space")
            time.sleep(0.7)
    cases.check(g.hear("You lost: no lives left."), "a player who does not listen loses", g.report())
    g.keys("Return")
    result, out, err, log = g.finish()
    cases.eq(result, "true", "a loss returns true")

    g = MiniGame(s, GAME, seed=SEEDS[0])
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
