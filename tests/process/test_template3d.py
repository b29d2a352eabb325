#!/usr/bin/env python3
"""The 3D template mini-game (templates/minigame3d/) from a clean copy, as
the author's guide has an author use it: its module copied into a build
folder's extras, its sounds made from its recipe with tools/sounds/make_sounds.py,
then its own playthrough test run against that folder."""

import os
import shutil
import subprocess
import sys
import tempfile

from enginerun import Cases, build_dir

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TEMPLATE = os.path.join(ROOT, "templates", "minigame3d")
GAME = "beacon_walk"

cases = Cases()
scratch = tempfile.mkdtemp(prefix="kiv-template3d-")
try:
    # A build folder of its own: the engine, the built sounds, and the game.
    os.symlink(os.path.join(build_dir(), "kiv-run"), os.path.join(scratch, "kiv-run"))
    sounds = os.path.join(scratch, "sounds")
    os.makedirs(sounds)
    for name in os.listdir(os.path.join(build_dir(), "sounds")):
        os.symlink(os.path.join(build_dir(), "sounds", name), os.path.join(sounds, name))
    copy = os.path.join(scratch, "template")
    shutil.copytree(TEMPLATE, copy)
    os.makedirs(os.path.join(scratch, "extras"))
    shutil.copy(os.path.join(copy, GAME), os.path.join(scratch, "extras", GAME))

    # luacheck reads it as a game of the house, where the guide's section 6
    # puts the module: the template's folder is not among the checked trees.
    luacheck = shutil.which("luacheck")
    cases.check(luacheck is not None, "luacheck is installed", "tools/install-deps.sh --test installs lua-check")
    if luacheck is not None:
        os.makedirs(os.path.join(scratch, "resources", "extras"))
        shutil.copy(os.path.join(copy, GAME), os.path.join(scratch, "resources", "extras", GAME))
        checked = subprocess.run([luacheck, "--config", os.path.join(ROOT, ".luacheckrc"), "--no-color",
                                  "resources/extras/" + GAME], cwd=scratch, stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=120)
        cases.check(checked.returncode == 0 and "0 warnings / 0 errors in 1 file" in checked.stdout,
                    "luacheck finds the module clean", checked.stdout[-3000:] + checked.stderr[-1000:])

    made = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "sounds", "make_sounds.py"),
                           os.path.join(copy, GAME + ".json"), os.path.join(sounds, GAME)],
                          capture_output=True, text=True, timeout=300)
    cases.check(made.returncode == 0, "the recipe makes the sounds", made.stdout[-2000:] + made.stderr[-2000:])
    count = len(os.listdir(os.path.join(sounds, GAME))) if os.path.isdir(os.path.join(sounds, GAME)) else 0
    cases.eq(count, 4, "one file for each sound of the recipe")

    env = dict(os.environ)
    env["PYTHONPATH"] = HERE + os.pathsep + env.get("PYTHONPATH", "")
    played = subprocess.run([sys.executable, os.path.join(copy, "test_" + GAME + ".py"), scratch],
                            capture_output=True, text=True, env=env, timeout=900)
    print(played.stdout, end="")
    cases.check(played.returncode == 0, "the template's own test passes", played.stderr[-3000:])
finally:
    shutil.rmtree(scratch, ignore_errors=True)
sys.exit(cases.finish())
