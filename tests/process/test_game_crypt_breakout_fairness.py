#!/usr/bin/env python3
"""crypt_breakout rewards listening: played with real keys in parallel
sessions, players that ignore every sound (walking, running and turning at
random, or standing still) never escape, and a player that decides only from
what it hears escapes most crypts.

The listening player knows nothing of the crypt or of the game's state. It
hears the recording of the sink as it grows (the cold draft's level in each
ear, from the high band where the draft is; the ghoul's steps in the low
band) and the speech log ("The ghoul heard you!"). At each cell it turns
toward the ear where the draft is louder; a balanced draft is ahead or
behind, and at the start a quarter turn to the right tells which (then it is
on the left if it was ahead); then it steps. While the ghoul's steps are
close it hurries (shorter pauses to listen), and while it hunts it runs.

Every catch, whoever played, came after the growl: the ghoul is heard before
it can catch. The player who stands still hears the ghoul wake, come step by
step and growl before it is caught."""

import math
import random
import sys
import threading
import time

from enginerun import Cases, kivtest
from minigame import MiniGame
from sink_recorder import RATE  # noqa: E402 (the harness's folder is on the path now)

ID = "crypt_breakout"
START = "Press Enter to start."
WON = "You won!"
CAUGHT = "You lost: the ghoul caught you."
GROWL = "The ghoul heard you!"
LOST_TRAIL = "The ghoul lost your trail."
WOKE = "The ghoul has left its lair."
LIMIT = 180.0  # seconds of play before a run that has not ended is stopped
RANDOM_SEEDS = [101, 102, 103, 104, 105]
STILL_SEED = 52  # the lair 6 steps away: two steps of the ghoul before its growl, the second after the howl
LISTENING_SEEDS = [201, 202, 203, 204, 205]
GROWL_SECONDS = 1.3  # the growl, before the hunting ghoul's first step
HOWL = 2.4  # seconds of the ghoul's howl as it leaves its lair

cases = Cases()


# ---- what the listening player hears -------------------------------------------

def tail(g, seconds):
    """The last `seconds` of the recording so far: (left, right) samples and
    the time of the first one, in seconds into the recording."""
    start, data = g.recorder.recent(seconds)
    return data[0::2], data[1::2], start


def high_band(ch):
    """Energy of the first difference: the draft's hiss, little of the ghoul."""
    return sum((b - a) * (b - a) for a, b in zip(ch, ch[1:])) / max(1, len(ch) - 1)


def low_band(ch, n=200):
    """Energy under about 200 Hz (a moving average of n samples): the ghoul."""
    total, acc = 0.0, 0
    for i, v in enumerate(ch):
        acc += v
        if i >= n:
            acc -= ch[i - n]
            total += acc * acc
    return total / (n * n) / max(1, len(ch) - n)


def decibels(v):
    return 10 * math.log10(max(v, 1e-9))


class Ears:
    """What the listening player hears: the draft's balance (dB, right over
    left) from the high band, and the ghoul's loudest moment in the low band,
    leaving out the moments just after the player's own keys (its own steps,
    a wall's thud or a new chamber's chime)."""

    OWN_SOUND = 0.35  # seconds after a key that may be the player's own sound
    WINDOW = 0.025

    def __init__(self, g):
        self.g = g
        self.keys = []

    def pressed(self):
        self.keys.append(self.g.now())

    def draft(self, seconds=0.15):
        left, right, _ = tail(self.g, seconds)
        return decibels(high_band(right)) - decibels(high_band(left))

    def ghoul(self, seconds=1.0):
        left, right, t0 = tail(self.g, seconds)
        n = int(self.WINDOW * RATE)
        loudest = None
        for i in range(0, len(left) - n + 1, n):
            t = t0 + i / RATE
            if any(k <= t < k + self.OWN_SOUND for k in self.keys[-8:]):
                continue
            level = decibels(low_band(left[i:i + n], 100) + low_band(right[i:i + n], 100))
            loudest = level if loudest is None else max(loudest, level)
        return loudest


# ---- the players -----------------------------------------------------------------

class Run:
    """One game in its own session, played by `play(run)` from a thread."""

    def __init__(self, seed, kind, play):
        self.seed, self.kind, self.play = seed, kind, play
        self.outcome = None  # "won", "lost" or "playing" at the limit
        self.texts, self.error, self.result, self.steps, self.hurried = [], None, None, 0, 0
        self.said_at = {}  # text → seconds into the recording when first said
        self.ghoul_heard = None  # (loudest low band asleep, between the wake and the growl)

    def start(self):
        self.thread = threading.Thread(target=self._main, daemon=True)
        self.thread.start()

    def _main(self):
        try:
            with kivtest.Session() as s:
                g = MiniGame(s, ID, self.seed)
                self.g = g
                if g.focus() and g.hear(START):
                    g.keys("Return")
                    if g.hear("Facing north."):
                        self.t0 = time.monotonic()
                        self.play(self)
                        self._end()
                result, out, err, log = g.finish(timeout=20)
                self.result, self.texts = result, g.texts()
                recording_start = time.monotonic() - g.now()
                for when, kind, text in s.speech.timed_events():
                    if kind == "speak" and text not in self.said_at:
                        self.said_at[text] = when - recording_start
                if WOKE in self.said_at and GROWL in self.said_at:
                    self.ghoul_heard = self._ghoul_steps(g)
                if "ERR" in log or "Sanitizer" in err:
                    self.error = log + err[-2000:]
                if self.outcome is None:
                    self.error = (self.error or "") + g.report()
        except Exception as e:  # reported as a failed run, not a hung test
            self.error = repr(e)

    def _ghoul_steps(self, g):
        """The low band's loudest 25 ms while the ghoul slept (the last 5 s
        before it woke) and between the end of its howl and its growl."""
        data = g.recorder.samples()

        def loudest(t0, t1):
            n, out = int(Ears.WINDOW * RATE), -math.inf
            for i in range(max(0, int(t0 * RATE)), min(len(data) // 2, int(t1 * RATE)) - n, n):
                part = data[2 * i:2 * (i + n)]
                out = max(out, decibels(low_band(part[0::2], 100) + low_band(part[1::2], 100)))
            return out
        woke, growl = self.said_at[WOKE], self.said_at[GROWL]
        return loudest(max(0.0, woke - 5.0), woke - 0.2), loudest(woke + HOWL, growl - 0.05)

    def said(self, text):
        return text in self.g.texts()

    def over(self):
        return self.said(WON) or self.said(CAUGHT) or time.monotonic() - self.t0 > LIMIT

    def key(self, name):
        # One tap: the game keeps every press until it reads it.
        self.g.xdo("key", "--delay", "0", name)

    def _end(self):
        g = self.g
        if self.said(WON) or self.said(CAUGHT):
            self.outcome = "won" if self.said(WON) else "lost"
        else:
            self.outcome = "playing"
            g.keys("Escape")
            g.hear("Leave the game? Enter to leave, Escape to go on", 20)
            g.keys("Return")
        g.press_until_exit("Return", timeout=30)


def still_player(run):
    """Stands where it started and waits."""
    while not run.over():
        time.sleep(0.2)


def random_player(run):
    """Walks, runs and turns at random, deaf to everything."""
    rng = random.Random(run.seed)
    choices = ["Up"] * 7 + ["shift+Up"] * 3 + ["Left"] * 3 + ["Right"] * 3 + ["Down"] * 2 + [None] * 2
    while not run.over():
        time.sleep(rng.uniform(0.1, 0.7))
        key = rng.choice(choices)
        if key:
            run.key(key)
            run.steps += 1


SETTLE = 0.45  # seconds after a move: its own sound is over, the draft is heard
HURRIED = 0.2  # the same while the ghoul is close or hunting
BALANCED = 1.5  # dB: the draft is ahead or behind
NEAR = 28.0  # dB above the quiet before the first move: the ghoul's steps are close
HURRY_FOR = 3.0  # seconds of hurrying after close steps


def listening_player(run):
    ears = Ears(run.g)
    seen = 0
    hunted = False
    hurry_until = 0.0
    front = False  # the draft is known to be in the front half

    def key(name):
        ears.pressed()
        run.key(name)

    time.sleep(0.6)
    quiet = ears.ghoul(0.5)
    while not run.over():
        texts = run.g.texts()
        for text in texts[seen:]:
            if text == GROWL:
                hunted = True
            elif text == LOST_TRAIL:
                hunted = False
        seen = len(texts)
        loudest = ears.ghoul()
        if loudest is not None and loudest > quiet + NEAR:
            hurry_until = time.monotonic() + HURRY_FOR
        hurried = hunted or time.monotonic() < hurry_until
        time.sleep(HURRIED if hurried else SETTLE)
        balance = ears.draft()
        if abs(balance) <= BALANCED and not front:
            # Ahead or behind: after a quarter turn to the right it is on the
            # left if it was ahead.
            key("Right")
            time.sleep(SETTLE)
            key("Left" if ears.draft() < 0 else "Right")
        elif balance > BALANCED:
            key("Right")
        elif balance < -BALANCED:
            key("Left")
        key("shift+Up" if hunted else "Up")
        run.steps += 1
        run.hurried += hurried
        front = True


# ---- the runs --------------------------------------------------------------------

runs = ([Run(seed, "random", random_player) for seed in RANDOM_SEEDS] +
        [Run(STILL_SEED, "still", still_player)] +
        [Run(seed, "listening", listening_player) for seed in LISTENING_SEEDS])
for r in runs:
    r.start()
    time.sleep(1.0)  # the sessions' servers start one after another
for r in runs:
    r.thread.join(LIMIT + 120)

for r in runs:
    name = "%s player, seed %d" % (r.kind, r.seed)
    cases.check(r.outcome is not None and r.error is None, name + ": played to an end or to the limit",
                "%s %s" % (r.error, r.texts[-6:]))
    print("  %s: %s after %d moves (%d hurried)" % (name, r.outcome, r.steps, r.hurried))
    if CAUGHT in r.texts:
        before = r.texts[:r.texts.index(CAUGHT)]
        cases.check(GROWL in before, name + ": the growl came before the catch", before[-8:])
    if WON in r.texts:
        before = r.texts[:r.texts.index(WON)]
        cases.check(WOKE in before, name + ": the ghoul was out of its lair before the escape", before[-8:])
    if r.outcome in ("won", "lost"):
        cases.eq(r.result, "true" if r.outcome == "lost" else "false", name + ": run_game returned")
    if r.kind == "random":
        cases.check(r.outcome in ("lost", "playing"), name + ": did not escape", r.texts[-6:])

# Standing still is safe from a catch without warning: the ghoul wakes, its
# steps come, it growls, and the catch comes later.
still = next(r for r in runs if r.kind == "still")
at = still.said_at
cases.eq(still.outcome, "lost", "still player: caught")
cases.check(WOKE in at and GROWL in at and CAUGHT in at and at[WOKE] < at[GROWL] < at[CAUGHT],
            "still player: the ghoul woke, then growled, then caught", at)
cases.check(GROWL in at and CAUGHT in at and at[CAUGHT] - at[GROWL] >= GROWL_SECONDS,
            "still player: the catch was told %.1f s or more after the growl" % GROWL_SECONDS, at)
asleep, coming = still.ghoul_heard or (None, None)
cases.check(coming is not None and coming > asleep + 15, "still player: the ghoul's steps heard on its way",
            "loudest low band %s dB asleep, %s dB coming" % (asleep, coming))

wins = [r.seed for r in runs if r.kind == "listening" and r.outcome == "won"]
cases.check(len(wins) >= 3, "the listening player escaped at least 3 of 5 crypts",
            "escaped %s of %s" % (wins, LISTENING_SEEDS))

sys.exit(cases.finish())
