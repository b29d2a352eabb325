#!/usr/bin/env python3
"""The start module in build/game: each of Space, Enter and Escape ends the
logo and shows the main menu from its first item; Escape and "exit" in the
main menu end the program with status 0; without a key the logo plays to
its end."""

import os
import sys

from enginerun import Cases, build_dir, kivtest
from frontend import MAIN_PROMPT, Player, closed_port_url

cases = Cases()
game = os.path.join(build_dir(), "game")
with kivtest.Session() as s:
    for logo_key, leave in (("space", ["Escape"]), ("Return", ["Escape"]), ("Escape", ["Up", "Return"])):
        name = "%s on the logo, then %s" % (logo_key, " ".join(leave))
        p = Player(s, [game, "--house-url=" + closed_port_url()], s.work, "Creepstead")
        reached = p.focus() and p.skip_logo(logo_key)
        first = reached and p.hear("Single game play")
        if first:
            p.keys(*leave)
        rc, out, err, log = p.finish()
        cases.check(name + ": the main menu on its first item", reached and first, repr(p.texts()[-4:]))
        cases.check(name + ": the program ends with 0", rc == 0, err[-1000:])
        cases.check(name + ": no script error", "ERR:" not in log, log)
    # Without a key the logo plays to its end (23 timer ticks), then the menu.
    p = Player(s, [game, "--house-url=" + closed_port_url()], s.work, "Creepstead")
    reached = p.focus() and p.hear(MAIN_PROMPT, timeout=60)
    if reached:
        p.keys("Escape")
    rc, out, err, log = p.finish()
    cases.check("no key: the main menu after the whole logo", reached and rc == 0 and "ERR:" not in log, log)
sys.exit(cases.finish())
