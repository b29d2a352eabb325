#!/usr/bin/env python3
"""The game ends when asked, from a private copy of build/game with its
sounds and real keys: a close request as a window manager sends it (the close
button, or Alt+F4 on most desktops) and Alt+F4 pressed in the window, each in
the main menu, a mini-game's own key loop, the text viewer and a room's
walk-in, end it with status 0 through the normal shutdown."""

import ctypes
import json
import os
import shutil
import subprocess
import sys
import time

from enginerun import Cases, build_dir, kivtest
from frontend import (ROOM_PROMPT, HouseServer, Player, game_folder, games_prompt, options_prompt,
                      sound_file, write_minigame)

VIEWER_PROMPT = "Use up and down arrows to navigate, or space to read the whole message. Press enter to continue."
STOPPED = "Stopped on request"


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_request(p):
    """WM_DELETE_WINDOW in a WM_PROTOCOLS message to the window, as a window
    manager sends it for the close button or Alt+F4 (there is no window
    manager in the session)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(p.env["DISPLAY"].encode())
    if not display:
        return False
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(p.wid)
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        sent = x11.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event)) != 0
        x11.XFlush(display)
        return sent
    finally:
        x11.XCloseDisplay(display)


def alt_f4(p):
    p.xdo("key", "alt+F4")
    return True


def main_menu(p):
    return p.skip_logo() and p.hear("Single game play")


def a_game(p):
    if not main_menu(p):
        return False
    p.keys("Return")
    if not (p.hear(ROOM_PROMPT) and p.hear("hall")):
        return False
    p.keys("Return")
    time.sleep(0.5)
    p.keys("Return")  # cuts the walk-in short
    if not (p.hear(games_prompt("hall")) and p.hear("key loop")):
        return False
    p.keys("Return")
    if not (p.hear(options_prompt("key loop")) and p.hear("Play")):
        return False
    p.keys("Return")
    return p.hear("key loop is playing")


def text_viewer(p):
    if not main_menu(p):
        return False
    p.keys("Down", "Down", "Down", "Return")
    return p.hear(VIEWER_PROMPT) and p.hear("How to play.")


def walk_in(p):
    if not main_menu(p):
        return False
    p.keys("Return")
    if not (p.hear(ROOM_PROMPT) and p.hear("hall")):
        return False
    p.keys("Return")
    time.sleep(1.0)  # the walk-in lasts 20 s
    return games_prompt("hall") not in p.texts()


CLOSES = [("a close request", close_request), ("Alt+F4", alt_f4)]
PLACES = [("the main menu", main_menu), ("a game's key loop", a_game), ("the text viewer", text_viewer),
          ("a walk-in", walk_in)]


def ended_normally(cases, name, p, ready):
    # Waited for here: finish() would end a game still running with SIGTERM.
    try:
        p.proc.wait(30)
        ended = True
    except subprocess.TimeoutExpired:
        ended = False
    rc, out, err, log = p.finish(timeout=5)
    cases.check(ready, name + ": reached", p.report())
    cases.check(ended, name + ": the game ends", p.texts()[-4:])
    cases.eq(rc, 0, name + ": the game ends with status 0")
    cases.check(STOPPED + ".\n" in log and "ERR:" not in log, name + ": the normal shutdown is logged",
                log + err[-2000:])


cases = Cases()
folder = game_folder(build_dir(), ("game",))
try:
    os.makedirs(os.path.join(folder, "sounds"))
    for name in os.listdir(os.path.join(build_dir(), "sounds")):
        os.symlink(os.path.join(build_dir(), "sounds", name), os.path.join(folder, "sounds", name))
    sound_file(os.path.join(folder, "sounds", "hall.wav"), seconds=20)
    write_minigame(folder, "key_loop", 'sr:speak_any("key loop is playing")\nlocal k = kiv.keyboard()\n'
                   'while not k:key_pressed(kiv.keys.KEY_ESCAPE) do kiv.rest(0.005) end\nreturn false')
    with open(os.path.join(folder, "README"), "w") as f:
        f.write("How to play.\nWalk with the arrow keys.\n")
    house = [{"name": "hall", "sound": "sounds/hall.wav", "games": ["key_loop"]}]
    with kivtest.Session() as s, HouseServer() as server:
        server.body = json.dumps(house).encode()
        argv = [os.path.join(folder, "game"), "--house-url=" + server.url]

        for close_name, close in CLOSES:
            for place_name, reach in PLACES:
                name = "%s in %s" % (close_name, place_name)
                p = Player(s, argv, folder, "Creepstead")
                ready = p.focus() and reach(p)
                if ready:
                    ready = close(p)
                ended_normally(cases, name, p, ready)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
