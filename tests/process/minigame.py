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
then calls run_game_<id>(seed) and prints what it returned. The recording
(g.recorder, a SinkRecorder) starts before the game, so g.now() taken when a
key is sent or a text is heard points at the same moment in the recording,
give or take the sink's few milliseconds of latency.
"""

import os
import shutil

from enginerun import build_dir, write_script
from frontend import Player, game_folder
from sink_recorder import SinkRecorder

TITLE = "mini-game test"

DRIVER = """
kiv.game_window("%(title)s", true)
require("requires")
sr = kiv.screen_reader()
music = kiv.sound()
%(prelude)s
require("%(id)s")
local result = run_game_%(id)s(%(seed)s)
print("result: " .. tostring(result))
"""


class MiniGame(Player):
    """Runs run_game_<identifier>(seed) from build/ through kiv-run."""

    def __init__(self, session, identifier, seed=None, extra_env=None, prelude=""):
        """prelude: Lua run before the game is loaded, for a test's own hooks."""
        folder = game_folder(build_dir())
        self.folder = folder
        os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
        shutil.copy(os.path.join(build_dir(), "extras", identifier), os.path.join(folder, "extras", identifier))
        self.recorder = SinkRecorder(session, os.path.join(session.dir, identifier + ".raw"))
        script = write_script(session, "play_%s.lua" % identifier, DRIVER % {
            "title": TITLE, "id": identifier, "seed": "nil" if seed is None else repr(seed), "prelude": prelude})
        Player.__init__(self, session, [os.path.join(folder, "kiv-run"), script], folder, TITLE, extra_env)

    def now(self):
        """Seconds since the recording began."""
        return self.recorder.now()

    def levels(self, start, end):
        """RMS of the left and the right channel between two times (seconds
        into the recording), full scale 1."""
        return self.recorder.levels(start, end)

    def loud_moments(self, threshold_db=-45.0, window=0.02):
        """The start times of the windows whose louder channel is above the
        threshold: where anything was heard."""
        return self.recorder.loud_moments(threshold_db, window)

    def finish(self, timeout=60):
        """Waits for the game to end; returns (result, stdout, stderr,
        errors.log), result being what run_game returned as text, or None."""
        rc, out, err, log = Player.finish(self, timeout)
        self.recorder.stop()
        shutil.rmtree(self.folder, ignore_errors=True)
        result = None
        for line in out.splitlines():
            if line.startswith("result: "):
                result = line[len("result: "):]
        if rc != 0:
            err += "\n[exit status %s]" % rc
        return result, out, err, log
