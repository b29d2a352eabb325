#!/usr/bin/env python3
"""The whole game from a private copy of build/game with real keys: the logo
skipped with Space, the main menu, Single game play, a room, a test mini-game
installed in extras, Play, back out to the main menu, Read instructions, and
exit."""

import json
import os
import shutil
import subprocess
import sys

from enginerun import Cases, build_dir, kivtest
from frontend import (MAIN_PROMPT, ROOM_PROMPT, HouseServer, Player, game_folder, games_prompt, options_prompt,
                      sound_file, write_minigame)

GAMES_PROMPT = games_prompt("hall")
OPTIONS_PROMPT = options_prompt("echo hunt")



def yellow_and_grey(session, wid, path):
    """Captures the window; counts its yellow (current item) and grey pixels,
    and the mean column of the yellow ones."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-window_id", wid,
                    "-i", session.env["DISPLAY"], "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-y", path], env=session.env, timeout=30)
    data = open(path, "rb").read() if os.path.exists(path) else b""
    yellow, grey, columns = 0, 0, 0
    for i in range(0, len(data) - 2, 3):
        r, g, b = data[i], data[i + 1], data[i + 2]
        if r > 240 and g > 240 and b < 30:
            yellow += 1
            columns += (i // 3) % 640
        elif abs(r - 128) <= 3 and abs(g - 128) <= 3 and abs(b - 128) <= 3:
            grey += 1
    return yellow, grey, (columns / yellow if yellow else 0)


cases = Cases()
folder = game_folder(build_dir(), ("game",))
try:
    sound_file(os.path.join(folder, "sounds", "hall.wav"))
    write_minigame(folder, "echo hunt", 'sr:speak_any("echo hunt is playing")\n'
                   'local f = io.open("played.txt", "a") f:write("played\\n") f:close()\nreturn 3')
    README_LINES = ["How to play.", "Walk with the arrow keys."]
    with open(os.path.join(folder, "README"), "w") as f:
        f.write(README_LINES[0] + "\n\n" + README_LINES[1] + "\n")
    house = [{"name": "hall", "sound": "sounds/hall.wav", "games": ["echo hunt"]}]
    with kivtest.Session() as s, HouseServer() as server:
        server.body = json.dumps(house).encode()
        # The game lists what is installed in extras of the current folder by
        # the identifier itself, and loads the module by its blank-free name.
        shutil.copy(os.path.join(folder, "extras", "echo_hunt"), os.path.join(folder, "extras", "echo hunt"))
        p = Player(s, [os.path.join(folder, "game"), "--house-url=" + server.url], folder, "Creepstead")
        steps = []

        def step(name, ok):
            steps.append((name, ok))
            return ok

        if step("the window appears", p.focus()):
            if step("main menu after the logo", p.skip_logo() and p.hear("Single game play")):
                p.keys("Return")
            if step("room selection", p.hear(ROOM_PROMPT) and p.hear("hall")):
                p.keys("Return")
            if step("the room's games", p.hear(GAMES_PROMPT) and p.hear("echo hunt")):
                p.keys("Return")
            if step("the game's options", p.hear(OPTIONS_PROMPT) and p.hear("Play")):
                p.keys("Return")
            step("the mini-game runs", p.hear("echo hunt is playing"))
            if step("back at the options", p.hear(OPTIONS_PROMPT) and p.hear("Play")):
                p.keys("Down", "Down", "Return")
            if step("back at the games", p.hear(GAMES_PROMPT)):
                p.keys("Escape")
            if step("back at the rooms", p.hear(ROOM_PROMPT)):
                p.keys("Escape")
            if step("back at the main menu", p.hear(MAIN_PROMPT) and p.hear("Single game play")):
                p.keys("Down", "Down", "Down")
            if step("Read instructions", p.hear("Read instructions")):
                # A sighted helper sees the main menu too, the current item in yellow.
                yellow, grey, middle = yellow_and_grey(s, p.wid, os.path.join(s.dir, "main_menu.rgb"))
                cases.check(yellow > 50 and grey > 200 and abs(middle - 320) < 10,
                            "the main menu is drawn, its current item highlighted and centred",
                            "yellow %d, grey %d, yellow centred at %.1f" % (yellow, grey, middle))
                p.keys("Return")
            if step("the README, its first line", p.hear(README_LINES[0])):
                p.hold("Down")
            if step("the README, its second line (the blank one skipped)", p.hear(README_LINES[1])):
                p.hold("Return")
            if step("the main menu again, on its first item", p.hear(MAIN_PROMPT) and p.hear("Single game play")):
                p.keys("End")
            if step("exit is the last item", p.hear("exit")):
                p.keys("Return")
        rc, out, err, log = p.finish()
        for name, ok in steps:
            cases.check(ok, name, p.report())
        cases.eq(rc, 0, "the game ends with status 0")
        cases.check("ERR:" not in log, "no script error", log)
        with open(os.path.join(folder, "played.txt")) as f:
            cases.eq(f.read(), "played\n", "the mini-game ran once")
        cases.eq(server.requests, 1, "one request to the house server")
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
