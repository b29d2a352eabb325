#!/usr/bin/env python3
"""Every front-end screen, in one run of a private copy of build/game with the
porch's game installed, by real keys: its F1 names the screen first and the
keys it takes, and those keys do what it says (K moves to the next item, I
back, Escape or Q goes where the help says: the next thing heard). Then
Settings after a change says the setting with its new value only, and the
music volume's list plays the music at the level under the cursor, at the
sink: Enter keeps it, Escape puts the old one back."""

import os
import shutil
import sys
import time

from enginerun import Cases, build_dir, kivtest
from frontend import (MAIN_PROMPT, ROOM_PROMPT, SETTINGS_PROMPT, Player, closed_port_url, game_folder,
                      games_prompt, options_prompt)
from sink_recorder import SinkRecorder

MANUAL = ["Manual line one.\n", "Manual line two.\n", "Manual line three.\n"]
MOVE_KEYS = ["I and K", "Home and End"]
# Set in the lesson by its own engineer; the row waits for it.
LESSON_HELP = ("Sound lesson. Up and Down arrows or I and K move through the sounds, a letter goes to the next sound "
               "starting with it, Enter plays the sound, Space stops it, Escape or Q goes back. Control stops speech, "
               "F2 repeats, Page Up and Page Down set the music volume, with Shift the effects volume.")


def row(name, enter, arrive, help_start, mentions, item, next_item, leave=None, back=None, inside=()):
    """A screen: the keys that reach it from the one above (a number waits that
    many seconds), the texts it says on arrival, what its F1 starts with and
    must mention, the item the cursor is on and the one K goes to, the key that
    leaves it and what is heard then, and the screens reached from it."""
    return dict(name=name, enter=enter, arrive=arrive, help_start=help_start, mentions=mentions, item=item,
                next_item=next_item, leave=leave, back=back, inside=inside)


VALUE_LIST = ["Enter keeps the value", "Escape or Q goes back to Settings without changing it"]
SCREENS = row(
    "main menu", [], [], "Main menu.", MOVE_KEYS + ["Enter selects", "Escape or Q leaves the game"],
    "Single game play", "Linear play all games", inside=[
        row("Settings", ["Up", "Up", "Return"], [SETTINGS_PROMPT], "Settings.",
            MOVE_KEYS + ["Escape or Q goes back to the main menu"],
            "Music volume: 100 percent", "Effects volume: 100 percent", "q", MAIN_PROMPT, inside=[
                row("the music volume's levels", ["Return"], ["Music volume"], "Music volume.",
                    VALUE_LIST + ["I and K", "the music plays at the level under the cursor"],
                    "100 percent", "90 percent", "Escape", "Music volume: 100 percent"),
                row("the effects volume's levels", ["Down", "Return"], ["Effects volume"], "Effects volume.",
                    VALUE_LIST + ["I and K", "the move sound plays at the level under the cursor"],
                    "100 percent", "90 percent", "q", "Effects volume: 100 percent"),
                row("the voice's speeds", ["Down", "Return"],
                    ["Speed of the built-in voice, used when no screen reader is running"],
                    "Speed of the built-in voice.", VALUE_LIST + MOVE_KEYS, "normal", "fast", "Escape",
                    "Voice speed: normal"),
            ]),
        row("the rooms", ["Return"], [ROOM_PROMPT], "Rooms of the house.",
            MOVE_KEYS + ["Enter goes into the room", "Escape or Q goes back to the main menu"],
            "porch", "back yard", "q", MAIN_PROMPT, inside=[
                # The second Enter cuts the walk-in short.
                row("the porch's games", ["Return", 0.8, "Return"], [games_prompt("porch")], "porch.",
                    MOVE_KEYS + ["Enter opens the game's options", "Escape or Q goes back to the rooms of the house"],
                    "moth parade", "Back to room selection", "Escape", ROOM_PROMPT, inside=[
                        row("moth parade's options", ["Return"], [options_prompt("moth parade")], "moth parade.",
                            MOVE_KEYS + ["Enter on Play starts the game",
                                         "Escape or Q goes back to the games of porch"],
                            "Play", "learn sounds", "q", games_prompt("porch"), inside=[
                                row("moth parade's sound lesson", ["Down", "Return"], [], LESSON_HELP,
                                    [], "light hum", "light zap", "Escape", options_prompt("moth parade")),
                            ]),
                    ]),
            ]),
        row("the manual", ["Down", "Down", "Down", "Down", "Return"], [], "Manual.",
            ["I and K", "Home and End", "Escape"], MANUAL[0], MANUAL[1], "Escape", MAIN_PROMPT),
    ])


def send(p, keys):
    for key in keys:
        if isinstance(key, (int, float)):
            time.sleep(key)
        else:
            p.keys(key)


def visit(cases, p, screen, leave=True):
    """Reaches the screen, checks its help and keys, the screens inside it,
    then leaves it. False once the game no longer follows."""
    name = screen["name"]
    if screen["enter"]:
        send(p, screen["enter"])
        arrived = all(p.hear(t, timeout=20) for t in screen["arrive"]) and p.hear(screen["item"], timeout=20)
        cases.check(arrived, name + ": reached", p.report())
        if not arrived:
            return False
    p.keys("F1")
    # A help that does not come leaves the game where it is: the keys go on.
    said = p.hear_like(".*", timeout=10, note=False)
    said = said.group(0) if said else None
    cases.check(said is not None and said.startswith(screen["help_start"]),
                name + ": F1 names the screen first", said)
    missing = [m for m in screen["mentions"] if said is None or m not in said]
    cases.eq(missing, [], name + ": F1 names its keys")
    p.keys("k")
    cases.check(p.hear(screen["next_item"], timeout=10), name + ": K goes to the next item", p.report())
    p.keys("i")
    cases.check(p.hear(screen["item"], timeout=10), name + ": I goes back", p.report())
    for inner in screen["inside"]:
        if not visit(cases, p, inner):
            return False
    if not leave:
        return True
    p.keys(screen["leave"])
    back = p.hear(screen["back"], timeout=20)
    cases.check(back, "%s: %s goes where F1 says, %r" % (name, screen["leave"], screen["back"]), p.report())
    return back


def said_since(p, mark):
    return p.texts()[mark:]


def music_level(rec, settle=1.0, span=1.5):
    """The louder channel's level over `span` seconds, once the move and
    select sounds and the music's queue are past."""
    time.sleep(settle + span)
    return max(rec.recent_levels(span))


cases = Cases()
folder = game_folder(build_dir(), ("game",))
try:
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    with open(os.path.join(folder, "manual.txt"), "w") as f:
        f.writelines(MANUAL)
    shutil.copy(os.path.join(build_dir(), "extras", "moth_parade"), os.path.join(folder, "extras", "moth_parade"))
    with kivtest.Session() as s:
        rec = SinkRecorder(s)
        p = Player(s, [os.path.join(folder, "game"), "--house-url=" + closed_port_url()], folder, "Creepstead")
        ready = p.focus() and p.skip_logo() and p.hear("Single game play")
        cases.check(ready, "the main menu", p.report())
        ready = ready and visit(cases, p, SCREENS, leave=False)

        # A setting changed: Settings comes back with the setting alone.
        p.keys("Up", "Up", "Return")
        ready = ready and p.hear(SETTINGS_PROMPT) and p.hear("Music volume: 100 percent")
        p.keys("Down", "Down", "Down")
        cases.check(ready and p.hear("Say item positions: off"), "Settings: on item positions", p.report())
        mark = len(p.texts())
        p.keys("Return")
        changed = p.hear("Say item positions: on", timeout=10)
        time.sleep(1.0)
        after = said_since(p, mark)
        cases.check(changed and after[:1] == ["Say item positions: on"] and not any(
            t.startswith("Settings") for t in after), "a switch turned: the setting with its new value only", after)
        p.keys("Return")
        cases.check(p.hear("Say item positions: off", timeout=10), "and back off", p.report())

        # The music volume's list at the sink.
        p.keys("Home")
        p.hear("Music volume: 100 percent", timeout=10)
        p.keys("Return")
        listing = p.hear("Music volume", timeout=10) and p.hear("100 percent", timeout=10)
        cases.check(listing, "the music volume's levels", p.report())
        full = music_level(rec)
        cases.check(full > 0.02, "the music plays at 100 percent", full)
        p.keys("Down", "Down", "Down", "Down", "Down")
        cases.check(p.hear("50 percent", timeout=10), "the cursor on 50 percent", p.report())
        half = music_level(rec)
        # 50 percent is 15 dB down: 0.18 of the level.
        cases.check(0.08 * full < half < 0.35 * full,
                    "on 50 percent the music plays at that level", "%.4f at 100, %.4f at 50" % (full, half))
        mark = len(p.texts())
        p.keys("Return")
        kept = p.hear("Music volume: 50 percent", timeout=10)
        time.sleep(1.0)
        after = said_since(p, mark)
        cases.check(kept and after == ["Music volume: 50 percent"],
                    "a level chosen: Settings says the setting with its new value only", after)
        kept_level = music_level(rec)
        cases.check(0.08 * full < kept_level < 0.35 * full, "Enter keeps the level",
                    "%.4f at 100, %.4f after Enter" % (full, kept_level))
        p.keys("Return")
        p.hear("50 percent", timeout=10)
        p.keys("End")
        cases.check(p.hear("0 percent", timeout=10), "the cursor on 0 percent", p.report())
        silent = music_level(rec)
        cases.check(silent < 0.05 * full, "on 0 percent the music is silent", "%.4f at 100, %.4f at 0" % (full, silent))
        p.keys("Escape")
        cases.check(p.hear("Music volume: 50 percent", timeout=10), "Escape: the level unchanged", p.report())
        restored = music_level(rec)
        cases.check(0.08 * full < restored < 0.35 * full, "Escape puts the old level back",
                    "%.4f at 100, %.4f after Escape" % (full, restored))
        p.keys("q")
        cases.check(p.hear(MAIN_PROMPT, timeout=10) and p.hear("Single game play", timeout=10),
                    "back at the main menu", p.report())

        # The main menu's Q leaves the game, as its F1 says.
        p.keys("q")
        rc, out, err, log = p.finish()
        rec.stop()
        cases.eq(rc, 0, "Q at the main menu ends the game with status 0")
        cases.check("ERR:" not in log, "no script error", log)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
