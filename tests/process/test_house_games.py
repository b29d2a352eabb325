#!/usr/bin/env python3
"""The built-in house with its three mini-games, from a private copy of
build/game with real keys: linear play visits every game once, room by room;
survival mode stops at the first game the player loses; each run ends with
its spoken summary."""

import os
import shutil
import sys

from enginerun import Cases, build_dir, kivtest
from frontend import MAIN_PROMPT, Player, closed_port_url, game_folder

LEAVE = "Leave the game? Enter to leave, Escape to go on"
END_PROMPT = ("Use up and down arrows to navigate, or space to read the whole message. Press the letter c to copy "
              "the whole message to the clipboard, or shift+c for the current line. Press enter to continue.")
# (room, mini-game, the start of what the game says first), in the house's order
HOUSE = [("porch", "moth_parade", "Moth parade."),
         ("back yard", "lantern_sprint", "Lantern sprint."),
         ("cellar", "crypt_breakout", "Crypt breakout.")]


cases = Cases()
folder = game_folder(build_dir(), ("game",))
try:
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    for _, game, _ in HOUSE:
        if os.path.exists(os.path.join(build_dir(), "extras", game)):
            shutil.copy(os.path.join(build_dir(), "extras", game), os.path.join(folder, "extras", game))
    with kivtest.Session() as s:
        p = Player(s, [os.path.join(folder, "game"), "--house-url=" + closed_port_url()], folder, "Creepstead")
        steps = []

        def step(name, ok):
            steps.append((name, ok))
            return ok

        if step("the main menu", p.focus() and p.skip_logo() and p.hear("Single game play")):
            p.keys("Down")
        if step("linear play chosen", p.hear("Linear play all games")):
            p.keys("Return")
        step("linear play: the porch first", p.hear("porch"))
        for i, (room, game, opening) in enumerate(HOUSE):
            step("linear play: %s, in the %s" % (game, room), p.hear_starting(opening) is not None)
            step("linear play: %s left with Escape and Enter" % game,
                 p.hold_until("Escape", LEAVE) and p.hold_until("Return", END_PROMPT))
            # Enter closes the end; then the next room, or the run's summary after the last.
            after = HOUSE[i + 1][0] if i + 1 < len(HOUSE) else "Linear play is over."
            step("linear play: after %s, %s" % (game, "the " + after if i + 1 < len(HOUSE) else "the summary"),
                 p.hold_until("Return", after, first_wait=1.0, every=3.0))
        step("linear play: the summary counts the games",
             p.press_until_like("space", r"Linear play is over\. You left 3 games\. "
                                r"Games played: 0\. Total score: -?\d+\.") is not None)
        step("linear play: Enter closes the summary, back at the main menu",
             p.hold_until("Return", MAIN_PROMPT, first_wait=0.5, every=3.0))
        if step("linear play ends on the main menu's first item", p.hear("Single game play")):
            p.keys("Home", "Down", "Down")
        if step("survival mode chosen", p.hear("Survival mode")):
            p.keys("Return")
        if step("survival: the porch's game first", p.hear("porch") and p.hear_starting("Moth parade.") is not None):
            # Lost by standing still: three moths reach the light.
            p.hold_until("Return", "The light hums right above you. Walk, or press Space, when you are ready.")
            p.hold("space")
        lost = step("survival: the moths zap all three lives",
                    p.hear("Zap! 2 lives left.", timeout=60) and p.hear("Zap! 1 life left.", timeout=60)
                    and p.hear(END_PROMPT, timeout=60))
        survival_start = len(p.texts())
        step("survival stops after the loss with its summary",
             lost and p.hold_until("Return", "Survival mode is over.", first_wait=1.0, every=3.0))
        summary = p.press_until_like("space", r"Survival mode is over\. You lost at moth parade\. "
                                     r"Games played: 1\. Total score: -?\d+\.")
        step("survival: the summary says where it ended, the games and the score", summary is not None)
        step("survival: back at the main menu", p.hold_until("Return", MAIN_PROMPT, first_wait=0.5, every=3.0))
        later = p.texts()[survival_start:]
        cases.check("back yard" not in later, "survival: the next room is never entered", repr(later))
        p.keys("End")
        if step("exit", p.hear("exit")):
            p.keys("Return")
        rc, out, err, log = p.finish()
        for name, ok in steps:
            cases.check(ok, name, p.report())
        cases.eq(rc, 0, "the game ends with status 0")
        cases.check("ERR:" not in log, "no script error", log)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
