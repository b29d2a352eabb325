#!/usr/bin/env python3
"""The real game.exe, started from a copy of the Windows game folder under
Wine: its logo is heard in the sink, Space leads to the main menu (drawn in
the window in grey), Down marks the current item in yellow, and Escape ends
the game with status 0 and no script error."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from winrun import Cases, SinkRecorder, WineSession, find_window, game_dir, kivtest, xdo

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "process"))
from frontend import closed_port_url  # noqa: E402


def menu_pixels(session, wid, path):
    """The window's rows holding yellow (current item) pixels, and how many
    grey (other item) pixels it shows."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-window_id", wid,
                    "-i", session.env["DISPLAY"], "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-y", path], env=session.env, timeout=30)
    data = open(path, "rb").read() if os.path.exists(path) else b""
    rows, grey = set(), 0
    for i in range(0, len(data) - 2, 3):
        r, g, b = data[i], data[i + 1], data[i + 2]
        if r > 240 and g > 240 and b < 30:
            rows.add(i // 3 // 640)
        elif abs(r - 128) <= 3 and abs(g - 128) <= 3 and abs(b - 128) <= 3:
            grey += 1
    return rows, grey


def hold_until(session, wid, path, proc, key, shown, timeout=60):
    """Holds key until shown(rows, grey) holds for the window; its rows then."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and proc.poll() is None:
        xdo(session, "keydown", key, "sleep", "0.15", "keyup", key)
        # The menu draws a moment after the key that led to it.
        for _ in range(10):
            rows, grey = menu_pixels(session, wid, path)
            if shown(rows, grey):
                return rows or True
            time.sleep(0.05)
    return None


cases = Cases()
folder = os.path.join(tempfile.mkdtemp(prefix="kiv-win-game-"), "Creepstead")
try:
    shutil.copytree(game_dir(), folder)
    with WineSession() as s:
        sink = SinkRecorder(s)
        proc = s.popen(os.path.join(folder, "game.exe"), ["--house-url=" + closed_port_url()], cwd=folder)
        wid = find_window(s, "Creepstead", proc)
        cases.check(wid is not None, "the window appears")
        cases.check(wid is not None and sink.wait_for_sound(0, 0.2, proc=proc), "the logo is heard")
        shot = os.path.join(s.dir, "window.rgb")
        # The main menu first shows every item in grey; a move marks the
        # current one in yellow.
        menu = wid and hold_until(s, wid, shot, proc, "space", lambda rows, grey: grey > 0)
        cases.check(bool(menu), "Space leads to the main menu, drawn in the window")
        moved = menu and hold_until(s, wid, shot, proc, "Down", lambda rows, grey: rows, timeout=20)
        cases.check(bool(moved), "Down marks the current item")
        if moved:
            xdo(s, "key", "Escape")
        try:
            rc = proc.wait(60)
        except subprocess.TimeoutExpired:
            kivtest.stop_process(proc)
            rc = None
        cases.eq(rc, 0, "Escape in the main menu ends the game with 0")
        log = s.errors_log(folder) or ""
        cases.check("ERR:" not in log, "no script error", log)
finally:
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
sys.exit(cases.finish())
