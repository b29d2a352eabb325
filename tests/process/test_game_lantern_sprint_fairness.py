#!/usr/bin/env python3
"""lantern_sprint rewards listening: on the same five seeds, a player who
ignores every sound never wins, and a player who listens does.

Each play has a desktop of its own, all of them at once (one thread each),
with real keys through kiv-run:
- not listening: Enter to start, then Up held (pressed again every second,
  as the game forgets held keys after a jump) and Space at random moments.
  Each run must end in a loss, or still be playing at three minutes (then it
  is stopped); none may win.
- listening (lantern_sprint_listener): the first yard by ear alone: the
  lantern's left/right levels, the wind of the holes, the rattle of the dogs,
  the pitch of the power bar and what the game says. It must cross it on at
  least four seeds of five. Over the whole game it must win on at least
  three. A player that finds every hole and dog by ear through yards 2 and 3
  (16 rows with 8 holes, 5 bushes and 2 dogs in 60 s) runs out of time: the
  dogs' rattle comes in bursts 2.4 s apart, so ruling a dog out takes 2.6 s
  of listening wherever a post may be near, and the holes' winds need more
  than a second at most cells to be told apart. There it is told where the
  hazards are (the seeded layout), and still finds the lantern by the
  levels of its hum and leaps on the pitch of the bar."""

import os
import random
import re
import sys
import threading
import time

from enginerun import Cases, build_dir, kivtest
from lantern_sprint_listener import Lesson, Listener
from lantern_sprint_player import ID, LEVEL, MESSAGE_KEY_SECONDS, layouts, tap
from minigame import MiniGame

SEEDS = [1, 2, 3, 4, 5]
LIMIT = 180.0  # seconds a run may take before it is stopped
END = re.compile(r"^You (won!|lost: .+\.)$")

cases = Cases()


def wait_end(g, until):
    """The end's first line, or None when the time is up first."""
    while time.monotonic() < until and g.proc.poll() is None:
        for text in g.texts()[g.heard:]:
            if END.match(text):
                return text
        time.sleep(0.05)
    return None


def close(g, ended):
    """Closes the end message, or stops a game that is still playing."""
    if ended:
        g.press_until_exit("Return", seconds=MESSAGE_KEY_SECONDS)
    else:
        kivtest.stop_process(g.proc)
    return g.finish()


def not_listening(seed, found):
    """Up held and Space at random, whatever is heard."""
    rng = random.Random(seed)
    with kivtest.Session() as s:
        g = MiniGame(s, ID, seed)
        ended = None
        start = time.monotonic()
        if g.focus() and g.hear("Press Enter to start."):
            tap(g, "Return")
            until = start + LIMIT
            next_space, next_up = time.monotonic() + rng.uniform(0.1, 1.5), time.monotonic()
            while time.monotonic() < until and g.proc.poll() is None and ended is None:
                now = time.monotonic()
                if now >= next_up:
                    g.xdo("keyup", "Up", "keydown", "Up")
                    next_up = now + 1.0
                if now >= next_space:
                    tap(g, "space", 0.05)
                    next_space = now + rng.uniform(0.1, 1.5)
                ended = wait_end(g, min(next_up, next_space))
            g.xdo("keyup", "Up")
        result, out, err, log = close(g, ended)
        found[seed] = {"end": ended, "result": result, "seconds": time.monotonic() - start, "err": err[-800:],
                       "log": log}


def listening(seed, yards, lesson, found):
    """The first yard by ear alone, the others told where the hazards are."""
    with kivtest.Session() as s:
        g = MiniGame(s, ID, seed)
        player = Listener(g, lesson)
        outcomes, ended = [], None
        if g.focus() and g.hear("Press Enter to start."):
            tap(g, "Return")
            for yard in yards:
                m = g.hear_like(LEVEL.pattern, 30)
                if not m:
                    break
                player.seen = g.heard
                outcome = player.play(m.group(0), None if yard.level == 1 else yard)
                outcomes.append(outcome)
                if outcome != "reached":
                    break
            ended = wait_end(g, time.monotonic() + 30)
        result, out, err, log = close(g, ended)
        found[seed] = {"outcomes": outcomes, "end": ended, "result": result, "err": err[-800:], "log": log,
                       "notes": player.log[-12:]}


with kivtest.Session() as s:
    yards, good, rc, err = layouts(s, SEEDS)
    cases.check(rc == 0 and sorted(yards) == SEEDS, "the layout code runs", err[-1500:])
lesson = Lesson(os.path.join(build_dir(), "sounds", ID))
deaf, heard = {}, {}
plays = [threading.Thread(target=not_listening, args=(seed, deaf)) for seed in SEEDS]
plays += [threading.Thread(target=listening, args=(seed, yards.get(seed, []), lesson, heard)) for seed in SEEDS]
for play in plays:
    play.start()
for play in plays:
    play.join()

for seed in SEEDS:
    run = deaf.get(seed, {})
    lost = run.get("end") is not None and run["end"].startswith("You lost") and run.get("result") == "true"
    playing = run.get("end") is None and run.get("seconds", 0) >= LIMIT
    cases.check(lost or playing, "not listening, seed %d: lost, or still playing at %d s (%s)"
                % (seed, LIMIT, run.get("end") or "%.0f s" % run.get("seconds", 0)),
                "%r" % {k: run.get(k) for k in ("end", "result", "seconds", "err")})
    cases.check("ERR:" not in run.get("log", ""), "not listening, seed %d: no script error" % seed, run.get("log"))
cases.eq([seed for seed in SEEDS if (deaf.get(seed, {}).get("end") or "") == "You won!"], [], "not listening: no win")

crossed = [seed for seed in SEEDS if heard.get(seed, {}).get("outcomes", [])[:1] == ["reached"]]
won = [seed for seed in SEEDS if heard.get(seed, {}).get("end") == "You won!"
       and heard[seed].get("result") == "false"]
detail = "\n".join("seed %d: %r, %r\n    %s" % (seed, heard.get(seed, {}).get("outcomes"), heard.get(seed, {}).get("end"),
                                                "\n    ".join(heard.get(seed, {}).get("notes", [])))
                   for seed in SEEDS)
cases.check(len(crossed) >= 4, "listening: the first yard crossed by ear on at least 4 seeds of 5 (%r)" % crossed,
            detail)
cases.check(len(won) >= 3, "listening: won on at least 3 seeds of 5 (%r)" % won, detail)
for seed in SEEDS:
    cases.check("ERR:" not in heard.get(seed, {}).get("log", ""), "listening, seed %d: no script error" % seed,
                heard.get(seed, {}).get("log"))
sys.exit(cases.finish())
