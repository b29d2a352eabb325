"""lantern_sprint_listener: a player of lantern_sprint that decides from
what it hears: the levels of the sink's recording, left and right, in the
bands where each sound of the yard lives, the pitch of the power bar, and
what the game says. By ear alone it reads nothing of the game's state or
its seeded layout; a yard can also be played told where its hazards are
(ToldYard), the lantern still found by ear.

What it has learned of the yard, as a player learns it from the sound
lesson and from playing:
- the sounds themselves: the staged sound files, measured in the same bands;
- how the yard places them: a sound one column aside is panned by 10 (of
  100), so its left/right ratio tells how many columns away it is; the
  lantern falls 1.5 dB a step, the holes, bushes and dogs 3 dB a step, 5 dB
  more from behind (a sound level with the player on the left counts as
  behind), and these are silent beyond four steps (columns plus rows);
- that the yard is 7 columns wide, the start is in row 1, a dog's chain
  reaches one cell around its post, and a tap of an arrow is one step.

How it plays: the yard gate's loudest moment, against the file's, sets how
loud a sound at the player's own cell is. At a cell it listens when its next
step is in doubt: the lantern is the cell whose hum (100-120 Hz), placed as
the yard places it, best matches the hum heard everywhere so far; the winds
of holes (235-310 Hz) add up, so the holes are the fewest cells whose winds
explain every cell listened at, a cell whose wind alone would be louder than
what was heard is no hole, and a cell whose hole would explain what was
heard nearly as well as the best guess is walked around; the chain's rattle
comes in bursts (600-1600 Hz, loudest 25 ms), so a post is ruled out where
its loudest burst in the time listened would have been louder than what was
heard, and a burst louder than the ditch, the lantern and the holes can
give is the post that explains it best. It walks the way with the least
risk to the lantern, listening longer only for dogs, and leaps when the
rising tone of the power bar is in the middle."""

import concurrent.futures
import heapq
import math
import os
import re
import subprocess
import time

import lantern_sprint_player as lp
from sink_recorder import RATE  # noqa: E402 (the harness's folder is on the path now)

WIDTH = 7
START = (4, 1)
BANDS = {
    "lantern": ["sinc", "-t", "5", "100-120"],
    "wind": ["sinc", "-t", "10", "235-310"],
    "chain": ["sinc", "600-1600"],
}
PEAK_WINDOW = 0.025
SHORT, LONG = 1.2, 2.6  # seconds listened at a cell, first and when in doubt
SETTLE = 0.4  # after a step: the footstep is over
GATE_SECONDS = 1.1  # the yard gate, at the start of a yard
HAZARD_STEP_DB, LANTERN_STEP_DB, BEHIND_DB = 3.0, 1.5, 5.0
EARSHOT = 4
TOLERANCE_DB = 3.0  # a cell is cleared when what was heard is this much below it
RISK_WEIGHT = 20  # steps a doubt costs in the plan, times its risk
SURE_COST = 200  # and a hazard heard for sure
KEEP_MARGIN = 4  # a new way is taken when it is cheaper by this much
FIT_DB2 = 6  # squared dB, both sides: how well a post must explain a burst
TOLD_LISTEN_EVERY = 4  # steps between two listenings for the lantern, hazards told
PLAUSIBLE = 1.5  # a hole is as likely as the best guess when the fit with it is this close
EVENT_SETTLE = {"bush": 0.7, "hurt": 1.4}  # seconds the bump, or the fall or the bite, is heard


def db(v):
    return 10 * math.log10(max(v, 1e-30))


def power(level_db):
    return 10 ** (level_db / 10)


# ---- measuring -----------------------------------------------------------------------

def sox_levels(pcm, channels, effects):
    """[(mean power, loudest 25 ms power)] per channel of s16le sound after
    the sox effects; None when sox fails."""
    p = subprocess.run(["sox", "-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", str(channels), "-",
                        "-n"] + effects + ["stats", "-w", str(PEAK_WINDOW)], input=pcm, capture_output=True,
                       timeout=30)
    mean, peak = None, None
    for line in p.stderr.decode(errors="replace").splitlines():
        parts = line.split()
        if line.startswith("RMS lev dB"):
            mean = parts[3:]
        elif line.startswith("RMS Pk dB"):
            peak = parts[3:]
    if mean is None or peak is None:
        return None
    # With one channel sox prints one column; with two, overall then each.
    pick = mean[-channels:], peak[-channels:]

    def value(v):
        try:
            return power(float(v))
        except ValueError:
            return 0.0
    return [(value(m), value(k)) for m, k in zip(*pick)]


def decoded(path):
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", str(RATE),
                           "-"], capture_output=True, check=True, timeout=60).stdout


class Lesson:
    """The yard's sounds as the staged files have them, in the bands heard."""

    def __init__(self, sounds):
        def band(name, key):
            return sox_levels(decoded(os.path.join(sounds, name + ".opus")), 1, BANDS[key])[0]
        self.hole_wind = band("hole-wind", "wind")[0]
        self.hole_in_lantern = band("hole-wind", "lantern")[0] / self.hole_wind
        self.lantern = band("lantern-hum", "lantern")[0]
        # The loudest bursts the others can give in the chain's band.
        self.background = {name: band(name, "chain")[1] for name in ("ditch-water", "lantern-hum", "hole-wind")}
        self.chain_peak = band("chain-rattle", "chain")[1]
        chain = decoded(os.path.join(sounds, "chain-rattle.opus"))
        self.chain_within = {w: self._quietest_loudest(chain, w) for w in (SHORT, LONG)}
        self.gate_peak = sox_levels(decoded(os.path.join(sounds, "yard-gate.opus")), 1, [])[0][1]

    @staticmethod
    def _quietest_loudest(pcm, seconds):
        """The loudest burst sure to be heard in `seconds` of the looping
        sound, wherever the listening starts."""
        looped = pcm * (int(seconds * RATE * 2 / len(pcm)) + 2)
        step = int(0.1 * RATE) * 2
        span = int(seconds * RATE) * 2
        out = None
        for start in range(0, len(pcm), step):
            levels = sox_levels(looped[start:start + span], 1, BANDS["chain"])
            out = levels[0][1] if out is None else min(out, levels[0][1])
        return out


def pan_fractions(dx):
    """The share of a sound's power on the left and on the right, dx columns aside."""
    p = max(-100.0, min(100.0, 10.0 * dx))
    side = math.copysign(1 - 10 ** (-abs(p) / 20), p) if p else 0.0
    return (1 - side) / 2, (1 + side) / 2


def reach(listener, source, step_db, earshot=None):
    """(left, right) share of a sound at `source` heard at `listener`."""
    lx, ly = listener
    sx, sy = source
    if earshot is not None and abs(sx - lx) + abs(sy - ly) > earshot:
        return 0.0, 0.0
    behind = sy < ly or (sy == ly and sx < lx)
    g = power(-step_db * math.hypot(sx - lx, sy - ly) - (BEHIND_DB if behind else 0))
    left, right = pan_fractions(sx - lx)
    return g * left, g * right


class Heard:
    """What was heard at one cell."""

    def __init__(self, cell, seconds, levels):
        self.cell, self.seconds = cell, seconds
        self.wind = tuple(v[0] for v in levels["wind"])
        self.lantern = tuple(v[0] for v in levels["lantern"])
        self.chain = tuple(v[1] for v in levels["chain"])


def listen(g, cell, seconds):
    pcm = lp.recent_pcm(g, seconds)
    with concurrent.futures.ThreadPoolExecutor(len(BANDS)) as pool:
        jobs = {key: pool.submit(sox_levels, pcm, 2, effects) for key, effects in BANDS.items()}
        levels = {key: job.result() for key, job in jobs.items()}
    if any(v is None or len(v) != 2 for v in levels.values()):
        return None
    return Heard(cell, seconds, levels)


# ---- what the yard holds, from what was heard ------------------------------------------

class YardMap:
    def __init__(self, lesson, gain, ditch):
        self.ditch = ditch
        self.wind = lesson.hole_wind * gain
        self.lantern = lesson.lantern * gain
        self.lesson = lesson
        self.gain = gain
        self.heard = []
        self.known = set()  # bushes bumped into, cells that hurt
        self.visited = {START}
        self.depth = 20
        self.suspects = set()  # cells a hole fits as well as the best guess
        self._fit = self._posts = self._goal = None

    def add(self, h):
        self.heard.append(h)
        self._fit = self._posts = self._goal = None

    def visit(self, cell):
        self.visited.add(cell)
        self.depth = max(self.depth, cell[1])
        self._fit = self._posts = None

    def block(self, cell):
        self.known.add(cell)
        self._fit = self._posts = None

    def goal(self):
        """Where the lantern is: the cell whose hum, placed as the yard
        places it, best matches the hum heard at every cell (on the side
        where it is too faint to tell, the floor of what can be heard)."""
        if self._goal is not None or not self.heard:
            return self._goal
        floor = 1e-7
        best = None
        for gx in range(1, WIDTH + 1):
            for gy in range(max(c[1] for c in self.visited), 40):
                if (gx, gy) in self.known:
                    continue
                err = 0.0
                for h in self.heard:
                    share = reach(h.cell, (gx, gy), LANTERN_STEP_DB)
                    for ch in (0, 1):
                        pred = share[ch] * self.lantern + self.lesson.hole_in_lantern * h.wind[ch]
                        err += (db(max(pred, floor)) - db(max(h.lantern[ch], floor))) ** 2
                if best is None or err < best[0]:
                    best = (err, (gx, gy))
        self._goal = best[1]
        self.depth = max(self._goal[1], max(c[1] for c in self.visited))
        return self._goal

    def inside(self, c):
        return 1 <= c[0] <= WIDTH and 1 <= c[1] <= self.depth and c[1] != self.ditch

    # Holes -----------------------------------------------------------------

    def in_earshot(self, c):
        return any(abs(h.cell[0] - c[0]) + abs(h.cell[1] - c[1]) <= EARSHOT for h in self.heard)

    def no_hole(self, c):
        """A hole there would have been louder than some cell heard."""
        tol = power(-TOLERANCE_DB)
        for h in self.heard:
            share = reach(h.cell, c, HAZARD_STEP_DB, EARSHOT)
            if share == (0.0, 0.0):
                continue
            if h.wind[0] < share[0] * self.wind * tol or h.wind[1] < share[1] * self.wind * tol:
                return True
        return False

    def _columns(self):
        """The cells that may hold a hole, each with its share of every side
        of every cell heard, over what was heard there."""
        cells = [(cx, cy) for cx in range(1, WIDTH + 1) for cy in range(1, self.depth + 1)
                 if self.inside((cx, cy)) and (cx, cy) not in self.known and (cx, cy) not in self.visited
                 and self.in_earshot((cx, cy)) and not self.no_hole((cx, cy))]
        rows = [(h.cell, ch, h.wind[ch]) for h in self.heard for ch in (0, 1)]
        return {c: [reach(cell, c, HAZARD_STEP_DB, EARSHOT)[ch] * self.wind / max(m, 1e-30)
                    for cell, ch, m in rows] for c in cells}, len(rows)

    @staticmethod
    def _error(pred):
        # Too loud a guess is worse than a sound left unexplained.
        return sum((1.0 - v) ** 2 if v < 1.0 else 4 * (v - 1.0) ** 2 for v in pred)

    def _fit_from(self, column, n, chosen):
        """Adds holes one by one, and swaps them, while the fit gets better:
        (the holes, how badly they explain what was heard)."""
        def plus(a, b, sign=1):
            return [u + sign * v for u, v in zip(a, b)]
        fixed = set(chosen)
        pred = [0.0] * n
        for c in chosen:
            pred = plus(pred, column[c])
        chosen = set(chosen)
        current = self._error(pred)
        for _ in range(12):
            best, pick = current - 0.05, None
            for c in column:
                if c not in chosen:
                    e = self._error(plus(pred, column[c]))
                    if e < best:
                        best, pick = e, c
            if pick is None:
                break
            chosen.add(pick)
            pred, current = plus(pred, column[pick]), best
            swapped = True
            while swapped:
                swapped = False
                for c in list(chosen - fixed):
                    base = plus(pred, column[c], -1)
                    for d in column:
                        if d not in chosen:
                            e = self._error(plus(base, column[d]))
                            if e < current - 0.05:
                                chosen.discard(c)
                                chosen.add(d)
                                pred, current, swapped = plus(base, column[d]), e, True
                                break
                    if swapped:
                        break
        return chosen, current

    def holes(self):
        """The fewest cells whose winds explain what was heard."""
        if self._fit is None:
            column, n = self._columns()
            self._fit = self._fit_from(column, n, set())
        return self._fit[0]

    def could_be_hole(self, c):
        """Whether a hole at c explains what was heard nearly as well as the
        best guess: then the best guess is not to be trusted there."""
        column, n = self._columns()
        if c not in column:
            return False
        self.holes()
        best = self._fit[1]
        _, forced = self._fit_from(column, n, {c})
        return forced <= best * PLAUSIBLE + 0.3

    def suspect(self, c):
        self.suspects.add(c)

    def hole_risk(self, c):
        if c in self.visited or self.no_hole(c):
            return 0.0
        if c in self.holes() or c in self.suspects:
            return 1.0
        return 0.25 if self.in_earshot(c) else 0.05

    # Dogs ------------------------------------------------------------------

    def _background(self, cell):
        """The loudest bursts the ditch, the lantern and the holes can give there."""
        out = [0.0, 0.0]
        ditch = reach(cell, (cell[0], self.ditch), HAZARD_STEP_DB, EARSHOT)
        goal = self.goal() or cell
        lantern = reach(cell, goal, LANTERN_STEP_DB)
        for share, level in ((ditch, self.lesson.background["ditch-water"]),
                             (lantern, self.lesson.background["lantern-hum"])):
            for ch in (0, 1):
                out[ch] = max(out[ch], share[ch] * level * self.gain)
        for hole in self.holes():
            share = reach(cell, hole, HAZARD_STEP_DB, EARSHOT)
            for ch in (0, 1):
                out[ch] = max(out[ch], share[ch] * self.lesson.background["hole-wind"] * self.gain)
        return out

    def ruled_out(self, q):
        """No post at q: the player stood within its reach, or a burst from
        it would have been louder than what some cell heard."""
        if any(abs(v[0] - q[0]) <= 1 and abs(v[1] - q[1]) <= 1 for v in self.visited):
            return True
        tol = power(-TOLERANCE_DB)
        for h in self.heard:
            share = reach(h.cell, q, HAZARD_STEP_DB, EARSHOT)
            sure = self.lesson.chain_within[h.seconds] * self.gain
            if h.chain[0] < share[0] * sure * tol or h.chain[1] < share[1] * sure * tol:
                return True
        return False

    def posts(self):
        """The posts that explain best each burst louder than the rest of the
        yard can be, heard in a long listening."""
        if self._posts is not None:
            return self._posts
        out = set()
        loud = self.lesson.chain_within[LONG] * self.gain
        for h in self.heard:
            if h.seconds != LONG:
                continue
            bg = self._background(h.cell)
            if not any(h.chain[ch] > bg[ch] * power(2) for ch in (0, 1)):
                continue
            fits = []
            for cx in range(1, WIDTH + 1):
                for cy in range(1, self.depth + 2):
                    q = (cx, cy)
                    share = reach(h.cell, q, HAZARD_STEP_DB, EARSHOT)
                    if share == (0.0, 0.0) or self.ruled_out(q):
                        continue
                    err = sum((db(share[ch] * loud + bg[ch]) - db(h.chain[ch])) ** 2 for ch in (0, 1))
                    fits.append((err, q))
            best = min(f[0] for f in fits) if fits else None
            # A post explains both sides' bursts; the ditch's or a bush's rarely fit one.
            if best is not None and best <= FIT_DB2:
                out |= {q for err, q in fits if err <= best + 4}
        self._posts = out
        return out

    def post(self, q):
        """1: a post heard there; 0.25: not ruled out; 0.05: never in earshot; 0: ruled out."""
        if self.ruled_out(q):
            return 0.0
        if q in self.posts():
            return 1.0
        return 0.25 if self.in_earshot(q) else 0.05

    def post_risk(self, c):
        worst = 0.0
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                q = (c[0] + dx, c[1] + dy)
                if 1 <= q[0] <= WIDTH and 1 <= q[1] <= self.depth + 1:
                    worst = max(worst, self.post(q))
        return worst

    def risk(self, c, goal):
        if c == goal or c in self.visited:
            return 0.0
        return max(self.hole_risk(c), self.post_risk(c))

    def cost(self, way, goal):
        """What a way costs now, or None when it is no longer a way."""
        total = 0.0
        for a, b in zip(way, way[1:]):
            jump = a[1] == self.ditch - 1 and b == (a[0], self.ditch + 1)
            if not self.inside(b) or b in self.known or (abs(a[0] - b[0]) + abs(a[1] - b[1]) != 1 and not jump):
                return None
            risk = self.risk(b, goal)
            total += 1 + (SURE_COST if risk >= 1 else RISK_WEIGHT * risk)
        return total

    def plan(self, here, goal):
        """The way with the least risk: [here, ..., goal], or None."""
        dist, came, queue = {here: 0.0}, {here: None}, [(0.0, here)]
        while queue:
            d, h = heapq.heappop(queue)
            if d > dist.get(h, 1e9):
                continue
            if h == goal:
                way = [h]
                while came[way[-1]] is not None:
                    way.append(came[way[-1]])
                return way[::-1]
            x, y = h
            steps = [(x, y + 1), (x + 1, y), (x - 1, y), (x, y - 1)]
            if y == self.ditch - 1:
                steps.append((x, self.ditch + 1))
            for n in steps:
                if not self.inside(n) or n in self.known:
                    continue
                risk = self.risk(n, goal)
                # A cell the player is sure hurts is crossed only when nothing else is left.
                cost = d + 1 + (SURE_COST if risk >= 1 else RISK_WEIGHT * risk)
                if cost < dist.get(n, 1e9):
                    dist[n], came[n] = cost, h
                    heapq.heappush(queue, (cost, n))
        return None


class ToldYard(YardMap):
    """A yard whose holes, bushes and dogs the player is told (the seeded
    layout); the lantern is still found by ear."""

    def __init__(self, lesson, gain, ditch, layout):
        YardMap.__init__(self, lesson, gain, ditch)
        self.known = set(layout.blocked())

    def hole_risk(self, c):
        return 0.0

    def post_risk(self, c):
        return 0.0


# ---- playing ----------------------------------------------------------------------------

WHERE = re.compile(r"^Column (\d+), row (\d+)\.$")
LIVES = re.compile(r"(\d+) li(?:fe|ves) left\.$")


class Listener:
    """Plays a whole game in g (a MiniGame past "Press Enter to start.")."""

    def __init__(self, g, lesson):
        self.g, self.lesson = g, lesson
        self.gain = None
        self.lives = 3
        self.log = []
        self.seen = 0
        self.extra_settle = 0.0
        self.pressed_at = 0.0

    def note(self, text):
        self.log.append("%.1f %s" % (self.g.now(), text))

    def new_texts(self):
        texts = self.g.texts()
        out = texts[self.seen:]
        self.seen = len(texts)
        return out

    def wait_text(self, pattern, timeout):
        """The first new text matching pattern (searched), and every new text before it."""
        rx = re.compile(pattern)
        got = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.g.proc.poll() is None:
            for t in self.new_texts():
                got.append(t)
                m = rx.search(t)
                if m:
                    return m, got
            time.sleep(0.02)
        return None, got

    def where(self):
        lp.tap(self.g, "c")
        m, got = self.wait_text(r"^Column (\d+), row (\d+)\.$|^You reached the lantern|^Jump!", 5)
        return m, got

    def calibrate(self):
        """The yard gate's loudest moment against its file's: how loud the
        sink makes a sound at the player's own cell. The gate is far louder
        than the yard; of the two sides the one with less of the yard counts."""
        time.sleep(1.4)
        levels = sox_levels(lp.recent_pcm(self.g, 2.0), 2, [])
        if not levels:
            return None
        # Unplaced, the gate is heard at half its power on each side.
        return min(peak for _, peak in levels) / (self.lesson.gate_peak * 0.5)

    def play(self, level_text, layout=None):
        """One yard from its spoken start: "reached", "lost" or "time". With
        the yard's layout, its hazards are known and only the lantern is
        listened for."""
        m = lp.LEVEL.match(level_text)
        ditch = int(m.group(3))
        started = time.monotonic()
        if self.gain is None:
            self.gain = self.calibrate()
            self.note("gain %.2f dB" % db(self.gain or 1e-30))
            if self.gain is None:
                return "lost"
        yard = YardMap(self.lesson, self.gain, ditch) if layout is None else ToldYard(
            self.lesson, self.gain, ditch, layout)
        # The gate is over before the yard is listened to.
        here, stepped_at, heard_here = START, started + GATE_SECONDS - SETTLE, None
        kept = None
        steps_unheard = 0
        for _ in range(200):
            if self.g.proc.poll() is not None:
                return "lost"
            goal = yard.goal()
            if goal == here:
                # Not the lantern after all: it is farther up.
                goal = (here[0], here[1] + 1)
                yard.depth = max(yard.depth, goal[1])
            way = yard.plan(here, goal) if goal else None
            # Keep to the way taken unless the new one is clearly better: a
            # doubt that comes and goes must not walk the player to and fro.
            if way and kept and kept[0] == here and kept[-1] == goal:
                old = yard.cost(kept, goal)
                if old is not None and old <= yard.cost(way, goal) + KEEP_MARGIN:
                    way = kept
            kept = way
            nxt = way[1] if way else None
            # Told of the hazards, the player listens now and then for the lantern.
            if isinstance(yard, ToldYard) and heard_here is None and steps_unheard >= TOLD_LISTEN_EVERY:
                way = None
            hole_doubt = post_doubt = False
            if nxt is not None and nxt != goal:
                hole = yard.hole_risk(nxt)
                # A doubt the fit of the holes already answers needs no more listening.
                hole_doubt = 0 < hole < 1 and (hole < 0.25 or yard.could_be_hole(nxt))
                post_doubt = 0 < yard.post_risk(nxt) < 1
            # Listening longer tells only of dogs: their rattle comes in bursts.
            if way is None or (heard_here is None and (hole_doubt or post_doubt)) or (
                    heard_here == SHORT and post_doubt):
                if heard_here == LONG:
                    if way is None:
                        self.note("no way from %r to %r" % (here, goal))
                        return "lost"
                else:
                    seconds = SHORT if heard_here is None else LONG
                    time.sleep(max(0.0, stepped_at + SETTLE + seconds - time.monotonic()))
                    h = listen(self.g, here, seconds)
                    if h is None:
                        return "lost"
                    yard.add(h)
                    heard_here = seconds
                    steps_unheard = 0
                    continue
            if hole_doubt and yard.could_be_hole(nxt):
                self.note("%r could be a hole" % (nxt,))
                yard.suspect(nxt)
                continue
            self.note("%r -> %r risk %.2f goal %r" % (here, nxt, yard.risk(nxt, goal), goal))
            outcome = self.step(yard, here, nxt)
            if outcome in ("reached", "lost", "time"):
                return outcome
            if kept and outcome == kept[1]:
                kept = kept[1:]
            here, stepped_at, heard_here = outcome, self.pressed_at + self.extra_settle, None
            steps_unheard += 1
            self.extra_settle = 0.0
            yard.visit(here)
        return "lost"

    def step(self, yard, here, nxt):
        """Takes one step (or the leap); where the player stands after it, or how the yard ended."""
        g = self.g
        self.new_texts()
        if here[1] == yard.ditch - 1 and nxt[1] == yard.ditch + 1:
            lp.tap(g, "Up")
            m, got = self.wait_text(r"^Jump! Space to leap\.$", 5)
            if not m:
                return self.settle_where(yard, here, got)
            lp.jump_at(g, lp.GOOD)
            self.pressed_at = time.monotonic()
            self.extra_settle = 0.6  # the landing is heard
            m, got = self.wait_text(r"^Across!$|^Too strong!|^Too weak!", 10)
            if m and m.group(0).startswith("Too weak"):
                return self.hurt(got, here) or here
            return self.settle_where(yard, here, got)
        dx, dy = nxt[0] - here[0], nxt[1] - here[1]
        self.pressed_at = time.monotonic()
        lp.tap(g, lp.ARROW[(dx, dy)])
        time.sleep(0.15)
        return self.settle_where(yard, here, [], nxt)

    def hurt(self, texts, here):
        for t in texts:
            m = LIVES.search(t)
            if m:
                self.lives = int(m.group(1))
                self.note("hurt: " + t)
                if self.lives <= 0:
                    return "lost"
        return None

    def settle_where(self, yard, here, texts, target=None):
        m, got = self.where()
        texts = texts + got
        self.note("heard %r" % texts)
        for t in texts:
            if t.startswith("You reached the lantern"):
                return "reached"
            if t == "Time is up!":
                return "time"
            if t.startswith("You lost"):
                return "lost"
        if self.hurt(texts, here) == "lost":
            return "lost"
        for t in texts:
            if target and t == "A bush.":
                yard.block(target)
                self.extra_settle = EVENT_SETTLE["bush"]
            elif target and (t.startswith("You fell in a hole") or t.startswith("The dog bit you")):
                yard.block(target)
                self.extra_settle = EVENT_SETTLE["hurt"]
        if m is None:
            return "lost"
        if m.group(0).startswith("You reached"):
            return "reached"
        if m.group(0).startswith("Jump!"):
            # Stepped into the ditch by mistake: called off.
            lp.tap(self.g, "Escape")
            self.wait_text(r"^You stay on the bank\.$", 5)
            return here
        return int(m.group(1)), int(m.group(2))
