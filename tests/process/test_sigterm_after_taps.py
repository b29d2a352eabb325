#!/usr/bin/env python3
"""SIGTERM, as a desktop's log-out sends it, ends the game in every run: from
a private copy of build/game with its sounds, Space tapped from the start
skips the logo and goes on being tapped while the signal comes."""

import os
import shutil
import signal
import subprocess
import sys
import threading
import time

from enginerun import Cases, build_dir, kivtest
from frontend import MAIN_PROMPT, Player, closed_port_url, game_folder

RUNS = 20
STOPPED = "Stopped on request"


class Tapper:
    """Space tapped every 0.1 s from the game's start until it ends: a player
    who skips the logo and keeps tapping."""

    def __init__(self, p):
        self.p = p
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        deadline = time.monotonic() + 90
        while not self.done.is_set() and self.p.proc.poll() is None and time.monotonic() < deadline:
            self.p.xdo("key", "space")
            time.sleep(0.1)

    def stop(self):
        self.done.set()
        self.thread.join()


cases = Cases()
folder = game_folder(build_dir(), ("game",))
try:
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    with kivtest.Session() as s:
        argv = [os.path.join(folder, "game"), "--house-url=" + closed_port_url()]
        ended = 0
        for run in range(RUNS):
            p = Player(s, argv, folder, "Creepstead")
            ready = p.focus()
            tapper = Tapper(p)
            ready = ready and p.hear(MAIN_PROMPT)
            p.proc.send_signal(signal.SIGTERM)
            # Waited for here: finish() would send another SIGTERM.
            try:
                p.proc.wait(20)
                ended_alone = True
            except subprocess.TimeoutExpired:
                ended_alone = False
            tapper.stop()
            rc, out, err, log = p.finish(timeout=5)
            if ready and ended_alone and rc == 0 and STOPPED in log:
                ended += 1
            else:
                cases.check(False, "SIGTERM after Space taps, run %d" % (run + 1),
                            "reached %r, ended %r, status %r, log %r%s" % (ready, ended_alone, rc, log, err[-3000:]))
        cases.eq(ended, RUNS, "SIGTERM after Space taps ends the game in every run")
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
