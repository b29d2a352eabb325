#!/usr/bin/env python3
"""The menu music, made as a seamless loop, loops: from a private copy of
build/game with its sounds, it is still heard at the sink 40 s after the main
menu's prompt; Escape there then ends the game."""

import os
import shutil
import sys
import time

from enginerun import Cases, build_dir, kivtest
from frontend import Player, closed_port_url, game_folder
from sink_recorder import SinkRecorder

# The music is made 20 s long: twice that is past its end however it is cut.
LISTEN_AFTER = 40.0

cases = Cases()
folder = game_folder(build_dir(), ("game",))
try:
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    with kivtest.Session() as s:
        rec = SinkRecorder(s)
        p = Player(s, [os.path.join(folder, "game"), "--house-url=" + closed_port_url()], folder, "Creepstead")
        ready = p.focus() and p.skip_logo() and p.hear("Single game play")
        cases.check(ready, "the main menu", p.report())
        since = time.monotonic()
        while ready and time.monotonic() - since < LISTEN_AFTER and p.proc.poll() is None:
            time.sleep(0.5)
        left, right = rec.recent_levels(1.0)
        cases.check(max(left, right) > 0.003, "the menu music still plays %d s after the prompt" % LISTEN_AFTER,
                    "levels %.4f, %.4f" % (left, right))
        p.keys("Escape")
        rc, out, err, log = p.finish(timeout=30)
        rec.stop()
        cases.eq(rc, 0, "Escape at the main menu ends the game with status 0")
        cases.check("ERR:" not in log and "Stopped on request" not in log, "Escape leaves as exit does", log)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
