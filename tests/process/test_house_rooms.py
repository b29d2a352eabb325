#!/usr/bin/env python3
"""Single play through the rooms (game_menu) with real keys: store entries by
what is installed, the store page opened through a recording stand-in for
xdg-open, and "Back to room selection"."""

import json
import os
import shutil
import sys

from enginerun import Cases, build_dir, kivtest, recording_opener, write_script
from frontend import (GAMES_PROMPT, OPTIONS_PROMPT, ROOM_PROMPT, Player, cache_file, closed_port_url,
                      data_folder, game_folder, write_minigame)

SOME = "There are some games from this room you don't have. You can download them by pressing enter here!"
NONE = "You have no games from this room. You can download them by pressing enter here!"
BACK = "Back to room selection"
STORE = "http://127.0.0.1:1/product/"
LESSON_PROMPT = ("Use your arrow keys to navigate the menu, and enter to play the sound. Pressing space while "
                 "the sound is playing will stop it.")

HOUSE = [{"name": "half room", "sound": "sounds/half.wav", "games": ["lamp", "missing one"]},
         {"name": "full room", "sound": "sounds/full.wav", "games": ["owl", "bell"]},
         {"name": "empty room", "sound": "sounds/empty.wav", "games": ["gone"]}]

DRIVER = """
kiv.game_window("rooms test", true)
require("requires")
sr = kiv.screen_reader()
music = kiv.sound()
game_menu()
print("game_menu returned")
"""

cases = Cases()
folder = game_folder(build_dir())
try:
    for name in ("lamp", "owl", "bell"):
        write_minigame(folder, name, 'sr:speak_any("%s is playing")' % name)
    opened = os.path.join(folder, "opened.txt")
    bin_dir = recording_opener(folder, opened)
    with kivtest.Session() as s:
        os.makedirs(data_folder(s))
        with open(cache_file(s), "w") as f:
            json.dump(HOUSE, f)
        script = write_script(s, "rooms.lua", DRIVER)
        p = Player(s, [os.path.join(folder, "kiv-run"), script, "--house-url=" + closed_port_url(),
                       "--store-url=" + STORE], folder, "rooms test",
                   {"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")})
        heard = []

        def at(name, *texts):
            ok = all(p.hear(t, timeout=30) for t in texts)
            heard.append((name, ok))
            return ok

        if p.focus():
            # A room with one of its two games installed.
            if at("room selection", ROOM_PROMPT, "half room"):
                p.keys("Return")
            if at("half room: the installed game first", GAMES_PROMPT, "lamp"):
                p.keys("Down")
            if at("half room: then the store entry", SOME):
                p.keys("Down")
            if at("half room: then the way back", BACK):
                p.keys("Up")
            if at("half room: the store entry again", SOME):
                p.keys("Return")
            if at("half room: after the store page the list comes back", GAMES_PROMPT, "lamp"):
                p.keys("Up")
            if at("half room: Back to room selection", BACK):
                p.keys("Return")
            # A room with all its games installed: no store entry, and its last
            # game plays although the room before showed one.
            if at("back at room selection", ROOM_PROMPT, "half room"):
                p.keys("Down")
            if at("full room chosen", "full room"):
                p.keys("Return")
            if at("full room: its games", GAMES_PROMPT, "owl"):
                p.keys("Down")
            if at("full room: the second game", "bell"):
                p.keys("Down")
            if at("full room: no store entry before the way back", BACK):
                p.keys("Up")
            if at("full room: the last game again", "bell"):
                p.keys("Return")
            if at("bell: its options", OPTIONS_PROMPT, "Play"):
                p.keys("Return")
            if at("bell plays", "bell is playing", OPTIONS_PROMPT, "Play"):
                p.keys("Down")
            if at("bell: learn sounds", "learn sounds"):
                p.keys("Return")
            if at("bell's sound lesson", LESSON_PROMPT):
                p.keys("Escape")
            if at("back at bell's options", OPTIONS_PROMPT, "Play"):
                p.keys("Escape")
            if at("back at full room's games", GAMES_PROMPT, "owl"):
                p.keys("Escape")
            # A room with none of its games installed.
            if at("room selection once more", ROOM_PROMPT, "half room"):
                p.keys("Up", "Up")
            if at("empty room chosen", "empty room"):
                p.keys("Return")
            if at("empty room: only the store entry and the way back", GAMES_PROMPT, NONE):
                p.keys("Return")
            if at("empty room: the list comes back", GAMES_PROMPT, NONE):
                p.keys("Down")
            if at("empty room: Back to room selection", BACK):
                p.keys("Return")
            if at("and back at room selection", ROOM_PROMPT, "half room"):
                p.keys("End")
            if at("Back to main menu is last", "Back to main menu"):
                p.keys("Return")
        rc, out, err, log = p.finish()
        for name, ok in heard:
            cases.check(name, ok, p.report())
        cases.check("game_menu returns", "game_menu returned" in out, out + err[-1500:])
        cases.check("no script error", rc == 0 and "ERR:" not in log, log)
        try:
            with open(opened) as f:
                record = f.read()
        except OSError:
            record = ""
        cases.eq("the store page was opened for each store entry chosen", record, "[%s]\n[%s]\n" % (STORE, STORE))
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
