#!/usr/bin/env python3
"""An author's loop: the build tree links each mini-game of resources/extras
into extras/, so an error names the file the author edits (in kiv-run and in
the game, through an absolute or a relative link); and with --debug the game
reads a mini-game's file again at every Play, so an edit made while the game
runs is what the next Play runs. Without --debug the first one stays."""

import json
import os
import shutil
import sys
import tempfile

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import HouseServer, Player, closed_port_url, game_folder, games_prompt, options_prompt

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
cases = Cases()

# The build tree's extras: a link to each source file.
source_extras = os.path.join(ROOT, "resources", "extras")
for game in sorted(os.listdir(source_extras)):
    if game.startswith("."):
        continue
    staged = os.path.join(build_dir(), "extras", game)
    cases.check(os.path.islink(staged) and os.path.realpath(staged) == os.path.realpath(os.path.join(source_extras, game)),
                "the build tree stages extras/%s as a link to resources/extras/%s" % (game, game),
                os.readlink(staged) if os.path.islink(staged) else "not a link")

ECHO = 'function run_game_echo()\n  sr:speak_any("%s")\n  return false\nend\n'
FIRST, SECOND = "Echo, first edit.", "Echo, second edit."
# Breaks at its line 3.
BOOM = 'function run_game_boom()\n  local t = nil\n  return t.field\nend\n'

scratch = tempfile.mkdtemp(prefix="kiv-author-")
folder = game_folder(build_dir(), ("game", "kiv-run"))
try:
    # The author's tree, staged into the game folder as the build does it;
    # boom through a relative link too.
    sources = os.path.join(scratch, "resources", "extras")
    os.makedirs(sources)
    echo_source = os.path.join(sources, "echo")
    boom_source = os.path.join(sources, "boom")
    with open(boom_source, "w") as f:
        f.write(BOOM)
    os.symlink(echo_source, os.path.join(folder, "extras", "echo"))
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))

    with kivtest.Session() as s:
        # (what, the link in extras/boom)
        for what, link in (("an absolute link", boom_source),
                           ("a relative link", os.path.relpath(boom_source, os.path.join(folder, "extras")))):
            name = "kiv-run, a staged mini-game's error through " + what
            boom = os.path.join(folder, "extras", "boom")
            if os.path.lexists(boom):
                os.remove(boom)
            os.symlink(link, boom)
            script = write_script(s, "try.lua", 'kiv.game_window("Creepstead", false)\nrequire("requires")\n'
                                  'sr = kiv.screen_reader()\nrun_game("boom")\n')
            rc, out, err = s.run([os.path.join(folder, "kiv-run"), script, "--house-url=" + closed_port_url()],
                                 cwd=folder)
            # A long path is cut at its start in an error; its end names the file.
            named = [l for l in err.splitlines() if ":3: attempt to index" in l or "in function 'run_game'" in l]
            cases.eq(rc, 1, name + ": status 1")
            cases.check(len(named) >= 2 and all("/resources/extras/boom:3:" in l for l in named)
                        and boom + ":" not in err, name + ": the error and its traceback name the source file",
                        err[-2000:])

    with kivtest.Session() as s, HouseServer() as server:
        os.remove(os.path.join(folder, "extras", "boom"))
        os.symlink(boom_source, os.path.join(folder, "extras", "boom"))
        server.body = json.dumps([{"name": "hall", "sound": "sounds/none.opus", "games": ["echo", "boom"]}]).encode()
        # (what, the game's arguments, the title the second Play says)
        for what, args, second in (("--debug", ["--debug"], SECOND), ("without --debug", [], FIRST)):
            name = "the game " + what
            with open(echo_source, "w") as f:
                f.write(ECHO % FIRST)
            p = Player(s, [os.path.join(folder, "game"), "--house-url=" + server.url] + args, folder, "Creepstead")
            ok = p.focus() and p.skip_logo() and p.hear("Single game play")
            if ok:
                p.keys("Return")
            for heard in ("hall", "echo", "Play"):
                ok = ok and p.hear(heard)
                if ok:
                    p.keys("Return")
            cases.check(ok and p.hear(FIRST), name + ": the first Play says the first title", p.report())
            ok = p.hear(options_prompt("echo")) and p.hear("Play")
            with open(echo_source, "w") as f:
                f.write(ECHO % SECOND)
            if ok:
                p.keys("Return")
            ok = ok and p.hear(options_prompt("echo"))
            since = p.texts()[-12:]
            said = [t for t in since if t in (FIRST, SECOND)]
            cases.check(ok and said[-1:] == [second], name + ": after an edit, Play says %r" % second, since)
            # A game that breaks: the log names its source.
            p.keys("Escape")
            ok = p.hear(games_prompt("hall")) and p.hear("echo")
            if ok:
                p.keys("Down")
            for heard in ("boom", "Play"):
                ok = ok and p.hear(heard)
                if ok:
                    p.keys("Return")
            cases.check(ok and p.hear("boom stopped because of an error."), name + ": boom broke", p.report())
            p.hold_until("Return", options_prompt("boom"), first_wait=0.5, every=3.0)
            p.proc.terminate()
            rc, out, err, log = p.finish()
            line = [l for l in log.splitlines() if l.startswith("The mini-game boom stopped because of an error: ")]
            staged = os.path.join(folder, "extras", "boom")
            cases.check(line and (boom_source + ":3: attempt to index") in line[0] and staged + ":" not in log,
                        name + ": errors.log names the source file of the game that broke", log[-2000:])
            cases.eq(rc, 0, name + ": the game ends normally")
finally:
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(scratch, ignore_errors=True)
sys.exit(cases.finish())
