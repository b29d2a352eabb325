#!/usr/bin/env python3
"""bench_braille: from a key-down in the game's window (sent through XTest,
straight to the X server) to the braille display's update, at the main menu
of build/game with the harness's braille display (a real brltty, its Virtual
driver, the fixture's display time-stamping every line it gets).
Goal: median at most 20 ms. Runs in a session of its own, with a display."""

import ctypes
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "tests", "process"))
from enginerun import kivtest  # noqa: E402
from frontend import Player, closed_port_url, game_folder  # noqa: E402

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRESSES = int(os.environ.get("KIV_BENCH_RUNS", "5")) * 6


class XTest:
    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.t = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("no X display " + display)

    def key(self, name, down):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        self.t.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x.XFlush(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def main():
    folder = game_folder(BUILD, ("game",))
    try:
        os.symlink(os.path.join(BUILD, "sounds"), os.path.join(folder, "sounds"))
        with kivtest.Session(braille=True) as s:
            p = Player(s, [os.path.join(folder, "game"), "--house-url=" + closed_port_url()], folder, "Creepstead")
            if not (p.focus() and p.skip_logo() and p.hear("Single game play")):
                print("bench_braille: the main menu did not come:", p.report())
                return 1
            x = XTest(s.env["DISPLAY"])
            delays = []
            for i in range(PRESSES):
                key = "Down" if i % 2 == 0 else "Up"
                since = len(s.braille.timed())
                start = time.monotonic()
                x.key(key, True)
                shown = None
                deadline = start + 2
                while time.monotonic() < deadline:
                    lines = s.braille.timed()
                    if len(lines) > since:
                        shown = lines[since][0]
                        break
                    time.sleep(0.001)
                x.key(key, False)
                if shown is not None:
                    delays.append((shown - start) * 1000)
                time.sleep(0.2)
            x.close()
            p.keys("Escape")
            p.finish(timeout=30)
        if not delays:
            print("bench_braille: the display never changed")
            return 1
        print("bench_braille: key-down to the braille display's update, %d presses: median %.1f ms, "
              "max %.1f ms (goal: median at most 20 ms)%s"
              % (len(delays), statistics.median(delays), max(delays),
                 "" if len(delays) == PRESSES else "; %d presses changed nothing" % (PRESSES - len(delays))))
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
