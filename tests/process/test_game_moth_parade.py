#!/usr/bin/env python3
"""moth_parade played with real keys, from its instructions to its end, with
the speech transcript and the recording of what it played.

The parade a seed draws comes from the game's own drawing code, run by
kiv-run (moth_parade_plan.lua): each moth's flight, cell by cell, its time
after the moth before it, and each wave's step time. With it the win is
played as a player who knows the moths would: walk onto a cell of a moth's
flight before the moth gets there, then swing when the moth is on it.

Seed 24: the first moth of wave 1 comes in at the left edge, level with the
light, where the player starts; it stays on the left edge for its first
three steps, the second of them a row nearer.

Cases, each from a fresh start of the game:
- leaving: the keys that tell (S, T, H, W, C) before the parade starts, the
  hum of the light, Space starting the parade, taps and a held arrow
  walking, a bump against the right edge heard on the right, a miss that
  costs 5 points and tangles the net (a step tapped at once is dropped),
  Escape's question with every sound paused, Escape going on with the sound
  back, then Escape and Enter leaving with "false";
- the win: five waves caught, the left moth louder on the left and its
  whine a row lower when it flies a row nearer, "false", the result, score
  and time spoken, the best score written;
- the loss: the best score said before play, the moths left to reach the
  light, "true" and the zaps heard;
- the net's reach, on seeds played until each case has had a moth: Space
  with a moth on each of the eight cells around the player is a miss, 5
  points off and the net tangled (a step tapped at once is dropped); with
  the moth on the player's own cell, a catch.

Whether the game can be won by listening alone, and not without listening,
is test_game_moth_parade_fairness.py's.
"""

import math
import os
import re
import sys
import time

from enginerun import Cases, build_dir, kivtest
from frontend import STATE_TEXT, cut_off, data_folder
from minigame import MiniGame
from sink_recorder import RATE  # noqa: E402 (the harness's folder is on the path now)

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = "moth_parade"
SEED = 24
START = "Press Enter to start."
READY = "The light hums right above you. Walk, or press Space, when you are ready."
QUESTION = "Leave the game? Enter to leave, Escape to go on"
WON = "You won!"
LOST = "You lost: the moths reached the light 3 times."
LEFT_GAME = "You left the game."
# hear() returns this long after the text came (it lets a menu settle).
HEARD_LAG = 0.25
CATCH_NOTE = 1318.5  # E6, the first note of moth-caught
WHINE = 1500.0  # a moth's whine in the player's own row; 8 % lower a row nearer
TANGLE = 1.5  # seconds a miss holds the net
TAP = 0.09  # seconds a tap of g.keys takes, its delay included

cases = Cases()


def plan(seed):
    """[(wave, step, [moth: (gap, [(x, y), ...])])], and the porch's figures."""
    with kivtest.Session(display=False, audio=False, speech=False) as s:
        rc, out, err = s.run([os.path.join(build_dir(), "kiv-run"), os.path.join(HERE, "moth_parade_plan.lua"),
                              os.path.join(build_dir(), "extras", GAME), str(seed)])
    waves, porch = {}, None
    for line in out.splitlines():
        words = line.split()
        if words[:1] == ["moth"]:
            n, step, gap = int(words[1]), float(words[2]), float(words[3])
            cells = [tuple(int(v) for v in w.split(",")) for w in words[4:]]
            waves.setdefault(n, (step, []))[1].append((gap, cells))
        elif words[:1] == ["porch"]:
            porch = dict(zip(("width", "depth", "light_x", "light_y", "waves"), map(int, words[1:6])))
            porch["refill"] = float(words[7])
    if rc != 0 or porch is None:
        sys.exit("the plan of seed %d could not be drawn:\n%s\n%s" % (seed, out, err))
    return [(n,) + waves[n] for n in sorted(waves)], porch


def steps_between(a, b):
    return abs(a[0] - b[0]) + abs(a[1] - b[1])


def chebyshev(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def dbfs(v):
    return 20 * math.log10(v) if v > 0 else -200.0


def loudest(measure, start, end, width, step=0.05):
    """The highest measure(a, a + width) over windows from start to end: on a
    loaded machine the game answers a key later, so a sound is looked for
    until its answer was heard, not only in the moment after the key."""
    best, a = None, start
    while best is None or a + width <= end:
        v = measure(a, a + width)
        if best is None or v > best:
            best = v
        a += step
    return best


def tone_level(g, freq, start, end):
    """The level (dB, relative) of one frequency in the recording between
    two times, both channels together (Goertzel's filter)."""
    data = g.recorder.samples()
    a, b = max(0, int(start * RATE)) * 2, int(end * RATE) * 2
    w = 2 * math.cos(2 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for i in range(a, min(b, len(data) - 1), 2):
        s1, s2 = (data[i] + data[i + 1]) / 65536.0 + w * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - w * s1 * s2
    n = max(1, (b - a) // 2)
    return 10 * math.log10(power / (n * n) + 1e-20)


class Walker:
    """The player's place, walked with one tap per step; C tells where the
    taps led (two taps that come between two passes of a busy game's loop
    make one step), and the rest of the way is walked again."""

    def __init__(self, g, porch):
        self.g = g
        self.at = (porch["light_x"], porch["light_y"])

    def go(self, to):
        for _ in range(4):
            dx, dy = to[0] - self.at[0], to[1] - self.at[1]
            taps = ["Right" if dx > 0 else "Left"] * abs(dx) + ["Up" if dy > 0 else "Down"] * abs(dy)
            if not taps:
                return True
            self.g.keys(*taps)
            self.g.keys("c")
            said = self.g.hear_starting("Column ", timeout=10)
            found = re.match(r"Column (\d+), row (\d+)\.", said or "")
            if not found:
                return False
            self.at = (int(found.group(1)), int(found.group(2)))
        return self.at == to


def place_text(at, light):
    said = "Column %d, row %d." % at
    if at == light:
        return said + " The light is above you."
    parts = []
    if light[0] > at[0]:
        parts.append("%d right" % (light[0] - at[0]))
    if light[0] < at[0]:
        parts.append("%d left" % (at[0] - light[0]))
    if light[1] > at[1]:
        parts.append("%d ahead" % (light[1] - at[1]))
    if light[1] < at[1]:
        parts.append("%d behind" % (at[1] - light[1]))
    return said + " The light is " + " and ".join(parts) + "."


def enter(g):
    """Enter once the instructions are said whole: the best score before
    them is not cut off."""
    time.sleep(0.5)
    g.keys("Return")
    return True


def start(g):
    """From the instructions to the quiet porch before the first wave."""
    return g.focus() and g.hear(START) and enter(g) and g.hear(READY)


def end_message(g, first_line):
    """The end's message: its first line, then Space for all of it; returns
    the whole text, or None. Enter closes it."""
    if not g.hear(first_line, timeout=90):
        return None
    m = g.press_until_like("space", re.escape(first_line) + r" Score: .*")
    g.press_until_exit("Return")
    return m.group(0) if m else None


# ---- leaving -------------------------------------------------------------------


def leaving(s):
    g = MiniGame(s, GAME, SEED)
    moments = {}  # what the recording is measured at, once it has ended
    searched = {}  # (from, to, width): a sound looked for in that stretch
    if start(g):
        ready_at = g.now()
        # The clock runs from the Enter that ended the instructions.
        for key, text in (("s", r"Score: 0\."), ("t", r"Time: \d seconds?\."), ("h", r"3 lives\."),
                          ("w", r"The parade has not begun\."), ("c", r"Column 5, row 4\. The light is above you\.")):
            g.keys(key)
            cases.check(g.hear_like(text, timeout=10), "leaving: %s says %r" % (key.upper(), text), g.report())
        moments["hum"] = (ready_at + 0.3, g.now())
        g.keys("space")
        cases.check(g.hear("Wave 1. 2 moths.", timeout=10), "leaving: Space starts the parade", g.report())
        g.keys("w")
        cases.check(g.hear("Wave 1 of 5, 2 moths left.", timeout=10), "leaving: W says the wave", g.report())
        # Four steps to the right edge, then a bump against it; the first moth
        # comes in at the left edge.
        g.keys("Right", "Right", "Right", "Right")
        g.keys("c")
        cases.check(g.hear(place_text((9, 4), (5, 4)), timeout=10), "leaving: four taps walk four steps", g.report())
        bump_at = g.now()
        g.keys("Right")
        g.keys("c")
        cases.check(g.hear(place_text((9, 4), (5, 4)), timeout=10), "leaving: the edge stops the player", g.report())
        searched["bump"] = (bump_at, max(bump_at + 0.3, g.now()), 0.3)
        miss_at = g.now()
        g.keys("space")
        g.keys("s", "Left", "c")
        cases.check(g.hear("Score: -5.", timeout=10), "leaving: a miss costs 5 points, below 0 too", g.report())
        cases.check(g.hear(place_text((9, 4), (5, 4)), timeout=10),
                    "leaving: a step tapped while the net is tangled is dropped", g.report())
        searched["miss"] = (miss_at, max(miss_at + 0.4, g.now()), 0.4)
        time.sleep(max(0, miss_at + TANGLE + 0.3 - g.now()))
        # Held, an arrow walks on: three steps to the far edge, at a step
        # every 0.15 s, in well under the 0.7 s it is held.
        g.hold("Up", 0.7)
        g.keys("c")
        cases.check(g.hear(place_text((9, 7), (5, 4)), timeout=10), "leaving: an arrow held walks on to the edge",
                    g.report())
        g.hold("Escape")
        cases.check(g.hear(QUESTION, timeout=10), "leaving: Escape asks", g.report())
        asked = g.now()
        time.sleep(0.7)
        moments["question"] = (asked + 0.1, g.now())
        g.hold("Escape")
        cases.check(g.hear("Back to the game.", timeout=10), "leaving: Escape at the question goes on", g.report())
        back = g.now()
        g.keys("c")
        g.hear(place_text((9, 7), (5, 4)), timeout=10)
        time.sleep(0.5)
        moments["back"] = (back + 0.1, g.now())
        g.hold("Escape")
        g.hear(QUESTION, timeout=10)
        g.hold("Return")
    whole = end_message(g, LEFT_GAME)
    result, out, err, log = g.finish()
    cases.eq(result, "false", "leaving: returns false")
    cases.check(whole is not None and "Score: -5." in whole and re.search(r"Time: \d+ seconds?\.", whole),
                "leaving: the end says the score and the time", repr(whole))
    level = dict((k, g.levels(*v)) for k, v in moments.items())
    # The bump where the right channel is loudest; the miss where either is.
    for k, pick in (("bump", lambda lv: lv[1]), ("miss", max)):
        if k in searched:
            first, last, width = searched[k]
            level[k] = loudest(lambda a, b, pick=pick: (lambda lv: (pick(lv), lv))(g.levels(a, b)),
                               first, last, width)[1]
    shown = dict((k, "left %.1f dBFS, right %.1f dBFS" % (dbfs(l), dbfs(r))) for k, (l, r) in level.items())
    cases.check("hum" in level and max(map(dbfs, level["hum"])) > -50, "leaving: the light hums before the parade starts",
                shown.get("hum"))
    cases.check("bump" in level and level["bump"][1] > 2 * level["bump"][0],
                "leaving: the bump at the right edge is heard on the right", shown.get("bump"))
    cases.check("miss" in level and max(map(dbfs, level["miss"])) > -35, "leaving: the miss is heard",
                shown.get("miss"))
    cases.check("question" in level and max(map(dbfs, level["question"])) < -70,
                "leaving: every sound pauses while the question is open", shown.get("question"))
    cases.check("back" in level and max(map(dbfs, level["back"])) > -55,
                "leaving: the sounds come back after the question", shown.get("back"))
    cases.check("ERR:" not in log and not err.strip(), "leaving: no script error", log + err[-2000:])


# ---- the win -------------------------------------------------------------------


def win(s, waves, porch):
    g = MiniGame(s, GAME, SEED)
    walker = Walker(g, porch)
    light = (porch["light_x"], porch["light_y"])
    swings = []
    first_moth = None
    if start(g):
        g.keys("space")
        for n, step, moths in waves:
            if not g.hear("Wave %d. %d moths." % (n, len(moths)), timeout=30):
                break
            t0 = g.now() - HEARD_LAG
            spawn, gone = None, None
            for i, (gap, path) in enumerate(moths):
                spawn = t0 + gap if i == 0 else spawn + gap
                if gone is not None and gone < spawn:
                    spawn = min(spawn, gone + porch["refill"])
                if n == 1 and i == 0:
                    # Listen to it on the left edge, level and then a row nearer, before going.
                    first_moth = (spawn, step, path)
                    time.sleep(max(0, spawn + 1.9 * step - g.now()))
                # The first cell of the flight reached in time: on it while the
                # moth is there, half a step either side to spare.
                chosen = None
                for k in range(len(path) - 1):
                    arrive = g.now() + TAP * steps_between(walker.at, path[k]) + 0.6
                    if path[k] != light and arrive <= spawn + (k + 0.25) * step:
                        chosen = k
                        break
                if chosen is None:
                    gone = spawn + (len(path) - 1) * step  # it will reach the light
                    continue
                walker.go(path[chosen])
                time.sleep(max(0, spawn + (chosen + 0.5) * step - g.now()))
                gone = g.now()  # the swing begins with the press
                g.keys("space")
                swings.append(gone)
    whole = end_message(g, WON)
    result, out, err, log = g.finish(timeout=120)
    cases.check(whole is not None, "win: the five waves are won", g.report())
    cases.eq(result, "false", "win: returns false")
    score = re.search(r"Score: (\d+)\.", whole or "")
    cases.check(score and re.search(r"Time: (\d+ seconds|1 minute|2 minutes)", whole) and "Moths caught: " in whole,
                "win: the end says the score, the time and the catches",
                repr(whole))
    cases.check(whole is not None and whole.endswith("New best score!"), "win: a new best", repr(whole))
    if first_moth:
        spawn, step, path = first_moth
        cases.check(path[:3] == [(1, 4), (1, 3), (1, 4)], "win: the seed's first moth is on the left edge", path)
        left, right = g.levels(spawn + 0.2, spawn + 0.9 * step)
        cases.check(left > 1.5 * right, "win: a moth to the player's left is louder on the left",
                    "left %.1f dBFS, right %.1f dBFS" % (dbfs(left), dbfs(right)))
        # Its whine: at its plain pitch in the player's row, 8 % lower a row nearer.
        row = WHINE, WHINE * 0.92
        level = [tone_level(g, f, spawn + 0.2, spawn + 0.9 * step) for f in row]
        nearer = [tone_level(g, f, spawn + 1.2 * step, spawn + 1.9 * step) for f in row]
        cases.check(level[0] > level[1] + 10 and nearer[1] > nearer[0] + 10,
                    "win: the whine is lower when the moth flies a row nearer",
                    "in the row: %.0f dB at %.0f Hz, %.0f dB at %.0f Hz; a row nearer: %.0f dB, %.0f dB"
                    % (level[0], row[0], level[1], row[1], nearer[0], nearer[1]))
    if swings:
        # The catch rings out where the moth was: its plucked E6, which the
        # flutter's noise before it barely holds.
        at = swings[0]
        before = tone_level(g, CATCH_NOTE, at - 0.3, at)
        after = loudest(lambda a, b: tone_level(g, CATCH_NOTE, a, b), at, at + 1.0, 0.3)
        cases.check(after > before + 10, "win: the first catch rings out",
                    "%.0f Hz at %.1f dB before the swing, %.1f dB after" % (CATCH_NOTE, before, after))
    cases.check("ERR:" not in log and not err.strip(), "win: no script error", log + err[-2000:])
    best_file = os.path.join(data_folder(s), "best_%s.txt" % GAME)
    kept = open(best_file).read().strip() if os.path.isfile(best_file) else None
    cases.eq(kept, score.group(1) if score else "a score", "win: the best score is kept")
    return score.group(1) if score else None


# ---- the loss ------------------------------------------------------------------


def loss(s, best):
    g = MiniGame(s, GAME, SEED)
    zaps = []
    if g.focus():
        cases.check(g.hear("Best score: %s." % best) and g.hear(START),
                    "loss: the best score is said before play", g.report())
        enter(g)
        g.hear(READY)
        g.keys("space")
        for text in ("Zap! 2 lives left.", "Zap! 1 life left."):
            if g.hear(text, timeout=40):
                zaps.append(g.now() - HEARD_LAG)
        g.keys("h")
        cases.check(g.hear("1 life.", timeout=10), "loss: H says the lives left", g.report())
    whole = end_message(g, LOST)
    result, out, err, log = g.finish()
    cases.eq(result, "true", "loss: returns true")
    cases.check(whole is not None and "Time: " in whole, "loss: the end says the score and the time", repr(whole))
    cases.check(whole is not None and whole.endswith("Best score: %s." % best), "loss: the best stays and is said",
                repr(whole))
    loud = g.loud_moments(threshold_db=-20)
    for i, at in enumerate(zaps):
        cases.check(any(at - 0.3 <= m <= at + 0.2 for m in loud), "loss: zap %d is heard" % (i + 1),
                    "zap at %.2f s; loud moments near: %r" % (at, [m for m in loud if abs(m - at) < 2]))
    cases.check("ERR:" not in log and not err.strip(), "loss: no script error", log + err[-2000:])


# ---- the net's reach -------------------------------------------------------------

# Where the moth is when Space is pressed, from the player: (dx, dy), x to the
# right and y ahead. Only the player's own cell is in the net.
NET_CASES = [
    ("on the player's own cell", (0, 0)),
    ("on the left", (-1, 0)),
    ("on the right", (1, 0)),
    ("ahead", (0, 1)),
    ("behind", (0, -1)),
    ("ahead and to the left", (-1, 1)),
    ("ahead and to the right", (1, 1)),
    ("behind and to the left", (-1, -1)),
    ("behind and to the right", (1, -1)),
]
# Seeds played in turn until every case has had a moth that fits it.
NET_SEEDS = (24, 3, 11, 40, 57)


def on_porch(cell, porch):
    return 1 <= cell[0] <= porch["width"] and 1 <= cell[1] <= porch["depth"]


def where(g):
    """The player's place, from C."""
    g.keys("c")
    found = re.match(r"Column (\d+), row (\d+)\.", g.hear_starting("Column ", timeout=10) or "")
    return (int(found.group(1)), int(found.group(2))) if found else None


def score(g):
    found = g.hear_like(r"Score: (-?\d+)\.", timeout=10)
    return int(found.group(1)) if found else None


def net_reach(s, porch):
    """Each case on a moth of its own: the player walks to the cell the case
    puts the moth beside (or onto) at the middle of one step of its flight,
    reads the score, presses Space there, then S, a step and C at once: a
    miss costs 5 points and the tangled net drops the step; a catch scores and
    the step is taken. A moth missed is then caught further on where it can
    be, so that lives last; a moth that fits no case left is caught too."""
    light = (porch["light_x"], porch["light_y"])
    untried = list(NET_CASES)
    for seed in NET_SEEDS:
        if not untried:
            break
        waves, _ = plan(seed)
        g = MiniGame(s, GAME, seed)
        walker = Walker(g, porch)
        free_at = 0.0  # when the net is free again
        ended = None
        if start(g):
            g.keys("space")
            for n, step, moths in waves:
                if not untried:
                    break
                said = g.hear_like(r"Wave %d\. \d+ moths\.|You lost: .*" % n, timeout=30, note=False)
                if not said or said.group(0).startswith("You lost"):
                    ended = said
                    break
                t0 = g.now() - HEARD_LAG
                spawn, gone = None, None
                for i, (gap, path) in enumerate(moths):
                    if not untried:
                        break
                    spawn = t0 + gap if i == 0 else spawn + gap
                    if gone is not None and gone < spawn:
                        spawn = min(spawn, gone + porch["refill"])
                    others = set(c for j, (_, p) in enumerate(moths) if j != i for c in p)

                    def ready(cell, k):
                        """Whether the player can be on cell, with the score
                        read and the net free, a quarter step into step k."""
                        start_at = max(g.now(), free_at)
                        return start_at + TAP * steps_between(walker.at, cell) + 1.0 <= spawn + (k + 0.25) * step

                    # The first case, and the first step of the flight, that fit:
                    # the player's cell off the other moths' flights, and for a
                    # miss off this one's a step before and after too, so that a
                    # press a little early or late is a miss all the same.
                    chosen = None
                    for case in untried:
                        what, (dx, dy) = case
                        # A catch may not end its wave: the wave's bonus would come in with it.
                        if (dx, dy) == (0, 0) and i == len(moths) - 1:
                            continue
                        for k in range(len(path) - 1):
                            cell = (path[k][0] - dx, path[k][1] - dy)
                            if ((dx, dy) == (0, 0) or cell not in path[max(0, k - 1):k + 2]) and \
                                    on_porch(cell, porch) and cell not in others and ready(cell, k):
                                chosen = (case, k, cell)
                                break
                        if chosen:
                            break
                    rest = 0  # the first step of the flight the moth may still be caught on
                    if chosen:
                        (what, offset), k, cell = chosen
                        walker.go(cell)
                        g.keys("s")
                        before = score(g)
                        time.sleep(max(0, spawn + (k + 0.5) * step - g.now()))
                        pressed = g.now()
                        g.keys("space")
                        arrow = ("Left", (-1, 0)) if cell[0] > 1 else ("Right", (1, 0))
                        g.keys("s", arrow[0])
                        after = score(g)
                        walker.at = where(g) or walker.at
                        untried.remove((what, offset))
                        if offset == (0, 0):
                            gain = 10 * n + 10 * chebyshev(path[k], light)
                            cases.check(before is not None and after == before + gain,
                                        "net: Space with the moth %s catches it (%+d)" % (what, gain),
                                        "seed %d, score %r then %r; %s" % (seed, before, after, g.report()))
                            cases.eq(walker.at, (cell[0] + arrow[1][0], cell[1]),
                                     "net: after a catch the net is free, a step at once is taken")
                            gone = pressed
                            continue
                        cases.check(before is not None and after == before - 5,
                                    "net: Space with the moth %s misses, 5 points off" % what,
                                    "seed %d, score %r then %r; %s" % (seed, before, after, g.report()))
                        cases.eq(walker.at, cell, "net: Space with the moth %s tangles the net, a step at once "
                                 "is dropped" % what)
                        free_at = pressed + TANGLE + 0.2
                        rest = k + 2
                    # Caught where it can be, so that lives last.
                    catch = None
                    for j in range(rest, len(path) - 1):
                        if path[j] != light and path[j] not in others and ready(path[j], j):
                            catch = j
                            break
                    if catch is None:
                        gone = spawn + (len(path) - 1) * step  # it will reach the light
                        continue
                    time.sleep(max(0, free_at - g.now()))
                    walker.go(path[catch])
                    time.sleep(max(0, spawn + (catch + 0.5) * step - g.now()))
                    gone = g.now()
                    g.keys("space")
                    free_at = gone + 0.2
        if ended:
            g.press_until_exit("Return")
        else:
            g.hold("Escape")
            if g.hear(QUESTION, timeout=10):
                g.hold("Return")
            end_message(g, LEFT_GAME)
        result, out, err, log = g.finish()
        cases.check("ERR:" not in log and not err.strip(), "net: seed %d, no script error" % seed, log + err[-2000:])
    cases.eq([what for what, _ in untried], [], "net: every case found a moth to try it on")


began = time.monotonic()
waves, porch = plan(SEED)
with kivtest.Session() as s:
    leaving(s)  # scores below 0, so it keeps no best score
    print("       (leaving done at %.0f s)" % (time.monotonic() - began))
    best = win(s, waves, porch)
    print("       (win done at %.0f s)" % (time.monotonic() - began))
    loss(s, best)
    print("       (loss done at %.0f s)" % (time.monotonic() - began))
    cases.eq(cut_off(s, STATE_TEXT), [], "no text that carries state is cut off within 0.5 s")
with kivtest.Session() as s:
    net_reach(s, porch)
    print("       (net reach done at %.0f s)" % (time.monotonic() - began))
sys.exit(cases.finish())
