#!/usr/bin/env python3
"""The start module in build/game, run from a folder that holds its sounds as
the staged game does: each of Space, Enter and Escape ends the logo and shows
the main menu from its first item; Escape and "exit" in the main menu end the
program with status 0; without a key the main menu comes when the logo has
played (within the logo's length and 2 s of the start), not after the logo
phase's 23 seconds."""

import os
import subprocess
import sys
import time

from enginerun import Cases, build_dir, kivtest
from frontend import MAIN_PROMPT, Player, closed_port_url

cases = Cases()
game = os.path.join(build_dir(), "game")
logo = os.path.join(build_dir(), "sounds", "vkt_logo.opus")
logo_seconds = float(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                     "default=noprint_wrappers=1:nokey=1", logo],
                                    capture_output=True, text=True, check=True).stdout)
with kivtest.Session() as s:
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(s.work, "sounds"))
    for logo_key, leave in (("space", ["Escape"]), ("Return", ["Escape"]), ("Escape", ["Up", "Return"])):
        name = "%s on the logo, then %s" % (logo_key, " ".join(leave))
        p = Player(s, [game, "--house-url=" + closed_port_url()], s.work, "Creepstead")
        reached = p.focus() and p.skip_logo(logo_key)
        first = reached and p.hear("Single game play")
        if first:
            p.keys(*leave)
        rc, out, err, log = p.finish()
        cases.check(reached and first, name + ": the main menu on its first item", repr(p.texts()[-4:]))
        cases.check(rc == 0, name + ": the program ends with 0", err[-1000:])
        cases.check("ERR:" not in log, name + ": no script error", log)
    # Without a key: the prompt once the logo has played. The speech server's
    # transcript has no times: it is read every 20 ms from the start.
    started = time.monotonic()
    p = Player(s, [game, "--house-url=" + closed_port_url()], s.work, "Creepstead")
    prompt_after = None
    while prompt_after is None and time.monotonic() - started < 60 and p.proc.poll() is None:
        if MAIN_PROMPT in p.texts():
            prompt_after = time.monotonic() - started
        time.sleep(0.02)
    if prompt_after is not None:
        p.hear(MAIN_PROMPT)
        p.focus()
        p.keys("Escape")
    rc, out, err, log = p.finish()
    cases.check(prompt_after is not None and prompt_after <= logo_seconds + 2,
                "no key: the main menu once the logo of %.1f s has played (within 2 s more)" % logo_seconds,
                "prompt after %r s" % prompt_after)
    cases.check(rc == 0 and "ERR:" not in log, "no key: the program ends with 0 and no script error", log)
sys.exit(cases.finish())
