#!/usr/bin/env python3
"""Braille beside a desktop reader on the same brltty (the harness's brltty,
no screen driver). The desktop reader's stand-in is another BrlAPI client
that takes the display first, as Orca does, and writes its own text. While
the game runs its texts are on the display; when it ends (Escape at the main
menu), when "Braille" is turned off and when it stops on SIGTERM, the display
shows the desktop reader's text again, the desktop reader is still connected,
its next write shows and the display's keys reach it. A game killed after
opening a browser leaves the display to the desktop reader too: the browser
does not inherit the game's connection."""

import os
import shutil
import signal
import subprocess
import sys

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import MAIN_PROMPT, Player, closed_port_url, game_folder
from braille_fixture import CELLS, DesktopReader  # noqa: E402 (enginerun puts the harness on the path)

DESKTOP = "Desktop reader"
GAME_TEXT = "A game"
# The desktop reader's last text: what the display shows once the game lets go.
desktop_text = [DESKTOP]

cases = Cases()
folder = game_folder(build_dir(), ("game",))
KIV_RUN = os.path.join(build_dir(), "kiv-run")
GAME = [os.path.join(folder, "game"), "--house-url=" + closed_port_url()]


def shows(s, text, since=0, timeout=10):
    return s.braille.wait_for(lambda t: t == text, timeout, since) is not None


def key_reaches(s, reader, key, tries=10):
    """The display's key reaches the desktop reader, pressed again every 2 s:
    brltty may see a killed client's end only after the first press."""
    for _ in range(tries):
        since = len(reader.said())
        s.braille.send(key)
        if reader.wait_key(key, since, timeout=2):
            return True
    return False


def end_by_escape(s, p):
    p.keys("Escape")
    return p.finish(timeout=30)[0]


def end_by_sigterm(s, p):
    p.proc.send_signal(signal.SIGTERM)
    return p.finish(timeout=30)[0]


def braille_off(s, p):
    """"Braille" turned off in Settings while the game runs on, then on again;
    the game then stops on SIGTERM."""
    p.keys("End", "Up")
    p.hear("Settings", timeout=10)
    p.keys("Return")
    p.hear("Music volume: 100 percent", timeout=10)
    p.keys("Down", "Down", "Down", "Down")
    p.hear("Braille: on", timeout=10)
    since = len(s.braille.visuals())
    p.keys("Return")
    cases.check(p.hear("Braille: off", timeout=10) and shows(s, desktop_text[0], since),
                "Braille off: the desktop reader's text is shown again while the game runs",
                (p.report(), s.braille.visuals()[-3:]))
    since = len(s.braille.visuals())
    p.keys("Return")
    cases.check(p.hear("Braille: on", timeout=10) and shows(s, "Braille: on", since),
                "Braille on again: the game's text is shown over the desktop reader's",
                (p.report(), s.braille.visuals()[-3:]))
    return end_by_sigterm(s, p)


# (how the game's hold ends, what does it)
ENDINGS = [
    ("Escape at the main menu", end_by_escape),
    ("SIGTERM", end_by_sigterm),
    ("Braille off in Settings", braille_off),
]

try:
    try:
        os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(folder, "sounds"))
    except OSError:
        pass

    with kivtest.Session(braille=True) as s:
        reader = DesktopReader(s.dir, s.env)
        try:
            cases.check(reader.start(), "the desktop reader takes the display", reader.said())
            cases.check(reader.write(DESKTOP) and shows(s, DESKTOP), "the desktop reader's text is shown",
                        (reader.said(), s.braille.visuals()))
            for n, (ending, end) in enumerate(ENDINGS, 1):
                since = len(s.braille.visuals())
                p = Player(s, GAME, folder, "Creepstead")
                ready = p.focus() and p.skip_logo() and p.hear("Single game play")
                cases.check(ready, "%s: the main menu comes beside the desktop reader" % ending, p.report())
                prompt = next((t for t in p.texts() if MAIN_PROMPT in t), MAIN_PROMPT)[:CELLS].rstrip()
                cases.check(shows(s, prompt, since), "%s: the game's prompt is shown" % ending,
                            (prompt, s.braille.visuals()[since:][-3:]))
                since = len(s.braille.visuals())
                p.keys("Down")
                cases.check(p.hear("Linear play all games", timeout=10) and
                            shows(s, "Linear play all games", since),
                            "%s: a moved-to item is shown" % ending, s.braille.visuals()[-3:])
                # Written while the game holds the display: kept for when it gives it back.
                desktop_text[0] = "%s, behind %d" % (DESKTOP, n)
                keys_before = len(reader.said())
                cases.check(reader.write(desktop_text[0]), "%s: the desktop reader writes behind the game" % ending,
                            reader.said()[-3:])
                since = len(s.braille.visuals())
                rc = end(s, p)
                cases.eq(rc, 0, "%s: the game ends" % ending)
                cases.check(shows(s, desktop_text[0], since) or s.braille.shown() == desktop_text[0],
                            "%s: the display shows the desktop reader's text again" % ending,
                            s.braille.visuals()[since:][-3:])
                cases.check(reader.alive(), "%s: the desktop reader is still connected" % ending, reader.said()[-3:])
                again = "%s, again %d" % (DESKTOP, n)
                since = len(s.braille.visuals())
                cases.check(reader.write(again) and shows(s, again, since),
                            "%s: the desktop reader's next write is shown" % ending, s.braille.visuals()[since:])
                desktop_text[0] = again
                for key in ("FwinRt", "Route 3"):
                    keys_from = len(reader.said())
                    s.braille.send(key)
                    cases.check(reader.wait_key(key, keys_from), "%s: the display's %s reaches the desktop reader"
                                % (ending, key), reader.said()[keys_before:])

            # Killed, the game gives nothing back itself; brltty drops its
            # connection at once unless a program it started (xdg-open's
            # browser, here a sleep left behind by a stand-in) still holds it.
            record = os.path.join(s.dir, "browser.pid")
            opener = os.path.join(s.dir, "bin")
            os.makedirs(opener, exist_ok=True)
            with open(os.path.join(opener, "xdg-open"), "w") as f:
                f.write('#!/bin/sh\nsleep 300 </dev/null >/dev/null 2>&1 &\necho $! > "%s"\nexit 0\n' % record)
            os.chmod(os.path.join(opener, "xdg-open"), 0o755)
            script = write_script(s, "browser.lua", (
                'kiv.screen_reader():braille("%s")\n'
                'kiv.open_url("https://example.org/store")\n'
                'kiv.screen_reader():braille("%s, browser open")\n'
                'while true do kiv.rest(0.05) end\n') % (GAME_TEXT, GAME_TEXT))
            env = dict(s.env, PATH=opener + os.pathsep + s.env["PATH"])
            env.update(kivtest.sanitizer_env(KIV_RUN))
            since = len(s.braille.visuals())
            game = subprocess.Popen([KIV_RUN, script], cwd=s.dir, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                cases.check(shows(s, GAME_TEXT + ", browser open", since, timeout=60) and os.path.exists(record),
                            "a game that opened a browser shows its text", s.braille.visuals()[since:])
                game.kill()
                game.wait(30)
                keys_from = len(reader.said())
                cases.check(key_reaches(s, reader, "FwinRt"),
                            "killed after opening a browser, the game leaves the display's keys to the desktop "
                            "reader", reader.said()[keys_from:])
                again = "%s, after a browser" % DESKTOP
                since = len(s.braille.visuals())
                cases.check(reader.write(again) and shows(s, again, since),
                            "killed after opening a browser, the desktop reader's next write is shown",
                            s.braille.visuals()[since:])
            finally:
                if game.poll() is None:
                    game.kill()
                    game.wait()
                if os.path.exists(record):
                    try:
                        os.kill(int(open(record).read().split()[0]), signal.SIGKILL)
                    except (OSError, ValueError, IndexError):
                        pass
        finally:
            reader.stop()
finally:
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(cases.finish())
