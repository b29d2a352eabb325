#!/usr/bin/env python3
"""Braille through the real brltty (the harness's braille display: brltty's
Virtual driver, no screen or speech driver, 40 cells). What the game speaks is
shown as it is spoken; the display's panning keys read a long text to its end;
a routing key selects in a menu; the "braille" setting gives the display back
and takes it again; the game gives the display back when it ends, by a choice
or on SIGTERM, and brltty shows its own screen again. With no brltty the game
is unchanged."""

import os
import shutil
import signal
import sys

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import MAIN_PROMPT, SETTINGS_PROMPT, Player, closed_port_url, game_folder
from braille_fixture import CELLS, OWN_SCREEN  # noqa: E402 (enginerun puts the harness on the path)

HELP = ("Main menu. Up and Down arrows or I and K move, Home and End go to the first and last item, another letter "
        "goes to the next item starting with it, Enter selects, Escape or Q leaves the game. Control stops speech, F2 "
        "repeats, Page Up and Page Down set the music volume, with Shift the effects volume.")
# The main menu's items below the first, each reached with Down.
MOVES = ["Linear play all games", "Survival mode", "Read instructions", "Read the manual", "Credits", "Settings"]
KNOWN_LOG = "Error in downloading house info connection refused!"

cases = Cases()
folder = game_folder(build_dir(), ("game", "kiv-run"))
GAME = [os.path.join(folder, "game"), "--house-url=" + closed_port_url()]


def start_game(s):
    p = Player(s, GAME, folder, "Creepstead")
    return p, p.focus() and p.skip_logo() and p.hear("Single game play")


def shows(s, text, since=0, timeout=10):
    return s.braille.wait_for(lambda t: t == text, timeout, since) is not None


def press(s, line, timeout=5):
    """A key on the display; the text shown next, or None when nothing changed."""
    since = len(s.braille.visuals())
    s.braille.send(line)
    return s.braille.wait_for(lambda t: True, timeout, since)


def read_to_end(s, length):
    """Every window of the text shown, panning forward until `length`
    characters were read; their cells joined."""
    windows = [s.braille.shown(cells=True)]
    while sum(len(w) for w in windows) < length and len(windows) <= length // CELLS + 1:
        if press(s, "FwinRt") is None:
            break
        windows.append(s.braille.shown(cells=True))
    return "".join(windows).rstrip()


def released(s):
    """brltty's own screen comes back at the display's next key: no client
    holds the display."""
    return press(s, "FwinLt") == OWN_SCREEN or s.braille.shown() == OWN_SCREEN


try:
    try:
        os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    except OSError:
        pass

    with kivtest.Session(braille=True) as s:
        p, ready = start_game(s)
        cases.check(ready, "the main menu comes with a display", p.report())
        cases.check(shows(s, MAIN_PROMPT[:CELLS].rstrip()), "the prompt's first window is shown", s.braille.visuals())
        cases.check(shows(s, "Single game play"), "the first item is shown", s.braille.visuals())
        for item in MOVES:
            since = len(s.braille.visuals())
            p.keys("Down")
            heard = p.hear(item, timeout=10)
            cases.check(heard and shows(s, item, since), "moved to, %r is shown as it is spoken" % item,
                        (p.report(), s.braille.visuals()[-3:]))

        p.keys("F1")
        cases.check(p.hear(HELP, timeout=10) and shows(s, HELP[:CELLS].rstrip()),
                    "the help's first window is shown", s.braille.visuals()[-3:])
        cases.eq(read_to_end(s, len(HELP)), HELP, "the forward panning key reads the help to its end")
        last = (len(HELP) - 1) // CELLS
        cases.eq(press(s, "FwinLt"), HELP[(last - 1) * CELLS:last * CELLS].rstrip(),
                 "the backward panning key goes back a window")

        # On "Settings" (the help kept the place): a routing key over any cell opens it.
        s.braille.send("Route 5")
        cases.check(p.hear(SETTINGS_PROMPT, timeout=10) and shows(s, "Music volume: 100 percent"),
                    "a routing key selects, as Enter does", (p.report(), s.braille.visuals()[-3:]))
        p.keys("Down", "Down", "Down", "Down")
        cases.check(p.hear("Braille: on", timeout=10) and shows(s, "Braille: on"),
                    "Settings has the Braille setting, on", (p.report(), s.braille.visuals()[-3:]))
        p.keys("Return")
        cases.check(p.hear("Braille: off", timeout=10) and released(s),
                    "Braille off gives the display back", s.braille.visuals()[-3:])
        p.keys("Return")
        cases.check(p.hear("Braille: on", timeout=10) and shows(s, "Braille: on", len(s.braille.visuals()) - 1),
                    "Braille on takes it again", s.braille.visuals()[-3:])

        p.keys("Escape")
        p.hear(MAIN_PROMPT, timeout=10)
        p.keys("End")
        cases.check(p.hear("exit", timeout=10) and shows(s, "exit"), "the last item is shown", s.braille.visuals()[-3:])
        s.braille.send("Route 1")
        rc, out, err, log = p.finish(timeout=30)
        cases.eq(rc, 0, "a routing key on \"exit\" ends the game")
        cases.check(released(s), "the game's end gives the display back: brltty shows its own screen",
                    s.braille.visuals()[-3:])

        p, ready = start_game(s)
        cases.check(ready and shows(s, "Single game play", len(s.braille.visuals()) - 3),
                    "the next game takes the display again", s.braille.visuals()[-3:])
        p.proc.send_signal(signal.SIGTERM)
        rc, out, err, log = p.finish(timeout=30)
        cases.eq(rc, 0, "SIGTERM ends the game")
        cases.check(released(s), "a stop on SIGTERM gives the display back", s.braille.visuals()[-3:])

        # The script interface: braille shows without speaking.
        script = write_script(s, "braille.lua", (
            'local sr = kiv.screen_reader()\n'
            'print("has", tostring(sr.has_braille))\n'
            'print("shown", tostring(sr:braille("Shown, not said")))\n'
            'print("said", tostring(sr:speak_any("Said and shown")))\n'))
        s.speech.reset()
        rc, out, err = s.run([os.path.join(folder, "kiv-run"), script], timeout=60)
        cases.check("has\ttrue" in out and "shown\ttrue" in out and "said\ttrue" in out,
                    "with a display, has_braille and braille are true", out + err)
        cases.check("Shown, not said" in s.braille.visuals() and "Said and shown" in s.braille.visuals(),
                    "braille and speak_any show their texts", s.braille.visuals()[-3:])
        said = [t for kind, t in s.speech.events() if kind == "speak"]
        cases.check("Shown, not said" not in said and "Said and shown" in said, "braille speaks nothing", said)

    with kivtest.Session() as s:
        p, ready = start_game(s)
        cases.check(ready, "with no brltty, the main menu comes as before", p.report())
        p.keys("Escape")
        rc, out, err, log = p.finish(timeout=30)
        cases.eq(rc, 0, "with no brltty, Escape ends the game")
        extra = [line for line in log.splitlines() if line != KNOWN_LOG]
        cases.check(len(extra) <= 1, "with no brltty, one log line at most", log)
        script = write_script(s, "braille.lua", (
            'local sr = kiv.screen_reader()\n'
            'print("has", tostring(sr.has_braille))\n'
            'print("shown", tostring(sr:braille("Nowhere")))\n'))
        rc, out, err = s.run([os.path.join(folder, "kiv-run"), script], timeout=60)
        cases.check("has\tfalse" in out and "shown\tfalse" in out,
                    "with no display, has_braille and braille are false", out + err)
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
