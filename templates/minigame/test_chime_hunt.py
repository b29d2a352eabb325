#!/usr/bin/env python3
"""chime_hunt played with real keys through kiv-run, as a player would.

- A player who listens wins: it decides from what it hears alone, the levels
  left and right of the recording while the game plays. Louder on the right
  means the chime is to the right: step right; as loud on both sides means it
  rings straight ahead: Space.
- A player who does not listen loses: Space again and again, never moving.
- Escape asks, and Enter leaves.
- From the main menu, as the player finds it in the house: Player.open_game
  goes through the menus to the game, in a room that is not the house's
  first, past its long walk-in sound (cut short, then waited out).

Run it from the repository with the build folder as its argument, once the
module and its sounds are in that folder (docs/authoring.md section 5):
    cp templates/minigame/chime_hunt build/extras/chime_hunt
    python3 tools/sounds/make_sounds.py templates/minigame/chime_hunt.json build/sounds/chime_hunt
    PYTHONPATH=tests/process python3 templates/minigame/test_chime_hunt.py build
(in tests/process/ as test_chime_hunt.py it joins the suite and needs no PYTHONPATH).
"""

import json
import math
import os
import shutil
import sys
import time

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import (MAIN_PROMPT, ROOM_PROMPT, HouseServer, Player, game_folder, games_prompt, options_prompt,
                      sound_file, write_minigame)
from minigame import MiniGame

GAME = "chime_hunt"
START = "Press Enter to start."
QUESTION = "Leave the game? Enter to leave, Escape to go on"
SEEDS = [7, 11]
# The house to try it in: its room third, after one whose name starts the
# same, and with a walk-in long enough that keys sent after a fixed pause
# land in it (Enter there only cuts it short).
WALK_IN = "sounds/long_walk_in.wav"
HOUSE = [{"name": "hallway", "sound": "sounds/walk_on_porch.opus", "games": ["moth_parade"]},
         {"name": "porch", "sound": "sounds/walk_on_porch.opus", "games": ["moth_parade"]},
         {"name": "hall", "sound": WALK_IN, "games": [GAME, "clock_tick"]}]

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


def menus_folder():
    """A game folder for the whole front end through kiv-run: the staged
    sounds, the long walk-in, this game and a second one in the room."""
    folder = game_folder(build_dir())
    os.makedirs(os.path.join(folder, "sounds"))
    for name in os.listdir(os.path.join(build_dir(), "sounds")):
        os.symlink(os.path.join(build_dir(), "sounds", name), os.path.join(folder, "sounds", name))
    sound_file(os.path.join(folder, WALK_IN), seconds=30)
    shutil.copy(os.path.join(build_dir(), "extras", GAME), os.path.join(folder, "extras", GAME))
    write_minigame(folder, "clock_tick", "return false")
    return folder


folder = menus_folder()
try:
    with kivtest.Session() as s, HouseServer() as server:
        server.body = json.dumps(HOUSE).encode()
        menus = write_script(s, "menus.lua", 'require("creepstead")\n')
        p = Player(s, [os.path.join(folder, "kiv-run"), menus, "--house-url=" + server.url], folder, "Creepstead")
        opened = p.focus() and p.skip_logo() and p.open_game("hall", "chime hunt", first_text="Chime hunt.")
        cases.check(opened, "from the main menu, open_game reaches the game of the third room, its walk-in cut short",
                    p.report())
        if p.hear(START):
            p.keys("Escape")
        if p.hear(QUESTION):
            p.keys("Return")
        p.hear("You left the game.")
        # Back up to the main menu, one menu at a time.
        p.hold_until("Return", options_prompt("chime hunt"), first_wait=0.5, every=3.0)
        for prompt in (games_prompt("hall"), ROOM_PROMPT, MAIN_PROMPT):
            p.keys("Escape")
            p.hear(prompt)
        cases.check(p.missed is None, "the game left, Escape goes back to the main menu", p.report())
        opened = p.open_game("hall", "chime hunt", first_text="Chime hunt.", skip_walk_in=False, timeout=90)
        cases.check(opened, "open_game again from the main menu, the walk-in waited out", p.report())
        p.proc.terminate()
        rc, out, err, log = p.finish()
        cases.check("ERR:" not in log and "stopped because of an error" not in log, "no script error in the menus",
                    log + err[-1000:])
finally:
    shutil.rmtree(folder, ignore_errors=True)

sys.exit(cases.finish())
