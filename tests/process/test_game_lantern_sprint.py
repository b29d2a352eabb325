#!/usr/bin/env python3
"""lantern_sprint played with real keys, heard through the speech transcript
and the recording of the sink.

The yards of a seed come from the game's own layout code, run through kiv-run
(lantern_sprint_layout.lua); the test finds its own path through them. Every
step is checked with the C key (where am I), so a step lost or doubled on a
busy machine is walked again instead of failing the play. Jumps are timed by
the pitch of the power bar as it is heard in the recording, never by a delay.

Played here: a win over all the yards (one jump too strong, landing in a
bush; at the start a few steps aside and back, each heard alone, against
which the power bar's tone is heard as loud as a step), a loss (a jump too weak, then holes until no life is left), leaving
with Escape and Enter (nothing of the yard is said before the first yard;
Escape at the question goes on; every sound pauses while the question is
open; Escape at the power bar only calls the jump off), and, each in a
desktop of its own while those run, a player standing still until the time
runs out (the warning, the ticking, the loss) and a player holding arrows
down into what stops them (a bush, the ditch's bank, a hole), as a player
holds a key: a held key walks no further until it is pressed again. The
best score is written by the win and announced by the next run. Each end
names its reason, score, time and the yards crossed in the one format of
the mini-games."""

import json
import math
import os
import re
import statistics
import sys
import threading
import time

from enginerun import Cases, build_dir, kivtest
from frontend import STATE_TEXT, cut_off, data_folder
from lantern_sprint_listener import sox_levels
from lantern_sprint_player import (ARROW, GOOD, ID, JUMP, MESSAGE_KEY_SECONDS, QUESTION, REACHED, STEP_SECONDS,
                                   STRONG, WEAK, format_time, jump_at, layouts, level_text, tap)
from minigame import MiniGame

HERE = os.path.dirname(os.path.abspath(__file__))
# Seed 35: the first lantern stands three columns right of the start and no
# hazard is within hearing of the start (checked below), so the first thing
# heard is the lantern alone.
SEED = 35
LAYOUT_SEEDS = list(range(1, 41))
HAZARD_HEARING = 4
STEP_HEARD = 0.8  # seconds after a step's key: the footstep (0.35 s) and its way to the sink
BAR_TO_STEP_DB = 3  # the power bar's tone is at most this far from a step's level
STEP_BAND = ["sinc", "2000"]
INSTRUCTIONS = r"Cross 3 dark yards\. .* Escape leaves\."
# What may only be said once a yard is being played.
YARD_TEXT = re.compile(r"yard\b|^Column |^The lantern:|^Time: |^Level \d")

cases = Cases()
staged = build_dir()


# ---- hearing and walking ----------------------------------------------------------

FALL = re.compile(r"^You fell in a hole and climbed out\. (\d+) li(?:fe|ves) left\.$")


def hole_falls(g):
    """The lives left after each fall into a hole, as the game said them."""
    return [int(m.group(1)) for m in map(FALL.match, g.texts()) if m]


def where(g):
    """Where the player stands, as C tells it. A step doubled on a busy
    machine may have taken the player into the ditch: the jump it started is
    called off with Escape and the player asked again."""
    for _ in range(3):
        tap(g, "c")
        m = g.hear_like(r"^(?:Column (\d+), row (\d+)\.|Jump! Space to leap\.)$", 20)
        if m is None or m.group(1):
            return (int(m.group(1)), int(m.group(2))) if m else None
        tap(g, "Escape")
        g.hear_like(r"^You stay on the bank\.$", 20)
    return None


def walk(g, yard, here, goal, avoid=None):
    """Walks from here to goal (not across the ditch); returns where the
    player stands, checked after every step. The step onto the lantern ends
    the level, so it is checked by the news of it instead (returned as the
    match)."""
    for _ in range(4 * (yard.width + yard.depth)):
        if here is None or here == goal:
            return here
        route = yard.path(here, goal, avoid)
        if route is None or len(route) < 2:
            return here
        nxt = route[1]
        g.hold(ARROW[(nxt[0] - here[0], nxt[1] - here[1])], STEP_SECONDS)
        if nxt == (yard.lantern_x, yard.depth):
            reached = g.hear_like(REACHED, 3, note=False)
            if reached:
                return reached
        here = where(g)
    return here


def jump(g, want):
    """Presses Space once the heard bar satisfies want(pitch, rising); when
    the press was over (None when there was none). A game that keeps a list
    in g.bars is told there when the bar was heard alone: from its start to
    before the press of Space, which the landing follows at once."""
    if not g.hear(JUMP):
        return None
    heard = g.now()
    if jump_at(g, want) is None:
        g.missed = "a power bar pitch to jump at"
        return None
    getattr(g, "bars", []).append((heard + 0.1, g.now() - 0.2))
    return g.now()


def loudest_db(g, start, end, effects=()):
    """The loudest 25 ms between two times (after the sox effects), both
    sides together, in dBFS."""
    levels = sox_levels(g.recorder.between(start, end).tobytes(), 2, list(effects))
    return 10 * math.log10(max(sum(peak for _, peak in levels) / 2 if levels else 0.0, 1e-30))


def mean_db(g, start, end, effects=()):
    levels = sox_levels(g.recorder.between(start, end).tobytes(), 2, list(effects))
    return 10 * math.log10(max(sum(mean for mean, _ in levels) / 2 if levels else 0.0, 1e-30))


def steps_aside(g):
    """Left, Right, Right, Left from the start, each step heard alone: when
    each arrow went down."""
    times = []
    for arrow in ("Left", "Right", "Right", "Left"):
        times.append(g.now())
        g.hold(arrow, STEP_SECONDS)
        time.sleep(STEP_HEARD)
    return times


def step_db(g, t):
    """A step's loudest 25 ms, and the yard's sound just before it, in dBFS,
    both above 2 kHz: the footstep is nearly all there (its file loses 0.4 dB
    to the band), the yard's winds and hum are not."""
    return loudest_db(g, t, t + STEP_HEARD, STEP_BAND), mean_db(g, t - 0.4, t - 0.05, STEP_BAND)


def loudest_low(g, start, end):
    """The loudest 25 ms below 300 Hz between two times (power, louder
    side): where the thud of a fall or a splash stands out of the yard's
    water and wind."""
    levels = sox_levels(g.recorder.between(start, end).tobytes(), 2, ["sinc", "-300"])
    return max(peak for _, peak in levels) if levels else 0.0


def cross(g, yard, here, want, outcome):
    """From anywhere before the ditch to the far bank with one jump: where
    the player stood, the outcome heard, and when Space was pressed."""
    edge = here and yard.path(here, (yard.lantern_x, yard.depth))
    if not edge:
        g.missed = g.missed or "a way to the ditch"
        return here, None, None
    bank = next(c for c in edge if c[1] == yard.ditch - 1)
    here = walk(g, yard, here, bank)
    g.hold("Up", STEP_SECONDS)
    leapt = jump(g, want)
    return here, g.hear_like(outcome, 20), leapt


def best_file(session):
    return os.path.join(data_folder(session), "best_%s.txt" % ID)


def end_message(g, first):
    """The end message: its first line is said at once, Space reads it whole."""
    if not g.hear(first, 30):
        return None
    m = g.press_until_like("space", re.escape(first) + r" .*", seconds=MESSAGE_KEY_SECONDS)
    return m.group(0) if m else None


# ---- the plays -------------------------------------------------------------------

def play_win(session, yards):
    g = MiniGame(session, ID, SEED)
    g.bars = []
    first = yards[0]
    score = None
    strong = None
    lantern = None
    steps = []
    if g.focus() and g.hear("Lantern sprint."):
        cases.check(g.hear("No best score yet.") and g.hear_like(INSTRUCTIONS) is not None
                    and g.hear("Press Enter to start."),
                    "win: no best score yet, then the instructions", g.report())
        tap(g, "Return")
        g.hear(level_text(first))
        for key, expected in (("s", "Score: 0."), ("h", "3 lives.")):
            tap(g, key)
            cases.check(g.hear(expected, 20), "win: %s speaks %r" % (key.upper(), expected), g.report())
        for key in ("F1", "F2"):
            tap(g, key)
            cases.check(g.hear_like(INSTRUCTIONS, 20) is not None, "win: %s speaks the instructions" % key,
                        g.report())
        tap(g, "t")
        m = g.hear_like(r"^Time: (\d+) seconds left\.$", 20)
        cases.check(m and 0 < int(m.group(1)) <= first.seconds, "win: T speaks the seconds left", g.report())
        t = g.now()
        tap(g, "l")
        cases.check(g.hear("The lantern: %d columns right, %d rows ahead." % (first.lantern_x - first.start_x,
                                                                          first.depth - 1), 20),
                    "win: L tells where the lantern is", g.report())
        lantern = (t, t + 1.0)
        while g.now() < t + 1.1:
            time.sleep(0.05)
        steps = steps_aside(g)
        for yard in yards:
            if yard.level > 1:
                g.hear(level_text(yard))
            here = (yard.start_x, 1) if yard.level > 1 else where(g)
            if yard.level == 2:
                here, strong, _ = cross(g, yard, here, STRONG, r"^Too strong! You landed in a bush\. 5 seconds lost\.$")
            else:
                here, clean, _ = cross(g, yard, here, GOOD, r"^Across!$")
                cases.check(clean, "win: a jump in the middle lands clean (level %d)" % yard.level, g.report())
            here = where(g)
            m = walk(g, yard, here, (yard.lantern_x, yard.depth))
            if not hasattr(m, "group"):
                g.missed = g.missed or "the lantern of level %d" % yard.level
                break
            score = int(m.group(1))
        whole = end_message(g, "You won!")
        m = whole and re.fullmatch(r"You won! Score: (\d+)\. Time: .+\. Yards crossed: 3 of 3\. New best score!",
                                   whole)
        cases.check(m and score is not None and int(m.group(1)) == score,
                    "win: the end names the score, the time, the yards and a new best", "%r; %s" % (whole, g.report()))
        g.press_until_exit("Return", seconds=MESSAGE_KEY_SECONDS)
    result, out, err, log = g.finish()
    cases.check(strong is not None, "win: a jump too strong lands in a bush", g.report())
    # The recording is read once the game has ended: reading stops it.
    left, right = g.levels(*lantern) if lantern else (0, 0)
    cases.check(right > 1.5 * left > 0, "win: the lantern to the right is louder on the right",
                "left %.4f, right %.4f" % (left, right))
    # The median: the first play of a file may be heard louder than the rest.
    # A step counts where it stands 10 dB clear of the yard.
    measured = [step_db(g, t) for t in steps]
    heard_steps = [v for v, yard in measured if v > yard + 10]
    bars = [loudest_db(g, start, end) for start, end in g.bars if end > start + 0.1]
    cases.check(len(heard_steps) >= 3 and bars and abs(statistics.median(bars) - statistics.median(heard_steps))
                <= BAR_TO_STEP_DB, "win: the power bar's tone is as loud as a step in the yard",
                "bar %s dBFS; steps %s dBFS" % (["%.1f" % v for v in bars],
                                                ", ".join("%.1f over %.1f" % m for m in measured)))
    cases.check(result == "false", "win: run_game returns false", "got %r; %s" % (result, err[-1500:]))
    cases.check("ERR:" not in log, "win: no script error", log + err[-1500:])
    return score


def play_loss(session, yards, best):
    g = MiniGame(session, ID, SEED)
    first = yards[0]
    falls = []
    splash = None
    if g.focus() and g.hear("Lantern sprint."):
        m = g.hear_like(r"^Best score: (\d+)\.$")
        cases.check(m and int(m.group(1)) == best, "loss: the instructions announce the best score", g.report())
        tap(g, "Return")
        g.hear(level_text(first))
        here = (first.start_x, 1)
        here, weak, leapt = cross(g, first, here, WEAK,
                           r"^Too weak! You fell in the ditch and climbed back\. 2 lives left\.$")
        cases.check(weak is not None, "loss: a jump too weak falls in the ditch", g.report())
        splash = leapt
        time.sleep(2.5)  # the yard alone after it, to hear the splash against
        # Into the holes of the near side until no life is left. A step
        # doubled on a busy machine may fall in early: the falls are counted
        # from what the game said, each one a life.
        for _ in range(4):
            if hole_falls(g)[-1:] == [0]:
                break
            here = where(g)
            if here is None:
                break
            options = []
            for hx, hy in first.holes:
                for dx, dy in ARROW:
                    stand = (hx - dx, hy - dy)
                    if hy < first.ditch and stand[1] < first.ditch and stand not in first.blocked():
                        route = first.path(here, stand)
                        if route:
                            options.append((len(route), stand, (dx, dy)))
            if not options:
                g.missed = "a hole to fall into"
                break
            _, stand, step = min(options)
            before = len(hole_falls(g))
            if walk(g, first, here, stand) != stand or len(hole_falls(g)) != before:
                continue
            time.sleep(1.6)  # the yard alone before it (the last fall over), to hear the fall against
            t = g.now()
            g.hold(ARROW[step], STEP_SECONDS)
            deadline = time.monotonic() + 5
            while len(hole_falls(g)) == before and time.monotonic() < deadline:
                time.sleep(0.02)
            if len(hole_falls(g)) > before:
                falls.append((hole_falls(g)[-1], t))
        cases.eq(hole_falls(g), [1, 0], "loss: each fall into a hole costs a life, to the last")
        whole = end_message(g, "You lost: no lives left.")
        cases.check(whole and re.fullmatch(r"You lost: no lives left\. Score: 0\. Time: .+\. Yards crossed: 0 of 3\. "
                                           + re.escape("Best score: %d." % best), whole),
                    "loss: the end says why, the score, the time, the yards and the best score standing", "%r; %s" % (whole, g.report()))
        g.press_until_exit("Return", seconds=MESSAGE_KEY_SECONDS)
    result, out, err, log = g.finish()
    cases.check(result == "true", "loss: run_game returns true", "got %r; %s" % (result, err[-1500:]))
    if splash is not None:
        # From well before Space (the bar has nothing below 300 Hz, and the
        # yard is silent there while it sweeps) to past the splash's end: the
        # 25 ms windows then hold its loudest part whatever their alignment.
        heard, after = loudest_low(g, splash - 0.4, splash + 1.0), loudest_low(g, splash + 1.6, splash + 2.2)
        cases.check(heard > 4 * after, "loss: the splash is heard over the yard",
                    "levels %r, then %r" % (heard, after))
    for lives, t in falls:
        before, fall = g.levels(t - 0.6, t - 0.1), g.levels(t + 0.1, t + 1.3)
        cases.check(max(fall) > 2 * max(before), "loss: the fall is heard over the yard (%d left)" % lives,
                    "levels %r, before %r" % (fall, before))
    cases.check("ERR:" not in log, "loss: no script error", log + err[-1500:])


def play_leave(session, yards):
    g = MiniGame(session, ID, SEED)
    again = None
    if g.focus() and g.hear("Lantern sprint."):
        # Before the first yard: the keys that tell say that the game has not
        # begun, and Escape's question goes back to the instructions.
        g.hear("Press Enter to start.")
        before = len(g.texts())
        for key in ("s", "h", "c", "l", "t"):
            tap(g, key)
            time.sleep(0.3)
        cases.check(all(g.hear("Not in a game yet. Press Enter to start.", 20) for _ in range(5)),
                    "leave: S, H, C, L and T answer at the instructions", g.report())
        tap(g, "Escape")
        g.hear(QUESTION)
        tap(g, "Escape")
        g.hear("Back to the game.")
        time.sleep(0.5)
        said = g.texts()[before:]
        cases.eq([s for s in said if YARD_TEXT.search(s)],
                 [], "leave: nothing of the yard is said before the first yard")
        tap(g, "Return")
        g.hear(level_text(yards[0]))
        tap(g, "h")
        g.hear("3 lives.")
        t = g.now()
        time.sleep(1.0)
        playing = (t, t + 1.0)
        tap(g, "Escape")
        g.hear("Leave the game? Enter to leave, Escape to go on")
        t = g.now()
        time.sleep(1.0)
        tap(g, "Escape")
        paused = (t + 0.2, t + 1.0)
        g.hear("Back to the game.")
        t = g.now()
        time.sleep(1.0)
        again = (t + 0.2, t + 1.0)
        tap(g, "c")
        cases.check(g.hear("Column 4, row 1.", 20), "leave: play goes on where it was", g.report())
        # Escape at the power bar calls the jump off; it does not ask to leave.
        first = yards[0]
        route = first.path((first.start_x, 1), (first.lantern_x, first.depth))
        bank = next(c for c in route if c[1] == first.ditch - 1)
        walk(g, first, (first.start_x, 1), bank)
        g.hold("Up", STEP_SECONDS)
        g.hear("Jump! Space to leap.")
        tap(g, "Escape")
        cases.check(g.hear("You stay on the bank.", 20) and where(g) == bank,
                    "leave: Escape at the power bar keeps the player on the bank", g.report())
        time.sleep(0.5)
        cases.check(QUESTION not in g.texts()[g.heard:], "leave: ... and does not ask to leave", g.report())
        tap(g, "Escape")
        g.hear(QUESTION)
        tap(g, "Return")
        whole = end_message(g, "You left the game.")
        cases.check(whole and re.fullmatch(r"You left the game\. Score: 0\. Time: \d+ seconds?\. Yards crossed: 0 of 3\. "
                                           r"(Best score: \d+|No best score yet)\.", whole),
                    "leave: the end speaks the result", "%r; %s" % (whole, g.report()))
        g.press_until_exit("Return", seconds=MESSAGE_KEY_SECONDS)
    result, out, err, log = g.finish()
    cases.check(result == "false", "leave: run_game returns false", "got %r; %s" % (result, err[-1500:]))
    if again:
        playing, paused, again = g.levels(*playing), g.levels(*paused), g.levels(*again)
        cases.check(max(playing) > 0.003, "leave: the yard is heard before the question", "levels %r" % (playing,))
        cases.check(max(paused) < 0.1 * max(playing), "leave: every sound pauses at the question",
                    "before %r, at the question %r" % (playing, paused))
        cases.check(max(again) > 0.5 * max(playing), "leave: Escape goes on and the sounds come back",
                    "before %r, after %r" % (playing, again))
    cases.check("ERR:" not in log, "leave: no script error", log + err[-1500:])


# The game's sounds: all made, named for the sound lesson, their recordings credited.
with open(os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "sounds", "games", ID + ".json")) as f:
    manifest = json.load(f)
with open(os.path.join(staged, "credits.txt"), encoding="utf-8") as f:
    credits = f.read()
for sound in manifest["sounds"]:
    name = sound["name"]
    cases.check(os.path.isfile(os.path.join(staged, "sounds", ID, name)) and sound["channels"] == 1
                and re.fullmatch(r"[a-z]+(-[a-z]+)*\.opus", name) and "-music" not in name,
                "%s is made, mono, and read as words in the lesson" % name)
for key in sorted({layer["source"] for sound in manifest["sounds"] for layer in sound["layers"] if "source" in layer}):
    src = manifest["sources"][key]
    missing = [v for v in (os.path.basename(src["file"]), src["package"], src["author"], src["license"])
               if v not in credits]
    cases.check(not missing, "credits.txt credits " + os.path.basename(src["file"]), "not found: " + ", ".join(missing))


def play_timeout(yard, found):
    """Stands still in the first yard until its time runs out, in a desktop
    of its own while the other plays go on. Fills `found` with (name, passed,
    detail) for the main thread to check."""
    with kivtest.Session() as s:
        g = MiniGame(s, ID, SEED)
        ticks = []
        if g.focus() and g.hear("Lantern sprint."):
            tap(g, "Return")
            g.hear(level_text(yard))
            found.append(("time: a spoken warning as the time runs low",
                          g.hear("10 seconds left!", yard.seconds + 30), g.report()))
            warned = g.now()
            found.append(("time: the end of the time is spoken", g.hear("Time is up!", 30), g.report()))
            up = g.now()
            whole = end_message(g, "You lost: the time ran out.")
            m = whole and re.fullmatch(r"You lost: the time ran out\. Score: 0\. Time: (.+?)\. Yards crossed: 0 of 3\. "
                                       r"No best score yet\.", whole)
            found.append(("time: the end says why and counts the whole time",
                          m and m.group(1) == format_time(yard.seconds), "%r; %s" % (whole, g.report())))
            g.press_until_exit("Return", seconds=MESSAGE_KEY_SECONDS)
        result, out, err, log = g.finish()
        found.append(("time: run_game returns true", result == "true", "got %r; %s" % (result, err[-1500:])))
        if g.missed is None:
            # A tick is a short click over the yard's steady sound: one a second.
            window = 0.02
            levels = [max(g.levels(warned + i * window, warned + (i + 1) * window))
                      for i in range(int((up - 1.0 - warned) / window))]
            floor = statistics.median(levels)
            ticks = sorted({int(i * window) for i, v in enumerate(levels) if v > 3 * floor})
            found.append(("time: the clock ticks every second at the end", len(ticks) >= 6,
                          "seconds with a tick: %r" % ticks))


# ---- held keys --------------------------------------------------------------------

def held_plan(yard):
    """Where to stand and which arrow to hold for each kind of HELD, before
    the ditch of a yard: below a bush, beside a hole, and at the foot of a
    column clear up to the ditch's bank; None when the yard has not all
    three."""
    start = (yard.start_x, 1)
    blocked = yard.blocked()

    def nearest(options):
        options = [(len(route), stand, arrow) for stand, arrow in options if stand[1] < yard.ditch
                   for route in [yard.path(start, stand)] if route]
        return min(options)[1:] if options else None
    plan = {
        "bush": nearest(((bx, by - 1), "Up") for bx, by in yard.bushes if by < yard.ditch),
        "hole": nearest(((hx - dx, hy - dy), ARROW[(dx, dy)]) for hx, hy in yard.holes if hy < yard.ditch
                        for dx, dy in ARROW),
        "ditch": nearest(((c, 1), "Up") for c in range(1, yard.width + 1)
                         if all((c, row) not in blocked for row in range(1, yard.ditch))),
    }
    return plan if all(plan.values()) else None


def held_bush(g, yard, stand, said, events, here):
    return said.count("A bush.") == 1 and here == stand


def held_ditch(g, yard, stand, said, events, here):
    """Walked up to the bank, its warning heard whole (nothing said or cut
    between it and C's answer but C's own interruption), no jump while Up
    was held, and a fresh press of Up starts it."""
    warning = "The ditch. Up to jump."
    if said.count(warning) != 1 or JUMP in said or here != (stand[0], yard.ditch - 1):
        return False
    after = events[events.index(("speak", warning)) + 1:]
    answer = next(i for i, (kind, text) in enumerate(after) if kind == "speak" and text.startswith("Column "))
    if after[:answer] not in ([], [("cancel", None)]):
        return False
    tap(g, "Up")
    jumped = g.hear(JUMP, 20)
    tap(g, "Escape")
    return jumped and g.hear("You stay on the bank.", 20)


def held_hole(g, yard, stand, said, events, here):
    return [m.group(1) for m in map(FALL.match, said) if m] == ["2"] and here == stand


# (name, what is walked into, seconds the arrow is held, check(g, yard, stand,
# said, events, here)): said is what was spoken from the press until C
# answered after the release, events the speech server's record of it, here
# where C said the player stands.
HELD = [
    ("held: Up held against a bush says it once", "bush", 3.0, held_bush),
    ("held: Up held walks onto the ditch's bank, says it whole, and jumps only on a fresh press", "ditch", 3.0,
     held_ditch),
    ("held: an arrow held into a hole loses exactly one life", "hole", 2.0, held_hole),
]


def play_held(yard, found):
    """Holds arrows down into what stops the player in the first yard, in a
    desktop of its own while the other plays go on. Fills `found` with
    (name, passed, detail) for the main thread to check."""
    plan = held_plan(yard)
    with kivtest.Session() as s:
        g = MiniGame(s, ID, yard.seed)
        if g.focus() and g.hear("Lantern sprint."):
            tap(g, "Return")
            g.hear(level_text(yard))
            here = (yard.start_x, 1)
            for name, kind, seconds, check in HELD:
                stand, arrow = plan[kind]
                here = walk(g, yard, here, stand)
                if here != stand:
                    found.append((name, False, "not at %r to hold %s; %s" % (stand, arrow, g.report())))
                    break
                first = len(s.speech.events())
                g.hold(arrow, seconds)
                here = where(g)
                events = s.speech.events()[first:]
                said = [text for what, text in events if what == "speak"]
                found.append((name, check(g, yard, stand, said, events, here),
                              "held %s at %r: said %r, then at %r; %s" % (arrow, stand, said, here, g.report())))
                here = where(g)
            tap(g, "Escape")
            g.hear(QUESTION)
            tap(g, "Return")
            end_message(g, "You left the game.")
            g.press_until_exit("Return", seconds=MESSAGE_KEY_SECONDS)
        result, out, err, log = g.finish()
        found.append(("held: run_game returns false", result == "false", "got %r; %s" % (result, err[-1500:])))
        found.append(("held: no script error", "ERR:" not in log, log + err[-1500:]))


with kivtest.Session() as s:
    yards, good, rc, err = layouts(s, LAYOUT_SEEDS)
    cases.check(rc == 0 and len(yards) == len(LAYOUT_SEEDS), "the layout code runs", err[-1500:])
    for level in (1, 2, 3):
        shut = [seed for seed in LAYOUT_SEEDS for yard in yards.get(seed, [])[level - 1:level]
                if yard.path((yard.start_x, 1), (yard.lantern_x, yard.depth)) is None]
        counted = [seed for seed in LAYOUT_SEEDS if len(yards.get(seed, [])) >= level]
        cases.check(counted == LAYOUT_SEEDS and not shut,
                    "level %d: every seed's yard has a way around the hazards to the lantern" % level, "no way in the yards of seeds %r" % shut)
    played = yards.get(SEED, [])
    if played:
        first = played[0]
        near = [c for c in first.blocked() if abs(c[0] - first.start_x) + abs(c[1] - 1) <= HAZARD_HEARING]
        cases.check(first.lantern_x > first.start_x and not near,
                    "the played seed starts with the lantern alone on the right", "hazards near the start: %r" % near)
        timed = []
        timer_play = threading.Thread(target=play_timeout, args=(first, timed))
        timer_play.start()
        held_yard = next((yards[seed][0] for seed in LAYOUT_SEEDS if yards.get(seed) and held_plan(yards[seed][0])),
                         None)
        cases.check(held_yard is not None, "a seed's first yard has a bush, a hole and a clear column before the ditch")
        held = []
        held_play = threading.Thread(target=play_held, args=(held_yard, held)) if held_yard else None
        if held_play:
            held_play.start()
        best = play_win(s, played)
        cases.check(os.path.exists(best_file(s)) and best is not None
                    and float(open(best_file(s)).read()) == best,
                    "the best score file holds the win's score", best_file(s))
        play_loss(s, played, best or 0)
        play_leave(s, played)
        timer_play.join()
        if held_play:
            held_play.join()
        for name, passed, detail in timed + held:
            cases.check(passed, name, detail)
        cases.eq(cut_off(s, STATE_TEXT), [], "no text that carries state is cut off within 0.5 s")
sys.exit(cases.finish())
