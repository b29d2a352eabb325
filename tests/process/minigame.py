"""minigame: plays one mini-game of the staged build folder with real keys,
with the speech transcript and a recording of everything the game played.

    with kivtest.Session() as s:
        g = MiniGame(s, "moth_parade", seed=7)
        if g.focus() and g.hear("..."):
            g.keys("Return")
            t = g.now()            # seconds into the recording
            ...
        result, out, err, log = g.finish()   # result: "true", "false", ...
        left, right = g.levels(t, t + 0.5)   # RMS of each channel there

The game runs from a private copy of the game folder (kiv-run, the staged
sounds, the game's own module in extras/), so that tests never share a log.
The driver loads the front end's library as the game does (sr, music and the
shared globals, and no kb: the front end drops its keyboard after the logo),
then calls run_game_<id>(seed) and prints what it returned. The recording starts before the game, so g.now() taken when a key
is sent or a text is heard points at the same moment in the recording, give or
take the sink's few milliseconds of latency.
"""

import array
import math
import os
import shutil
import signal
import subprocess
import time

from enginerun import build_dir, kivtest, write_script
from frontend import Player, game_folder

RATE = 44100
TITLE = "mini-game test"

DRIVER = """
kiv.game_window("%(title)s", true)
require("requires")
sr = kiv.screen_reader()
music = kiv.sound()
require("%(id)s")
local result = run_game_%(id)s(%(seed)s)
print("result: " .. tostring(result))
"""


class MiniGame(Player):
    """Runs run_game_<identifier>(seed) from build/ through kiv-run."""

    def __init__(self, session, identifier, seed=None, extra_env=None):
        folder = game_folder(build_dir())
        self.folder = folder
        os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
        shutil.copy(os.path.join(build_dir(), "extras", identifier), os.path.join(folder, "extras", identifier))
        self.raw = os.path.join(session.dir, identifier + ".raw")
        self._file = open(self.raw, "wb")
        self._recorder = subprocess.Popen(
            ["parec", "-d", session.env["KIV_SINK"] + ".monitor", "--format=s16le", "--rate=%d" % RATE,
             "--channels=2", "--latency-msec=10"],
            stdout=self._file, stderr=subprocess.DEVNULL, env=session.env)
        deadline = time.monotonic() + 10
        while os.path.getsize(self.raw) == 0 and time.monotonic() < deadline:
            time.sleep(0.005)
        self._started = time.monotonic()
        script = write_script(session, "play_%s.lua" % identifier, DRIVER % {
            "title": TITLE, "id": identifier, "seed": "nil" if seed is None else repr(seed)})
        Player.__init__(self, session, [os.path.join(folder, "kiv-run"), script], folder, TITLE, extra_env)
        self._samples = None

    def now(self):
        """Seconds since the recording began."""
        return time.monotonic() - self._started

    def finish(self, timeout=60):
        """Waits for the game to end; returns (result, stdout, stderr,
        errors.log), result being what run_game returned as text, or None."""
        rc, out, err, log = Player.finish(self, timeout)
        self._stop_recording()
        shutil.rmtree(self.folder, ignore_errors=True)
        result = None
        for line in out.splitlines():
            if line.startswith("result: "):
                result = line[len("result: "):]
        if rc != 0:
            err += "\n[exit status %s]" % rc
        return result, out, err, log

    def _stop_recording(self):
        if self._recorder.poll() is None:
            time.sleep(0.3)
            self._recorder.send_signal(signal.SIGTERM)
            self._recorder.wait(10)
        self._file.close()

    def samples(self):
        """The whole recording as interleaved left, right floats (full scale 1)."""
        if self._samples is None:
            self._stop_recording()
            data = array.array("h")
            with open(self.raw, "rb") as f:
                data.frombytes(f.read())
            self._samples = data
        return self._samples

    def levels(self, start, end):
        """RMS of the left and the right channel between two times (seconds
        into the recording), full scale 1."""
        data = self.samples()
        a = max(0, int(start * RATE)) * 2
        b = min(len(data) // 2, int(end * RATE)) * 2
        if b <= a:
            return 0.0, 0.0
        left = data[a:b:2]
        right = data[a + 1:b:2]
        rms = lambda part: math.sqrt(sum(v * v for v in part) / len(part)) / 32768.0
        return rms(left), rms(right)

    def loud_moments(self, threshold_db=-45.0, window=0.02):
        """The start times of the windows whose louder channel is above the
        threshold: where anything was heard."""
        data = self.samples()
        step = int(window * RATE) * 2
        limit = (10 ** (threshold_db / 20.0) * 32768.0) ** 2
        out = []
        for a in range(0, len(data) - step + 1, step):
            left, right = data[a:a + step:2], data[a + 1:a + step:2]
            n = len(left)
            if max(sum(v * v for v in left), sum(v * v for v in right)) / n > limit:
                out.append(a / 2 / RATE)
        return out
