"""lantern_sprint_player: what the lantern_sprint tests share: the yards of a
seed as the game lays them out (for the tests that play from the layout),
the texts the game says, real keys, and hearing the recording of the sink
while the game runs (its last seconds, the power bar's pitch)."""

import collections
import os
import re
import time

from enginerun import build_dir
from sink_recorder import RATE  # noqa: E402 (the harness's folder is on the path now)

HERE = os.path.dirname(os.path.abspath(__file__))
ID = "lantern_sprint"
QUESTION = "Leave the game? Enter to leave, Escape to go on"
ARROW = {(1, 0): "Right", (-1, 0): "Left", (0, 1): "Up", (0, -1): "Down"}
# One step: short of the walking pace (a step every 0.25 s while held).
STEP_SECONDS = 0.08
# The end message draws its line in the window as it speaks it, which can keep
# it from its keys for a while on a software renderer: a press that is over
# before it looks again would be lost.
MESSAGE_KEY_SECONDS = 0.4
JUMP = "Jump! Space to leap."
REACHED = r"^You reached the lantern! \d+ seconds? to spare\. Score: (\d+)\.$"


# ---- the yards ------------------------------------------------------------------

class Yard:
    def __init__(self, fields, width, start_x):
        self.seed, self.level, self.depth, self.ditch, self.lantern_x, self.seconds = fields
        self.width, self.start_x = width, start_x
        self.holes, self.bushes, self.dogs = [], [], []

    def blocked(self):
        """Cells that hurt or stop a walker: holes, bushes, a dog's reach."""
        cells = set(self.holes) | set(self.bushes)
        for px, py in self.dogs:
            cells |= {(px + dx, py + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
        return cells

    def path(self, start, goal, avoid=None):
        """Shortest list of cells from start to goal; a step from the near bank
        straight up crosses the ditch (the jump). None when there is none."""
        avoid = self.blocked() if avoid is None else avoid
        came = {start: None}
        queue = collections.deque([start])
        while queue:
            here = queue.popleft()
            if here == goal:
                out = []
                while here is not None:
                    out.append(here)
                    here = came[here]
                return out[::-1]
            x, y = here
            steps = [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
            if y == self.ditch - 1:
                steps.append((x, self.ditch + 1))
            for n in steps:
                nx, ny = n
                if (1 <= nx <= self.width and 1 <= ny <= self.depth and ny != self.ditch
                        and n not in avoid and n not in came):
                    came[n] = here
                    queue.append(n)
        return None


def layouts(session, seeds):
    """{seed: [Yard per level]} as the game lays them out, the clean jump's
    range, and the layout run's exit status and errors."""
    staged = build_dir()
    rc, out, err = session.run([os.path.join(staged, "kiv-run"), os.path.join(HERE, "lantern_sprint_layout.lua"),
                                os.path.join(staged, "extras", ID)] + [str(s) for s in seeds])
    yards, width, start_x, good = {}, 0, 0, (0, 0)
    current = None
    for line in out.splitlines():
        p = line.split()
        if p[0] == "width":
            width, start_x, good = int(p[1]), int(p[2]), (int(p[3]), int(p[4]))
        elif p[0] == "yard":
            current = Yard([int(v) for v in p[1:]], width, start_x)
            yards.setdefault(current.seed, []).append(current)
        elif p[0] in ("holes", "bushes", "dogs"):
            getattr(current, p[0]).append((int(p[1]), int(p[2])))
    return yards, good, rc, err


# ---- what the game says ------------------------------------------------------------

def format_time(t):
    minutes, seconds = divmod(int(t), 60)
    parts = []
    if minutes:
        parts.append("1 minute" if minutes == 1 else "%d minutes" % minutes)
    if seconds:
        parts.append("1 second" if seconds == 1 else "%d seconds" % seconds)
    return " and ".join(parts) or "0 seconds"


LEVEL = re.compile(r"^Level (\d+)\. (.+) to reach the lantern\. The ditch crosses row (\d+)\.$")


def level_text(yard):
    return "Level %d. %s to reach the lantern. The ditch crosses row %d." % (
        yard.level, format_time(yard.seconds), yard.ditch)


# ---- keys ------------------------------------------------------------------------

def tap(g, key, seconds=0.08):
    """A key press long enough for the game's polling loops to see it."""
    g.hold(key, seconds)


# ---- hearing ---------------------------------------------------------------------

def recent_pcm(g, seconds):
    """The last `seconds` of the recording, read while it runs, as raw s16le
    stereo bytes (for sox)."""
    return g.recorder.recent(seconds)[1].tobytes()


def recent_samples(g, seconds):
    """The last `seconds` of the recording as mono floats, read while it runs."""
    pcm = g.recorder.recent(seconds)[1]
    return [(pcm[i] + pcm[i + 1]) / 65536.0 for i in range(0, len(pcm), 2)]


def heard_pitch(g):
    """The power bar's pitch in percent (its tone is 880 Hz at 100 %) from the
    zero crossings of the last 60 ms; None when no tone is heard."""
    x = recent_samples(g, 0.06)
    if len(x) < RATE * 0.05:
        return None
    peak = max(abs(v) for v in x)
    if peak < 0.01:
        return None
    gate, armed, ups, first, last = 0.3 * peak, False, 0, None, None
    for i, v in enumerate(x):
        if v < -gate:
            armed = True
        elif v > gate and armed:
            armed = False
            ups += 1
            first = i if first is None else first
            last = i
    if ups < 3:
        return None
    return (ups - 1) / ((last - first) / RATE) / 880.0 * 100.0


GOOD = lambda p, rising, falling: rising and 92 <= p <= 110  # noqa: E731
STRONG = lambda p, rising, falling: rising and p >= 132  # noqa: E731
WEAK = lambda p, rising, falling: falling and p <= 70  # noqa: E731


def jump_at(g, want, timeout=30):
    """Presses Space once the bar heard satisfies want(pitch, rising,
    falling); the pitch it was pressed at, or None."""
    seen = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and g.proc.poll() is None:
        p = heard_pitch(g)
        if p is not None:
            seen.append(p)
            rising = len(seen) >= 3 and seen[-1] > seen[-3]
            falling = len(seen) >= 3 and seen[-1] < seen[-3]
            if want(p, rising, falling):
                tap(g, "space")
                return p
        time.sleep(0.01)
    return None
