#!/usr/bin/env python3
"""The front end as a player meets it, from a private copy of build/game with
the porch's game installed and real keys: every Enter answers before a
blocking music fade could have ended; a room's walk-in sound is cut short by
Enter and keys pressed during it still act; names are spoken as words; Home
on the first item and F1, F2 and the volume keys give an answer; a run's
summary comes at its end, also when Escape leaves it between rooms; a setting
chosen holds in the next start."""

import os
import re
import shutil
import subprocess
import sys
import time

from enginerun import Cases, build_dir, kivtest
from frontend import (MAIN_PROMPT, ROOM_PROMPT, SETTINGS_PROMPT, Player, closed_port_url, data_folder,
                      game_folder, games_prompt, options_prompt)

GAMES_PROMPT = games_prompt("porch")
OPTIONS_PROMPT = options_prompt("moth parade")

VIEWER_PROMPT = "Use up and down arrows to navigate, or space to read the whole message. Press enter to continue."
LESSON_PROMPT = ("Use your arrow keys to navigate the menu, and enter to play the sound. Pressing space while the "
                 "sound is playing will stop it.")
# The menu music fades over 2.5 s: a screen that waited for the fade speaks later than that.
FADE = 2.5

MANUAL_PROMPT = "Use your arrow keys to review the instructions, and enter to return to the main menu."
with open(os.path.join(build_dir(), "manual.txt")) as f:
    MANUAL_FIRST = f.readline()

# (what is chosen, the keys from the main menu's first item, the text the next screen says first,
# and what it says next, or None)
ENTERS = [
    ("Read instructions", ["Down", "Down", "Down", "Return"], VIEWER_PROMPT, None),
    ("Read the manual", ["Down", "Down", "Down", "Down", "Return"], MANUAL_PROMPT, MANUAL_FIRST),
    ("Credits", ["Down", "Down", "Down", "Down", "Down", "Return"], VIEWER_PROMPT, None),
    ("Settings", ["Up", "Up", "Return"], SETTINGS_PROMPT, None),
    ("Single game play", ["Return"], ROOM_PROMPT, None),
]


def seconds_until(p, text, since, timeout=20):
    """Seconds from `since` until `text` is heard (None when it is not)."""
    if not p.hear(text, timeout):
        return None
    for when, kind, said in reversed(p.session.speech.timed_events()):
        if kind == "speak" and said == text:
            return when - since
    return None


def keys_now(p, *names):
    """Sends the keys; returns the moment the last one went down."""
    if len(names) > 1:
        p.keys(*names[:-1])
    sent = time.monotonic()
    p.keys(names[-1])
    return sent


def back_to_main(p):
    """Escape until the main menu speaks its prompt again."""
    return p.hold_until("Escape", MAIN_PROMPT, every=1.0, timeout=20)


cases = Cases()
folder = game_folder(build_dir(), ("game",))
try:
    for name in ("sounds",):
        os.symlink(os.path.join(build_dir(), name), os.path.join(folder, name))
    for name in ("README", "manual.txt", "credits.txt"):
        shutil.copy(os.path.join(build_dir(), name), os.path.join(folder, name))
    shutil.copy(os.path.join(build_dir(), "extras", "moth_parade"), os.path.join(folder, "extras", "moth_parade"))
    with kivtest.Session() as s:
        argv = [os.path.join(folder, "game"), "--house-url=" + closed_port_url()]
        p = Player(s, argv, folder, "Creepstead")
        main = p.focus() and p.skip_logo() and p.hear("Single game play")
        cases.check(main, "the main menu", p.report())

        # Home on the first item says it again.
        p.keys("Home")
        cases.check(p.hear("Single game play", timeout=5), "Home on the first item speaks it again", p.report())

        # Each Enter of the main menu: the next screen speaks before a fade could end.
        for name, keys, first, then in ENTERS:
            since = keys_now(p, *keys)
            took = seconds_until(p, first, since)
            cases.check(took is not None and took < FADE,
                        "Enter on %s: the next screen speaks at once (%s s)" % (name, took), p.report())
            if then is not None:
                cases.check(p.hear(then, timeout=10), "%s: then %r" % (name, then), p.report())
            if name != "Single game play":
                cases.check(back_to_main(p), "back from %s" % name, p.report())
                p.hear("Single game play", timeout=5)

        # In the house: the room list, the porch's walk-in cut short by Enter.
        cases.check(p.hear("porch", timeout=10), "the rooms are spoken as words", p.report())
        since = keys_now(p, "Return")
        time.sleep(1.0)
        p.keys("Return")  # skips the walk-in: it does not choose the game
        took = seconds_until(p, GAMES_PROMPT, since)
        cases.check(took is not None and took < 4.0, "Enter cuts the walk-in short (%s s)" % took, p.report())
        cases.check(p.hear("moth parade", timeout=5), "the game list says moth parade", p.report())
        time.sleep(0.5)
        cases.check(OPTIONS_PROMPT not in p.texts(), "the Enter that skipped did not choose the game", p.report())

        # The game's options: Play and learn sounds answer at once.
        since = keys_now(p, "Return")
        took = seconds_until(p, OPTIONS_PROMPT, since)
        cases.check(took is not None and took < FADE, "Enter on the game: its options (%s s)" % took, p.report())
        p.hear("Play", timeout=5)
        since = keys_now(p, "Down", "Return")
        took = seconds_until(p, LESSON_PROMPT, since)
        cases.check(took is not None and took < FADE,
                    "Enter on learn sounds: the lesson speaks at once (%s s)" % took, p.report())
        p.keys("Escape")
        cases.check(p.hear(OPTIONS_PROMPT, timeout=10), "back at the game's options", p.report())
        p.hear("Play", timeout=5)
        since = keys_now(p, "Return")
        took = seconds_until(p, "Moth parade.", since)
        cases.check(took is not None and took < FADE,
                    "Enter on Play: the game speaks at once (%s s)" % took, p.report())

        # F1 and F2 in the game, then leave it.
        p.keys("F1")
        help_text = p.hear_starting("Moths fly from the edges", timeout=10)
        cases.check(help_text is not None, "F1 in the game speaks its instructions", p.report())
        p.keys("F2")
        cases.check(p.hear(help_text or "?", timeout=10), "F2 repeats the last text", p.report())
        left = p.hold_until("Escape", "Leave the game? Enter to leave, Escape to go on", timeout=20)
        left = left and p.hold_until("Return", VIEWER_PROMPT.replace(
            "Press enter", "Press the letter c to copy the whole message to the clipboard, or shift+c for the "
            "current line. Press enter"), timeout=20)
        cases.check(left, "the game is left; its end message", p.report())
        # F1 in the end message speaks its prompt again; Page Down answers with the level.
        p.keys("F1")
        cases.check(p.hear_starting("Use up and down arrows", timeout=10)
                    is not None, "F1 in a message speaks its prompt", p.report())
        p.keys("Next")
        cases.check(p.hear("Music 90 percent", timeout=10), "Page Down in a message: the music volume", p.report())
        p.keys("Prior")
        cases.check(p.hear("Music 100 percent", timeout=10), "Page Up in a message: the music volume", p.report())
        cases.check(p.hold_until("Return", OPTIONS_PROMPT, timeout=20), "back at the options after the game",
                    p.report())
        # Keys pressed during the walk-in act once it is over.
        p.hear("Play", timeout=5)
        p.keys("End", "Return")  # back to the game list
        cases.check(p.hear(GAMES_PROMPT, timeout=10), "back at the game list", p.report())
        p.keys("End", "Return")  # back to room selection
        cases.check(p.hear(ROOM_PROMPT, timeout=10), "back at room selection", p.report())
        p.hear("porch", timeout=5)
        p.keys("Return")
        time.sleep(0.8)
        p.keys("Down")
        cases.check(p.hear("Back to room selection", timeout=15),
                    "Down pressed during the walk-in moves in the game list", p.report())
        cases.check(back_to_main(p), "back to the main menu", p.report())
        p.hear("Single game play", timeout=5)

        # Linear play ends with its summary.
        p.keys("Down", "Return")
        cases.check(p.hear("porch", timeout=10), "linear play: the porch", p.report())
        p.keys("Return")  # skips the walk-in
        started = p.hear_starting("Moth parade.", timeout=20) is not None
        left = started and p.hold_until("Escape", "Leave the game? Enter to leave, Escape to go on", timeout=20)
        left = left and p.hold_until("Return", "You left the game.", timeout=20)
        cases.check(left, "linear play: the game is left", p.report())
        summary = p.hold_until("Return", "Linear play is over.", first_wait=1.0, every=3.0, timeout=20)
        cases.check(summary, "linear play ends with its summary", p.report())
        cases.check(p.hold_until("Return", MAIN_PROMPT, first_wait=0.5, every=3.0,
                                                          timeout=20), "back at the main menu", p.report())
        p.hear("Single game play", timeout=5)

        # Escape during a walk-in leaves a run.
        p.keys("Down", "Down", "Return")
        cases.check(p.hear("porch", timeout=10), "survival mode: the porch", p.report())
        p.keys("Escape")
        cases.check(p.hear("Survival mode is over.", timeout=10)
                    and p.press_until_like("space", r"Survival mode is over\. You left the run\. Games played: 0\. "
                                           r"Total score: 0\.") is not None, "Escape during the walk-in leaves the run", p.report())
        cases.check(p.hold_until("Return", MAIN_PROMPT, first_wait=0.5, every=3.0, timeout=20),
                    "back at the main menu after leaving", p.report())
        p.hear("Single game play", timeout=5)

        # A setting: the music volume down one step in the settings menu.
        p.keys("Up", "Up", "Return")
        cases.check(p.hear("Music volume: 100 percent", timeout=10), "the settings menu", p.report())
        p.keys("Return")
        cases.check(p.hear("100 percent", timeout=10), "the music volume's levels", p.report())
        p.keys("Down", "Down", "Down", "Return")
        cases.check(p.hear("Music volume: 70 percent", timeout=10), "the settings menu shows the new level",
                    p.report())
        cases.check(back_to_main(p), "back to the main menu", p.report())
        p.hear("Single game play", timeout=5)
        p.keys("Escape")
        rc, out, err, log = p.finish()
        cases.eq(rc, 0, "the game ends with status 0")
        cases.check("ERR:" not in log, "no script error", log)
        underscored = [t for t in p.texts() if "_" in t]
        cases.eq(underscored, [], "nothing spoken holds an underscore")

        # The next start plays at the level chosen.
        p = Player(s, argv, folder, "Creepstead")
        main = p.focus() and p.skip_logo() and p.hear("Single game play")
        p.keys("Up", "Up", "Return")
        cases.check(main and p.hear("Music volume: 70 percent", timeout=10), "after a restart the setting holds",
                    p.report())
        back_to_main(p)
        p.hear("Single game play", timeout=5)
        p.keys("Escape")
        rc, out, err, log = p.finish()
        cases.eq(rc, 0, "the second start ends with status 0")
        cases.check(os.path.isfile(os.path.join(data_folder(s), "settings.txt")),
                    "the settings file is in the user data folder", os.listdir(data_folder(s)))
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
