#!/usr/bin/env python3
"""`cmake --install` into a temporary prefix: the game folder, the launcher on
PATH, the desktop entry and the icon; then the installed engine runs from its
folder made read-only, the way the launcher starts the game, and its
errors.log goes to the user's data folder."""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

from enginerun import Cases, build_dir, kivtest, without_write_override, write_script

SOUNDS = ["vkt_logo.opus", "menu_music.opus", "menu_move.opus", "menu_select.opus",
          "walk_on_porch.opus", "walk_in_backyard.opus", "walk_into_celler.opus"]
TEXTS = ["README", "credits.txt", "manual.txt"]

# What the installed game does at start, in small: open its window, play a
# staged sound from its own folder, log a line, and leave on Escape (as the
# logo and the main menu do). Bounded: it gives up after 10 s.
SCRIPT = """
kiv.game_window("Creepstead", true)
local s = kiv.sound()
print("loaded", tostring(s:load("sounds/menu_select.opus", "")), tostring(s:play()))
kiv.log("installed engine ran\\n")
local kb = kiv.keyboard()
local waited, escape = 0, false
while not escape and waited < 10 do
  escape = kb:key_pressed(kiv.keys.KEY_ESCAPE)
  kiv.rest(0.005)
  waited = waited + 0.005
end
print("left on", escape and "Escape" or "time")
"""

cases = Cases()
prefix = tempfile.mkdtemp(prefix="kiv-install-")
game_dir = os.path.join(prefix, "share", "creepstead")


def press_escape_until(proc_done, window_title):
    """Escape into the game's window every half second until the run ends,
    held for a moment as a player's finger does: a press and release within
    one poll of a keyboard would not count."""
    def xdo(*args):
        return subprocess.run(["xdotool"] + list(args), env=session.env, capture_output=True,
                              text=True).stdout
    while not proc_done.is_set():
        found = xdo("search", "--name", "^%s$" % window_title).split()
        if found:
            xdo("windowfocus", "--sync", found[-1])
            xdo("keydown", "Escape")
            time.sleep(0.1)
            xdo("keyup", "Escape")
        time.sleep(0.5)


try:
    proc = subprocess.run(["cmake", "--install", build_dir(), "--prefix", prefix],
                          capture_output=True, text=True)
    cases.eq(proc.returncode, 0, "cmake --install succeeds")
    if proc.returncode:
        print(proc.stdout + proc.stderr)

    for name in ["game", "kiv-run", "creepstead"]:
        path = os.path.join(game_dir, name)
        cases.check(os.access(path, os.X_OK), "installed and executable: " + name, path)
    for name in TEXTS + ["sounds/" + s for s in SOUNDS]:
        cases.check(os.path.isfile(os.path.join(game_dir, name)), "installed: " + name)
    cases.check(os.path.isdir(os.path.join(game_dir, "extras")), "installed: extras/")
    launcher = os.path.join(prefix, "bin", "creepstead")
    cases.eq(os.path.realpath(launcher),
             os.path.realpath(os.path.join(game_dir, "creepstead")), "the launcher on PATH leads to the game folder's launcher")
    desktop = os.path.join(prefix, "share", "applications", "creepstead.desktop")
    entry = open(desktop).read() if os.path.isfile(desktop) else ""
    cases.check('Exec="%s"' % launcher in entry and "Icon=creepstead\n" in entry
                and entry.startswith("[Desktop Entry]\n"),
                "desktop entry starts the launcher, with its icon", entry)
    icon = os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", "creepstead.svg")
    try:
        root = ET.parse(icon).getroot()
        cases.eq(root.tag, "{http://www.w3.org/2000/svg}svg", "icon is an SVG")
    except (OSError, ET.ParseError) as e:
        cases.check(False, "icon is an SVG", str(e))

    subprocess.run(["chmod", "-R", "a-w", prefix], check=True)
    with kivtest.Session() as session:
        script = write_script(session, "installed.lua", SCRIPT)
        engine = os.path.join(game_dir, "kiv-run")
        # The game itself, by the launcher on PATH: the logo and the main menu,
        # both left with Escape. (run = [engine, script] tries the bare engine.)
        run = [launcher]
        done = threading.Event()
        keys = threading.Thread(target=press_escape_until, args=(done, "Creepstead"))
        keys.start()
        try:
            rc, out, err = session.run(without_write_override(run), cwd=game_dir, timeout=60,
                                       extra_env=kivtest.sanitizer_env(os.path.join(game_dir, "game")))
        finally:
            done.set()
            keys.join()
        cases.eq(rc, 0, "the installed engine exits normally")
        if run[0] == launcher:
            said = [text for kind, text in session.speech.events() if kind == "speak"]
            cases.check("Single game play" in said, "the main menu was reached and spoken", repr(said))
        if run[0] == engine:
            cases.check("loaded\ttrue\ttrue" in out, "a staged sound loads and plays", out + err)
            cases.check("left on\tEscape" in out, "Escape in the window ends the run", out + err)
        cases.check(not os.path.exists(os.path.join(game_dir, "errors.log")),
                    "nothing written in the read-only game folder")
        data_log = os.path.join(session.env["XDG_DATA_HOME"], "VKT Solutions", "Creepstead",
                                "errors.log")
        log = open(data_log, encoding="latin-1").read() if os.path.isfile(data_log) else None
        cases.check(log is not None, "errors.log is in the user's data folder", data_log)
        if run[0] == engine:
            cases.check(log and "installed engine ran\n" in log, "the log in use is that one", log)
        cases.check(log is not None and "ERR: " not in log, "no ERR: line", log)
finally:
    subprocess.run(["chmod", "-R", "u+w", prefix])
    shutil.rmtree(prefix, ignore_errors=True)


def exec_program(entry):
    """The program an entry's Exec line starts, read as the desktop entry
    rules say: the value's escapes, then the quoted argument, then %%."""
    line = next((l[5:] for l in entry.splitlines() if l.startswith("Exec=")), "")
    general = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    value = re.sub(r"\\(.)", lambda m: general.get(m.group(1), "\\" + m.group(1)), line)
    if not (len(value) >= 2 and value[0] == value[-1] == '"'):
        return None
    inner, out, i = value[1:-1], "", 0
    while i < len(inner):
        if inner[i] == "\\" and i + 1 < len(inner):
            out, i = out + inner[i + 1], i + 2
        elif inner[i] in '"`$\\':
            return None  # must have been escaped
        else:
            out, i = out + inner[i], i + 1
    return out.replace("%%", "%") if "%" not in out.replace("%%", "") else None


# A prefix holding the characters the rules treat specially (not a
# backslash: cmake --install itself refuses one).
odd = tempfile.mkdtemp(prefix='kiv 100% "odd" $HOME `x`-')
try:
    proc = subprocess.run(["cmake", "--install", build_dir(), "--prefix", odd], capture_output=True, text=True)
    cases.eq(proc.returncode, 0, "cmake --install into an odd prefix succeeds")
    desktop = os.path.join(odd, "share", "applications", "creepstead.desktop")
    entry = open(desktop).read() if os.path.isfile(desktop) else ""
    cases.eq(exec_program(entry), os.path.join(odd, "bin", "creepstead"),
             "the odd prefix's desktop entry starts its launcher")
finally:
    shutil.rmtree(odd, ignore_errors=True)

sys.exit(cases.finish())
