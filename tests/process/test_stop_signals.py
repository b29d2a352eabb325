#!/usr/bin/env python3
"""SIGTERM and SIGINT end the engine even while a script is busy in a loop
LuaJIT compiled, where no debug hook runs: after a short grace the process
ends with its log flushed and a last line saying so. A script that reaches
a step (interpreted, or resting in kiv.rest) still ends through the normal
shutdown with "Stopped on request.". Both in kiv-run and for a mini-game
inside the game; a second signal during the grace changes nothing. kiv-run
says on standard error where the stop found the script: its traceback, or
for a compiled loop the file, line and function where LuaJIT compiled it."""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import HouseServer, Player, game_folder, where_stuck, write_minigame

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

NORMAL = "Stopped on request."
BUSY = "Stopped on request while a script was busy."
COMPILED = "local i = 0\nwhile true do i = i + 1 end\n"
INTERPRETED = "jit.off()\n" + COMPILED
RESTING = "while true do kiv.rest(0.05) end\n"
LONG_REST = "while true do pcall(kiv.rest, 5) end\n"


def ended(proc, timeout=10):
    """Waits for the end; returns (status or None when still running,
    standard error as text); a process still running is killed."""
    try:
        _, err = proc.communicate(timeout=timeout)
        rc = proc.returncode
    except subprocess.TimeoutExpired:
        stacks = where_stuck(proc.pid).decode(errors="replace")
        proc.kill()
        _, err = proc.communicate()
        rc = None
    if isinstance(err, bytes):
        err = err.decode(errors="replace")
    if rc is None:
        err += "\n[still running %d s after the signals]\n%s" % (timeout, stacks[-3000:])
    return rc, err


def send(proc, signals):
    for i, sig in enumerate(signals):
        if i:
            time.sleep(0.2)  # the next one falls inside the grace
        proc.send_signal(sig)


def last_line(log):
    lines = log.splitlines()
    return lines[-1] if lines else None


# Each script starts with these two lines; its loop follows from line 3.
PROLOGUE = 'kiv.log("logged before the signal\\n")\nprint("ready")\n'
SPIN = "local function spin()\n  while true do end\nend\nspin()\n"
TRACEBACK = "Stopped on request.\nstack traceback:\n"


def compiled_at(line, function):
    return "Stopped on request while a script was busy, in code LuaJIT compiled, at {script}:%d, in %s.\n" % (
        line, function)


# (what, the script's loop, the signals sent, errors.log's last line, what
# standard error says, {script} the script's path)
KIV_RUN_CASES = [
    ("a compiled loop, SIGTERM", COMPILED, [signal.SIGTERM], BUSY, compiled_at(4, "the main chunk")),
    ("a compiled loop, SIGINT", COMPILED, [signal.SIGINT], BUSY, compiled_at(4, "the main chunk")),
    ("a compiled loop, SIGTERM twice", COMPILED, [signal.SIGTERM, signal.SIGTERM], BUSY,
     compiled_at(4, "the main chunk")),
    ("while true do end, SIGTERM", "while true do end\n", [signal.SIGTERM], BUSY, compiled_at(3, "the main chunk")),
    ("a compiled loop in a function, SIGTERM", SPIN, [signal.SIGTERM], BUSY,
     compiled_at(4, "the function defined at line 3")),
    ("an interpreted loop (jit.off), SIGTERM", INTERPRETED, [signal.SIGTERM], NORMAL,
     TRACEBACK + "\t{script}:5: in main chunk\n"),
    ("an interpreted loop in a function, SIGTERM", "jit.off()\n" + SPIN, [signal.SIGTERM], NORMAL,
     TRACEBACK + "\t{script}:5: in function 'spin'\n\t{script}:7: in main chunk\n"),
    ("a rest, SIGINT", RESTING, [signal.SIGINT], NORMAL, TRACEBACK + "\t{script}:3: in main chunk\n"),
    ("a rest, SIGTERM twice", RESTING, [signal.SIGTERM, signal.SIGTERM], NORMAL,
     TRACEBACK + "\t{script}:3: in main chunk\n"),
    ("a long rest inside pcall, before any window, SIGTERM", LONG_REST, [signal.SIGTERM], NORMAL,
     TRACEBACK + "\t{script}:3: in main chunk\n"),
]

with kivtest.Session(display=False, audio=False, speech=False) as s:
    for what, loop, signals, last, said in KIV_RUN_CASES:
        name = "kiv-run, " + what
        script = write_script(s, "stop.lua", PROLOGUE + loop)
        env = dict(s.env)
        env.update(kivtest.sanitizer_env(kiv_run))
        p = subprocess.Popen([kiv_run, script], cwd=s.work, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        ready = p.stdout.readline().strip() == "ready"
        time.sleep(0.3)  # long enough for the loop to be compiled
        send(p, signals)
        rc, err = ended(p)
        log = s.errors_log() or ""
        cases.check(ready, name + ": the script was running", err[-1000:])
        cases.eq(rc, 0, name + ": the process ended, status 0")
        cases.eq(last_line(log), last, name + ": errors.log's last line says how it ended")
        cases.eq(log, "logged before the signal\n%s\n" % last, name + ": and every line before it is there")
        cases.eq(err, said.format(script=script), name + ": standard error says where the script was")


# The same in the game: at the main menu (whose shutdown, taking the music
# down, lasts longer than the grace), and in a mini-game the player started.
# (what, the mini-game's loop or None for the main menu, the signals sent,
# errors.log's last line)
GAME_CASES = [
    ("the main menu, SIGTERM", None, [signal.SIGTERM], NORMAL),
    ("a mini-game in a compiled loop, SIGTERM", COMPILED, [signal.SIGTERM], BUSY),
    ("a mini-game in a compiled loop, SIGINT twice", COMPILED, [signal.SIGINT, signal.SIGINT], BUSY),
    ("a mini-game resting, SIGTERM", RESTING, [signal.SIGTERM], NORMAL),
]

folder = game_folder(build_dir(), ("game",))
try:
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    with kivtest.Session() as s, HouseServer() as server:
        server.body = json.dumps([{"name": "hall", "sound": "sounds/none.opus", "games": ["loop"]}]).encode()
        for what, loop, signals, last in GAME_CASES:
            name = "the game, " + what
            write_minigame(folder, "loop", 'kiv.log("logged before the signal\\n")\n'
                           'sr:speak_any("The loop begins.")\n' + (loop or ""))
            p = Player(s, [os.path.join(folder, "game"), "--house-url=" + server.url], folder, "Creepstead")
            ok = p.focus() and p.skip_logo() and p.hear("Single game play")
            if loop:
                if ok:
                    p.keys("Return")
                for heard in ("hall", "loop", "Play"):
                    ok = ok and p.hear(heard)
                    if ok:
                        p.keys("Return")
                ok = ok and p.hear("The loop begins.")
            cases.check(ok, name + ": the game was where the case stops it", p.report())
            time.sleep(0.3)
            send(p.proc, signals)
            rc, err = ended(p.proc)
            log = s.errors_log(folder) or ""
            cases.eq(rc, 0, name + ": the process ended, status 0")
            cases.eq(last_line(log), last, name + ": errors.log's last line says how it ended")
            if loop:
                cases.check(log.endswith("logged before the signal\n%s\n" % last),
                            name + ": the mini-game's line is there just before it", log[-2000:])
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
