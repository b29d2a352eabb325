#!/usr/bin/env python3
"""moth_parade rewards listening: players that ignore every sound lose, a
player that decides only from what it hears wins.

Each play is a whole game through kiv-run with real keys, in a session of its
own; the plays run side by side, each in a thread of this process, and a
play still going after 3 minutes is stopped (it has not won).

Players that do not listen, on 5 seeds each:
- camp: stays under the light, where the game starts, and presses Space
  every 0.2 s;
- beside: the same one step left of the light, on the cell most flights
  cross;
- wander: walks a random step and presses Space every 0.2 s.
Each must end in a loss, or still be playing at the limit.

The listening player, on 5 seeds, decides from what it hears and nothing
else: where it stands it counts by its steps and asks C now and then (C also
names the light's cell at the start), and the moths it hears in the sink's
recording as it grows. A moth's flutter carries a thin whine whose pitch
tells the moth's row (8 % higher a row ahead, lower behind) and whose
balance tells its column; a moth on the player's own cell whines in the
middle at the plain pitch, loudest. It knows what the instructions and the
sound lesson teach: moths fly to the light a step at a time, the porch is 9
by 7, and a catch rings out with plucked notes. It waits for the moth
nearest the light on the last cell before the light, swings when the moth is
on its cell, and hears from the pluck, or its absence, whether the net is
tangled. It must win at least 3 of the 5.
"""

import math
import operator
import random
import re
import sys
import time
from concurrent.futures import ThreadPoolExecutor

from enginerun import Cases, kivtest
from minigame import MiniGame
from sink_recorder import RATE  # noqa: E402 (the harness's folder is on the path now)

GAME = "moth_parade"
SEEDS = (3, 11, 24, 40, 57)
LIMIT = 180.0  # seconds of play before a run is stopped
START = "Press Enter to start."
READY = "The light hums right above you. Walk, or press Space, when you are ready."
END = re.compile(r"You (won|lost)\b.*")  # the end message's first line
# At most this many games at once: each brings its own X, audio and speech
# servers, and two cores carry them all.
AT_ONCE = 8

cases = Cases()


# ---- what a play does, whoever plays it ------------------------------------------


class Play:
    """One game from its instructions to its end, read from the speech log."""

    def __init__(self, session, seed):
        self.g = MiniGame(session, GAME, seed)
        self.speech = session.speech
        self.seen = 0
        self.result = None  # "won", "lost", "playing" (stopped at the limit) or None
        self.began = None

    def said(self):
        """The texts spoken since the last call."""
        events = self.speech.timed_events()
        texts = [text for _, kind, text in events[self.seen:] if kind == "speak"]
        self.seen = len(events)
        return texts

    def start(self):
        g = self.g
        if not (g.focus() and g.hear(START)):
            return False
        g.keys("Return")
        if not g.hear(READY):
            return False
        self.said()
        self.began = time.monotonic()
        return True

    def over(self, texts):
        for text in texts:
            m = END.fullmatch(text)
            if m:
                self.result = m.group(1)
        return self.result is not None

    def playing(self):
        return time.monotonic() - self.began < LIMIT and self.g.proc.poll() is None

    def end(self):
        """Reads the end message and closes it, or leaves a game still going;
        returns (result, what run_game returned, errors, the message's count
        of catches)."""
        g = self.g
        if self.result is None and g.proc.poll() is None:
            self.result = "playing"
            g.hold("Escape")
            g.hold_until("Return", "You left the game.", timeout=20)
        whole = g.press_until_like("space", r"You (won!|lost: .*|left the game\.) Score: .*", timeout=10)
        counts = re.search(r"Moths caught: .*?\.", whole.group(0)) if whole else None
        g.press_until_exit("Return")
        returned, out, err, log = g.finish(timeout=20)
        errors = ("ERR:" in log and log) or err.strip()
        return self.result, returned, errors, counts.group(0) if counts else "no end message"

    def tap(self, *keys):
        steps = []
        for k in keys:
            steps += ["keydown", k, "sleep", "0.02", "keyup", k, "sleep", "0.04"]
        self.g.xdo(*steps)


# ---- players that do not listen ---------------------------------------------------


def camp(play, rng):
    while play.playing() and not play.over(play.said()):
        play.tap("space")
        time.sleep(0.2)


def beside(play, rng):
    play.tap("Left")  # the parade begins
    camp(play, rng)


def wander(play, rng):
    while play.playing() and not play.over(play.said()):
        play.tap(rng.choice(("Left", "Right", "Up", "Down")), "space")
        time.sleep(0.2)


# ---- the listening player -----------------------------------------------------------

EVERY = 4  # every fourth sample: 11 kHz is plenty for whines below 2.5 kHz
WINDOW = 0.08  # seconds heard at a time
WHINE = 1500.0  # Hz: a moth's whine at its plain pitch
ROW_STEP = WHINE * 0.08  # Hz per row between the moth and the player
FLOOR_DB = -62.0  # a whine quieter than this is not taken for a moth
PEAK_DB = 8.0  # nor one that does not stand this far above the pitches beside it
CLEAR_DB = 6.0  # a channel whose whine stands less above them is covered by other sounds
HERE_DB = -29.5  # a whine on the player's own cell, in each channel
ALIKE = 0.8  # and the correlation of the two channels' hiss then: one sound in the middle
CATCH_NOTE = 1318.5  # Hz: E6, the first note of a catch
STEP_DB = 2.5  # quieter for each step between it and the player (the game's pool)
TANGLE = 1.5  # seconds a miss tangles the net


def pan(dx):
    """Allegro's pan of a sound dx columns to the right (12 pan units a column)."""
    return math.copysign(1 - 10 ** (-min(100, 12 * abs(dx)) / 20.0), dx)


def expected(dx, dy):
    """(left, right) in dB of a whine dx columns right of the player and dy ahead."""
    a = pan(dx)
    base = HERE_DB - STEP_DB * math.hypot(dx, dy)
    return base + 10 * math.log10(1 - a + 1e-12), base + 10 * math.log10(1 + a + 1e-12)


class Ear:
    """The whines in the last WINDOW seconds of the sink's recording: for
    each row offset, its level and its balance (Hann-windowed DFT bins at
    the row's pitch and half-way to the next)."""

    def __init__(self, recorder):
        self.recorder = recorder
        self.n = int(WINDOW * RATE / EVERY)
        self.win = [0.5 - 0.5 * math.cos(2 * math.pi * i / (self.n - 1)) for i in range(self.n)]
        self.norm = sum(self.win) / 2 * 32768.0
        self.refs = {}

    def ref(self, f):
        if f not in self.refs:
            w = 2 * math.pi * f * EVERY / RATE
            self.refs[f] = ([self.win[i] * math.cos(w * i) for i in range(self.n)],
                            [self.win[i] * math.sin(w * i) for i in range(self.n)])
        return self.refs[f]

    def level(self, chan, f):
        c, s = self.ref(f)
        amp = math.hypot(sum(map(operator.mul, chan, c)), sum(map(operator.mul, chan, s))) / self.norm
        return 20 * math.log10(amp + 1e-9)

    def tail(self):
        _, data = self.recorder.recent(self.n * EVERY / RATE)
        return data[0::2 * EVERY][-self.n:], data[1::2 * EVERY][-self.n:]

    def tone(self, f):
        """How far a tone at f stands above the pitches 30 Hz beside it, in
        the louder channel, in dB."""
        left, right = self.tail()
        if len(left) < self.n:
            return -100.0
        return max(self.level(c, f) - max(self.level(c, f - 30), self.level(c, f + 30)) for c in (left, right))

    def moths(self, rows):
        """{dy: (left, right, left clear, right clear)} of the whines heard for
        the row offsets in rows: each channel's dB, and whether it stands
        clear of the sounds around its pitch. Also sets alike: how much the
        two channels' hiss is one sound (1 for one moth in the middle)."""
        left, right = self.tail()
        self.alike = 0.0
        if len(left) < self.n:
            return {}
        hl, hr = list(map(operator.sub, left[1:], left[:-1])), list(map(operator.sub, right[1:], right[:-1]))
        self.alike = sum(map(operator.mul, hl, hr)) / math.sqrt(
            sum(map(operator.mul, hl, hl)) * sum(map(operator.mul, hr, hr)) + 1.0)
        levels = {}
        for k in range(min(rows) * 2 - 1, max(rows) * 2 + 2):
            f = WHINE + ROW_STEP * k / 2.0
            levels[k] = (self.level(left, f), self.level(right, f))
        found = {}
        for dy in rows:
            here, below, above = levels[2 * dy], levels[2 * dy - 1], levels[2 * dy + 1]
            if max(here) > FLOOR_DB and max(here) > max(below + above) + PEAK_DB:
                clear = [here[c] > max(below[c], above[c]) + CLEAR_DB for c in (0, 1)]
                found[dy] = (here[0], here[1], clear[0], clear[1])
        return found


def columns_off(dy, whine):
    """The columns from the player to a whine dy rows ahead: by its balance,
    or, when its quieter side is covered, by the loudness of the other among
    the columns at least that far to that side."""
    left, right, clear_left, clear_right = whine
    balance = right - left
    if clear_left and clear_right:
        return min(range(-8, 9), key=lambda dx: abs(balance - (expected(dx, dy)[1] - expected(dx, dy)[0])))
    side = 1 if right > left else -1
    loud = max(left, right)
    far_enough = [dx for dx in range(-8, 9) if sign(dx) == side and
                  abs(expected(dx, dy)[1] - expected(dx, dy)[0]) >= abs(balance) - 2]
    return min(far_enough or [side * 8], key=lambda dx: abs(loud - max(expected(dx, dy))))


def sign(v):
    return (v > 0) - (v < 0)


class Listener:
    """Plays by ear. The light's cell comes from C's answer at the start (the
    player starts under it); the porch is 9 by 7."""

    WIDTH, DEPTH = 9, 7

    def __init__(self, play):
        self.play = play
        self.ear = Ear(play.g.recorder)
        self.at = None
        self.light = None
        self.settle = 0.0  # no listening until then: the last step is still heard
        self.heard = []  # what the last few looks heard, since the last step
        self.goal, self.votes = None, 0
        self.caught_at = 0.0
        self.waiting = None  # the cell where the player waits for a moth
        self.left = None  # such a cell left for a moth at the light's side

    def ask(self, key, pattern, timeout=2.0):
        """Presses key; the answer matching pattern, or None."""
        rx = re.compile(pattern)
        self.play.tap(key)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for text in self.play.said():
                if self.play.over([text]):
                    return None
                m = rx.fullmatch(text)
                if m:
                    return m
            time.sleep(0.02)
        return None

    def where(self):
        m = self.ask("c", r"Column (\d+), row (\d+)\..*")
        if m:
            self.at = (int(m.group(1)), int(m.group(2)))
        return m

    def listen_again(self, after):
        self.settle = time.monotonic() + after
        self.heard, self.votes = [], 0

    def ring(self, cell):
        return max(abs(cell[0] - self.light[0]), abs(cell[1] - self.light[1]))

    def next_cell(self, cell):
        return (cell[0] + sign(self.light[0] - cell[0]), cell[1] + sign(self.light[1] - cell[1]))

    def last_before_light(self, cell):
        while self.ring(cell) > 1:
            cell = self.next_cell(cell)
        return cell

    def walk_to(self, cell, hurry):
        dx, dy = cell[0] - self.at[0], cell[1] - self.at[1]
        keys = ["Right" if dx > 0 else "Left"] * abs(dx) + ["Up" if dy > 0 else "Down"] * abs(dy)
        self.play.tap(*keys)
        self.at = cell
        # Two taps within one pass of a busy game's loop make one step: C
        # tells where the taps led, when there is time to ask.
        if not hurry:
            self.where()
        self.listen_again(0.08)

    def swing(self):
        """Space; a catch rings out with a plucked E6, a miss tangles the net."""
        swung = time.monotonic()
        self.play.tap("space")
        caught = False
        while not caught and time.monotonic() - swung < 0.4:
            time.sleep(0.03)
            caught = self.ear.tone(CATCH_NOTE) > PEAK_DB
        if caught:
            self.caught_at = time.monotonic()
            self.listen_again(0.0)
            if self.left:
                # Back to where the moth left for this one is flying to.
                self.walk_to(self.left, True)
        else:
            # Tangled from the swing on: steps before it is free are dropped.
            time.sleep(max(0.0, swung + TANGLE + 0.05 - time.monotonic()))
            self.listen_again(0.0)
        self.left = None

    def moths(self):
        """The cells of the moths heard, each whine's column the middle one of
        the last three looks (another moth in the same row blurs it)."""
        cells = []
        for dy in self.heard[-1]:
            if dy == 4 and time.monotonic() - self.caught_at < 0.8:
                continue  # the catch's plucked B6, at the pitch of four rows ahead
            looks = [h[dy] for h in self.heard[-3:] if dy in h]
            clear = [w for w in looks if w[2] and w[3]]
            offs = sorted(columns_off(dy, w) for w in (clear or looks))
            cell = (self.at[0] + offs[len(offs) // 2], self.at[1] + dy)
            if cell == self.light:
                # No moth lives there: two whines in the light's row, one on
                # either side of it, that hold each other in the middle.
                cells += [(self.light[0] - 1, cell[1]), (self.light[0] + 1, cell[1])]
            elif 1 <= cell[0] <= self.WIDTH and 1 <= cell[1] <= self.DEPTH:
                cells.append(cell)
        return cells

    def look(self):
        rows = range(1 - self.at[1], self.DEPTH + 1 - self.at[1])
        last = self.ear.moths(rows)
        self.heard = (self.heard + [last])[-3:]
        # On the player's cell: loud, in the middle at the plain pitch, in two
        # of the last three looks (a moth further along the same row whines
        # at the same pitch, and the two sway each other's balance).
        # And one sound in both ears, not two moths either side in that row.
        here = [0 in h and h[0][2] and h[0][3] and columns_off(0, h[0]) == 0 for h in self.heard]
        if here[-1] and sum(here) >= 2 and min(last[0][:2]) > HERE_DB - 2 and self.ear.alike > ALIKE:
            self.swing()
            return True
        cells = self.moths()
        if cells:
            # The moth nearest the light first; of two, the nearer one. Its
            # last cell before the light is where to wait for it, unless it
            # is there already. A new goal must be heard a few times: whines
            # in one row blur each other's balance.
            moth = min(cells, key=lambda c: (self.ring(c), abs(c[0] - self.at[0]) + abs(c[1] - self.at[1])))
            urgent = self.ring(moth) == 1
            goal = moth if urgent else self.last_before_light(moth)
            self.votes = self.votes + 1 if goal == self.goal else 1
            self.goal = goal
            if goal == self.at:
                self.waiting = goal
            elif self.votes >= (2 if urgent else 3):
                # Leaving a cell where a moth is awaited for one that is sooner
                # at the light: come back once it is caught.
                if urgent and self.waiting == self.at:
                    self.left = self.at
                self.walk_to(goal, urgent)
                self.waiting = goal
        return bool(last)

    def run(self):
        play = self.play
        if not self.where():
            return
        self.light = self.at
        play.tap("space")  # the parade begins
        quiet = 0
        while play.playing():
            texts = play.said()
            if play.over(texts):
                break
            if any(t.startswith("Zap!") for t in texts):
                self.listen_again(0.3)  # the zap's buzz begins at every pitch
            time.sleep(0.04)
            if time.monotonic() < self.settle:
                continue
            quiet = 0 if self.look() else quiet + 1
            if quiet == 30:
                self.where()  # nothing flies: a good moment to check the count of steps


def listen(play, rng):
    Listener(play).run()


# ---- the runs ----------------------------------------------------------------------


def one_run(strategy, seed):
    """(started, result, what run_game returned, errors, the catches, the last texts)."""
    try:
        with kivtest.Session() as s:
            play = Play(s, seed)
            started = play.start()
            if started:
                strategy(play, random.Random(seed))
            result, returned, errors, counts = play.end()
            return started, result, returned, errors, counts, play.g.texts()[-6:]
    except Exception as e:  # one broken play must not hide the others' results
        return False, None, None, "%s: %s" % (type(e).__name__, e), "", []


def main():
    # The long plays first, so that the short ones fill the other places.
    runs = [(name, f, seed) for name, f in (("listen", listen), ("camp", camp), ("beside", beside),
                                            ("wander", wander)) for seed in SEEDS]
    began = time.monotonic()
    with ThreadPoolExecutor(max_workers=AT_ONCE) as pool:
        futures = [(name, seed, pool.submit(one_run, f, seed)) for name, f, seed in runs]
        outcomes = {}
        for name, seed, fut in futures:
            outcomes[(name, seed)] = fut.result()
    wins = 0
    for (name, seed), (started, result, returned, errors, counts, last) in sorted(outcomes.items()):
        print("       %-6s seed %2d: %s, run_game returned %s. %s" % (name, seed, result, returned, counts))
        cases.check(started, "%s seed %d: the game started" % (name, seed), repr(last))
        cases.check(not errors, "%s seed %d: no script error" % (name, seed), errors)
        if name == "listen":
            wins += result == "won"
            if result == "won":
                cases.eq(returned, "false", "listen seed %d: a win returns false" % seed)
        else:
            cases.check(result in ("lost", "playing"), "%s seed %d: never wins" % (name, seed), repr(last))
            if result == "lost":
                cases.eq(returned, "true", "%s seed %d: a loss returns true" % (name, seed))
    cases.check(wins >= 3, "the listening player wins at least 3 of %d seeds" % len(SEEDS), "%d won" % wins)
    print("       (all runs done in %.0f s)" % (time.monotonic() - began))
    sys.exit(cases.finish())


if __name__ == "__main__":
    main()
