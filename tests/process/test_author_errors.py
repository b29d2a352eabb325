#!/usr/bin/env python3
"""What an author sees of a script error. kiv-run: the error with its
traceback on standard error and status 1, besides the "ERR: " line, for an
escaped error, a stack overflow and a file that does not compile. SIGTERM
and SIGINT end a run through its normal shutdown, wherever the script
waits, and every line logged before them is in errors.log; standard error
says where the stop found the script. The game:
a mini-game that raises an error mid-play stops alone (the player is told,
errors.log gets the traceback, the menus answer again), in single play and
in linear play, which goes on to the next game; so does one that breaks on
the way out (frontend.BAD_GAMES). An error's text is cut to a bound in every
line it makes."""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import (BAD_GAMES, MAIN_PROMPT, ROOM_PROMPT, HouseServer, Player, bad_games_logged, game_folder,
                      games_prompt, options_prompt, write_bad_games, write_minigame)

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

# (what, script, the file:line standard error must name, what else it must hold)
SCRIPTS = [
    ("an escaped error", 'local function deeper()\n  error("it broke")\nend\ndeeper()\n',
     "errors.lua:2:", ["it broke", "stack traceback:", "errors.lua:4:"]),
    ("a stack overflow", "local function f(n)\n  return 1 + f(n + 1)\nend\nf(1)\n",
     "errors.lua:2:", ["stack overflow", "stack traceback:"]),
    ("a file that does not compile", "x = 1\nfunction (\n", "errors.lua:2:", []),
    ("an error value that is not text", "error({})\n", "errors.lua:1:", ["stack traceback:"]),
    ("an error message over the bound", 'error(string.rep("m", 64 * 1024 * 1024))\n', "errors.lua:1:",
     ["m" * 4000 + "... [cut: ", " bytes in all]\nstack traceback:"]),
]
# The text of an error is cut to 4096 bytes in the log and on standard error.
LONGEST_ERR_LINE = len("ERR: ") + 4096 + 100

with kivtest.Session(display=False, audio=False, speech=False) as s:
    for what, text, place, holds in SCRIPTS:
        script = write_script(s, "errors.lua", text)
        rc, out, err = s.run([kiv_run, script])
        log = s.errors_log() or ""
        cases.eq(rc, 1, "kiv-run, %s: status 1" % what)
        cases.check(place in err, "kiv-run, %s: standard error names %s" % (what, place), err[-2000:])
        for h in holds:
            cases.check(h in err, "kiv-run, %s: standard error holds %r" % (what, h), err[-2000:])
        errors = [l for l in log.splitlines() if l.startswith("ERR: ")]
        cases.eq(len(errors), 1, "kiv-run, %s: one ERR line in errors.log" % what)
        cases.check(max(len(l) for l in log.splitlines() + [""]) < LONGEST_ERR_LINE and len(err) < 64 * 1024,
                    "kiv-run, %s: the ERR line and standard error are bounded" % what, (len(log), len(err)))
    script = write_script(s, "fine.lua", 'print("fine")\n')
    rc, out, err = s.run([kiv_run, script])
    cases.check(rc == 0 and out == "fine\n" and err == "",
                "kiv-run, a script that runs to its end: status 0, nothing on standard error", "%r %r %r" % (rc, out, err))

with kivtest.Session() as s:
    # Stopped where it waits: in kiv.rest, behind a pcall that would swallow
    # an error, in a menu waiting for a key.
    WAITS = [
        ("a rest", 'while true do kiv.rest(0.05) end'),
        ("a rest inside pcall", 'while true do pcall(kiv.rest, 1) end'),
        ("a menu", 'kiv.game_window("stop test", true)\nlocal m = kiv.create_menu({"one", "two"}, {})\n'
                   'print("ready")\nm:run_extended("", "Choose", 1, false)\nwhile true do kiv.rest(1) end'),
    ]
    for what, body in WAITS:
        for sig in (signal.SIGTERM, signal.SIGINT):
            name = "%s, %s" % (what, signal.Signals(sig).name)
            text = 'kiv.log("logged before the signal\\n")\n' + ('' if "ready" in body else 'print("ready")\n') + body
            script = write_script(s, "stop.lua", text)
            env = dict(s.env)
            env.update(kivtest.sanitizer_env(kiv_run))
            p = subprocess.Popen([kiv_run, script], cwd=s.work, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            ready = p.stdout.readline().strip() == "ready"
            time.sleep(0.3)
            p.send_signal(sig)
            try:
                out, err = p.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                out, err = p.communicate()
                err += "\n[still running 30 s after the signal]"
            log = s.errors_log() or ""
            cases.check(ready, "%s: the script was waiting" % name, err[-1000:])
            cases.eq(p.returncode, 0, "%s: a normal end, status 0" % name)
            cases.eq(log, "logged before the signal\nStopped on request.\n",
                     "%s: the log holds the line before it, then the stop" % name)
            cases.check(err.startswith("Stopped on request.\nstack traceback:\n\t") and script + ":" in err,
                        "%s: standard error says where the script was, with its traceback" % name, err[-2000:])

    # Even a kill leaves every line logged before it: the log is written line
    # by line.
    script = write_script(s, "kill.lua", 'kiv.log("one line\\n") kiv.log("and a second\\n") print("ready")\n'
                          'while true do kiv.rest(0.05) end')
    p = subprocess.Popen([kiv_run, script], cwd=s.work, env=s.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    p.stdout.readline()
    p.kill()
    p.wait(30)
    cases.eq(s.errors_log(), "one line\nand a second\n", "SIGKILL: the lines logged before it are in errors.log")


# A house of two rooms: the first game breaks after it has begun, the second
# plays and returns a score.
HOUSE = [{"name": "hall", "sound": "sounds/none.opus", "games": ["boom"]},
         {"name": "study", "sound": "sounds/none.opus", "games": ["calm"]}]
BOOM = 'sr:speak_any("Boom begins.")\nkiv.rest(0.3)\nlocal t = nil\nreturn t.field'
CALM = 'sr:speak_any("Calm game.")\nkiv.rest(0.3)\nreturn false, 7'
STOPPED = "boom stopped because of an error."

folder = game_folder(build_dir(), ("game",))
try:
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    write_minigame(folder, "boom", BOOM)
    write_minigame(folder, "calm", CALM)
    with kivtest.Session() as s, HouseServer() as server:
        server.body = json.dumps(HOUSE).encode()

        def leave(p):
            """From the main menu: End, then Enter on "exit"; what finish gives."""
            p.keys("End")
            if p.hear("exit"):
                p.keys("Return")
            return p.finish()

        def traceback_logged(what, log):
            lines = log.splitlines()
            at = [i for i, l in enumerate(lines) if l.startswith("The mini-game boom stopped because of an error: ")]
            cases.check(len(at) == 1 and "attempt to index" in lines[at[0]], what + ": errors.log has the error", log)
            cases.check(at and "stack traceback:" in lines[at[0] + 1] and "extras/boom:5:" in log,
                        what + ": and its traceback, naming the game's file and line", log)
            cases.check("ERR:" not in log, what + ": no ERR line: nothing escaped", log)

        p = Player(s, [os.path.join(folder, "game"), "--house-url=" + server.url], folder, "Creepstead")
        ok = p.focus() and p.skip_logo() and p.hear("Single game play")
        if ok:
            p.keys("Return")
        ok = ok and p.hear("hall")
        if ok:
            p.keys("Return")
        ok = ok and p.hear("boom")
        if ok:
            p.keys("Return")
        ok = ok and p.hear("Play")
        if ok:
            p.keys("Return")
        cases.check(ok and p.hear("Boom begins."), "single play: the game began", p.report())
        cases.check(p.hear(STOPPED), "single play: the player hears that it stopped", p.report())
        cases.check(p.hold_until("Return", options_prompt("boom"), first_wait=0.5, every=3.0),
                    "single play: Enter closes it; the game's options come back", p.report())
        if p.hear("Play"):
            p.keys("Down")
        cases.check(p.hear("learn sounds"), "single play: the menu answers keys", p.report())
        p.keys("Escape")
        p.hear("boom")
        p.keys("Escape")
        p.hear("hall")
        p.keys("Escape")
        p.hear(MAIN_PROMPT)
        rc, out, err, log = leave(p)
        cases.eq(rc, 0, "single play: the game ends normally")
        traceback_logged("single play", log)

        p = Player(s, [os.path.join(folder, "game"), "--house-url=" + server.url], folder, "Creepstead")
        ok = p.focus() and p.skip_logo() and p.hear("Single game play")
        if ok:
            p.keys("Down")
        if ok and p.hear("Linear play all games"):
            p.keys("Return")
        cases.check(p.hear("Boom begins."), "linear play: the game began", p.report())
        cases.check(p.hear(STOPPED), "linear play: the player hears that it stopped", p.report())
        cases.check(p.hold_until("Return", "Calm game.", first_wait=0.5, every=3.0),
                    "linear play: Enter goes on to the next game", p.report())
        summary = p.press_until_like("space", r"Linear play is over\. You played every game in the house\. "
                                     r"Games played: 2\. Total score: 7\.")
        cases.check(summary is not None, "linear play: the summary counts both games", p.report())
        p.hold_until("Return", MAIN_PROMPT, first_wait=0.5, every=3.0)
        p.hear("Single game play")
        rc, out, err, log = leave(p)
        cases.eq(rc, 0, "linear play: the game ends normally")
        traceback_logged("linear play", log)

        # Single play of each game that breaks on the way out: the game's
        # options come back and answer keys, then the room's list.
        write_bad_games(folder)
        server.body = json.dumps([{"name": "workshop", "sound": "sounds/none.opus",
                                   "games": [g[0] for g in BAD_GAMES]}]).encode()
        p = Player(s, [os.path.join(folder, "game"), "--house-url=" + server.url], folder, "Creepstead")
        ok = p.focus() and p.skip_logo() and p.hear("Single game play")
        if ok:
            p.keys("Return")
        if ok and p.hear("workshop"):
            p.keys("Return")
        for i, (identifier, _, said) in enumerate(BAD_GAMES):
            what = "single play, " + identifier
            spoken = identifier.replace("_", " ")
            first = BAD_GAMES[0][0].replace("_", " ")
            if i and p.hear(games_prompt("workshop")) and p.hear(first):
                p.keys(*["Down"] * i)
            if p.hear(spoken):
                p.keys("Return")
            if p.hear("Play"):
                p.keys("Return")
            if any(rx.startswith("stopped") for rx in said):
                cases.check(p.hear(spoken + " stopped because of an error."), what + ": the player hears it stopped",
                            p.report())
                p.hold_until("Return", options_prompt(spoken), first_wait=0.5, every=3.0)
            else:
                p.hear(options_prompt(spoken))
            if p.hear("Play"):
                p.keys("Down")
            cases.check(p.hear("learn sounds"), what + ": the game's options come back and answer keys", p.report())
            p.keys("Escape")
        if p.hear(games_prompt("workshop")):
            p.keys("Escape")
        if p.hear(ROOM_PROMPT):
            p.keys("Escape")
        cases.check(p.hear(MAIN_PROMPT), "single play of the bad games: the main menu comes back", p.report())
        rc, out, err, log = leave(p)
        cases.eq(rc, 0, "single play of the bad games: the game ends normally")
        cases.check("ERR:" not in log, "single play of the bad games: nothing escaped", log[-2000:])
        bad_games_logged(cases, "single play", log)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
