#!/usr/bin/env python3
"""Single play through the rooms (game_menu) with real keys: store entries by
what is installed, the store page opened through a recording stand-in for
xdg-open, and "Back to room selection"."""

import json
import os
import shutil
import sys

from enginerun import Cases, build_dir, kivtest, recording_opener, write_script
from frontend import (ROOM_PROMPT, Player, cache_file, closed_port_url, data_folder, game_folder, games_prompt,
                      options_prompt, write_minigame)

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

        # (step, the texts that must come, the keys then sent), played in order.
        STEPS = [
            # A room with one of its two games installed.
            ("room selection", [ROOM_PROMPT, "half room"], ["Return"]),
            ("half room: the installed game first", [games_prompt("half room"), "lamp"], ["Down"]),
            ("half room: then the store entry", [SOME], ["Down"]),
            ("half room: then the way back", [BACK], ["Up"]),
            ("half room: the store entry again", [SOME], ["Return"]),
            ("half room: after the store page the list comes back", [games_prompt("half room"), "lamp"], ["Up"]),
            ("half room: Back to room selection", [BACK], ["Return"]),
            # A room with all its games installed: no store entry, and its last
            # game plays although the room before showed one.
            ("back at room selection", [ROOM_PROMPT, "half room"], ["Down"]),
            ("full room chosen", ["full room"], ["Return"]),
            ("full room: its games", [games_prompt("full room"), "owl"], ["Down"]),
            ("full room: the second game", ["bell"], ["Down"]),
            ("full room: no store entry before the way back", [BACK], ["Up"]),
            ("full room: the last game again", ["bell"], ["Return"]),
            ("bell: its options", [options_prompt("bell"), "Play"], ["Return"]),
            ("bell plays", ["bell is playing", options_prompt("bell"), "Play"], ["Down"]),
            ("bell: learn sounds", ["learn sounds"], ["Return"]),
            ("bell's sound lesson", [LESSON_PROMPT], ["Escape"]),
            ("back at bell's options", [options_prompt("bell"), "Play"], ["Escape"]),
            ("back at full room's games", [games_prompt("full room"), "owl"], ["Escape"]),
            # A room with none of its games installed.
            ("room selection once more", [ROOM_PROMPT, "half room"], ["Up", "Up"]),
            ("empty room chosen", ["empty room"], ["Return"]),
            ("empty room: only the store entry and the way back", [games_prompt("empty room"), NONE], ["Return"]),
            ("empty room: the list comes back", [games_prompt("empty room"), NONE], ["Down"]),
            ("empty room: Back to room selection", [BACK], ["Return"]),
            ("and back at room selection", [ROOM_PROMPT, "half room"], ["End"]),
            ("Back to main menu is last", ["Back to main menu"], ["Return"]),
        ]
        if p.focus():
            for name, texts, keys in STEPS:
                ok = all(p.hear(t, timeout=30) for t in texts)
                heard.append((name, ok))
                if not ok:
                    break
                p.keys(*keys)
        rc, out, err, log = p.finish()
        for name, ok in heard:
            cases.check(ok, name, p.report())
        cases.check("game_menu returned" in out, "game_menu returns", out + err[-1500:])
        cases.check(rc == 0 and "ERR:" not in log, "no script error", log)
        try:
            with open(opened) as f:
                record = f.read()
        except OSError:
            record = ""
        cases.eq(record, "[%s]\n[%s]\n" % (STORE, STORE), "the store page was opened for each store entry chosen")
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
