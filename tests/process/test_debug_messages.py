#!/usr/bin/env python3
"""The lines a failed sound load leaves in errors.log: one for each, naming
the file and why, in kiv-run and in the game started with --debug; none in
the game without it, which keeps quiet for the player."""

import os
import shutil
import sys

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import Player, closed_port_url, game_folder

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

LOADS = """
kiv.game_window("debug lines", false)
os.execute("mkdir -p folder.ogg")
print(kiv.sound():load("missing.ogg", ""), kiv.sound_pool(1):play_stationary("pool_missing.ogg", false),
  kiv.sound():load("folder.ogg", ""))
"""

with kivtest.Session(display=True, audio=True, speech=False) as s:
    script = write_script(s, "loads.lua", LOADS)
    rc, out, err = s.run([kiv_run, script])
    cases.eq(out.split(), ["false", "-1", "false"], "kiv-run: the loads fail")
    cases.eq(s.errors_log(), "".join([
        "Could not load sound file missing.ogg: missing.\n",
        "Could not load sound file pool_missing.ogg: missing.\n",
        "Could not load sound file folder.ogg: not a regular file.\n",
    ]), "kiv-run: one line for each, naming the file and why")

# The game in a folder without its sounds: the logo and the menu sounds are
# missing.
LOGO_LINE = "Could not load sound file sounds/vkt_logo.opus: missing.\n"
folder = game_folder(build_dir(), ("game",))
try:
    with kivtest.Session() as s:
        for debug in (True, False):
            name = "the game with --debug" if debug else "the game without --debug"
            argv = [os.path.join(folder, "game"), "--house-url=" + closed_port_url()] + (["--debug"] if debug else [])
            p = Player(s, argv, folder, "Creepstead")
            ok = p.focus() and p.skip_logo()
            if ok:
                p.keys("End")
            if ok and p.hear("exit"):
                p.keys("Return")
            rc, out, err, log = p.finish()
            cases.check(ok and rc == 0, name + ": the main menu came and the game ended normally", p.report())
            if debug:
                cases.check(LOGO_LINE in log, name + ": the missing logo is logged", log)
                cases.check("Could not load sound file sounds/menu_move.opus: missing.\n" in log,
                            name + ": and the menu's sounds", log)
            else:
                cases.check("Could not load" not in log, name + ": no load is logged", log)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
