#!/usr/bin/env python3
"""crypt_breakout played with real keys, heard through the speech transcript
and the recording of the sink: a seeded crypt walked to its exit (with the
draft heard on the side it blows from, in 3D, a new chamber told by C, and the
ghoul out of its lair before the exit), a run that the ghoul hears and hunts
down, and a game left with Escape and Enter on the stereo pool, with no HRTF
data set to be found (quiet while the question is open), and the draft
rendered through the one data set there is, made for the test with even ears.
The crypt is worked out by the game's own code (crypt_breakout_layout.lua)."""

import math
import os
import re
import sys
import time

from enginerun import Cases, build_dir, kivtest
from frontend import STATE_TEXT, cut_off, data_folder
from minigame import MiniGame

HERE = os.path.dirname(os.path.abspath(__file__))
ID = "crypt_breakout"
SEED = 41
INSTRUCTIONS = ("Find the way out of the crypt: it has 6 chambers, and the exit is in the one farthest from yours. "
                "A quick escape scores more. "
                "A cold draft blows from the exit: follow it through the doorways. You have one life. "
                "Left and Right turn, Down turns around, Up walks, Shift and Up runs. "
                "A ghoul sleeps in a chamber beside yours. It wakes with a howl when you leave your chamber, or after "
                "20 seconds, and follows you: keep ahead of its steps. "
                "If it comes near, or hears you run, it growls and hunts you: then run. "
                "If it catches you, you lose. A new chamber chimes and scores 25. "
                "S says the score, T the time, H your life and the ghoul, F where you face, C the chamber. "
                "Escape leaves.")
QUESTION = "Leave the game? Enter to leave, Escape to go on"
WOKE = "The ghoul has left its lair."
DIRS = [(0, 1), (1, 0), (0, -1), (-1, 0)]  # the game's facings: north, east, south, west
TURN_KEYS = {1: ["Right"], 2: ["Down"], 3: ["Left"]}
QUICK_TAP_MS = "8"
STEP_GAP_MS = "120"  # faster than the walking pace: the game takes each press in turn

cases = Cases()


def crypt(session, seed):
    """The seeded crypt: {"start": (x, y), ..., "to_exit": [(x, y), ...]}."""
    rc, out, err = session.run([os.path.join(build_dir(), "kiv-run"),
                                os.path.join(HERE, "crypt_breakout_layout.lua"), str(seed)])
    found = {}
    for line in out.splitlines():
        name, _, rest = line.partition(" ")
        if name.startswith("to_"):
            found[name] = [tuple(int(v) for v in c.split(",")) for c in rest.split()]
        else:
            found[name] = tuple(int(v) for v in rest.split())
    return found


def walk_keys(facing, here, cells):
    """The keys that walk from `here`, facing `facing`, over `cells`."""
    keys = []
    for cell in cells:
        want = DIRS.index((cell[0] - here[0], cell[1] - here[1]))
        keys += TURN_KEYS.get((want - facing) % 4, [])
        keys.append("Up")
        facing, here = want, cell
    return keys, facing


def db(a, b):
    return 20 * math.log10(max(a, 1e-9) / max(b, 1e-9))


def start(g):
    """Hears the instructions out and starts; the time play began, or None."""
    if g.focus() and g.hear("Crypt breakout.") and g.hear(INSTRUCTIONS) and g.hear("Press Enter to start."):
        g.keys("Return")
        if g.hear("Facing north."):
            return g.now()
    return None


def whole_message(g, result, held=None):
    """The end message read whole (Space) after its first line; the match.
    A key still held (`held`) is let go once the first line is heard."""
    heard = g.hear(result)
    if held:
        g.xdo("keyup", held)
    if not heard:
        return None
    m = g.press_until_like("space", re.escape(result) + r" Score: (\d+)\. Time: ([\w ]+)\. "
                           r"Chambers found: (\d) of 6\. (New best score!|Best score: (\d+)\.)")
    g.press_until_exit("Return")
    return m


def best_file(session):
    path = os.path.join(data_folder(session), "best_%s.txt" % ID)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return f.read().strip()


def sides(g, windows, label):
    """Each (t0, t1, louder side) window: the draft is louder on that side."""
    for t0, t1, side in windows:
        left, right = g.levels(t0, t1)
        margin = db(left, right) if side == "left" else db(right, left)
        cases.check(margin > 3 and max(left, right) > 0.003, "%s: the draft is louder on the %s" % (label, side),
                    "left %.4f right %.4f (%.1f dB)" % (left, right, margin))


with kivtest.Session() as s:
    layout = crypt(s, SEED)
    cases.check(layout.get("draft") == (4, 2) and layout.get("ghoul") not in layout.get("to_exit", []),
                "the seeded crypt: the draft east of the start, the ghoul off the way", layout)
    way = layout.get("to_exit", [])
    # The way out as far as the first cell of the second chamber: past the
    # first doorway (a wall cell: the chambers are 3 cells and a wall).
    door = next((i for i, c in enumerate(way) if c[0] % 4 == 0 or c[1] % 4 == 0), len(way) - 1)
    into_second = way[:door + 2]

    # A win: the draft heard on the right facing north, on the left facing
    # south; the way out walked, with C telling the second chamber on the way.
    g = MiniGame(s, ID, SEED)
    windows = []
    message = chamber = None
    t = start(g)
    if t is not None:
        time.sleep(1.3)
        windows.append((t + 0.3, t + 1.3, "right"))
        g.keys("Right", "Right")
        if g.hear("south"):
            t = g.now()
            time.sleep(1.3)
            windows.append((t + 0.3, t + 1.3, "left"))
            keys, facing = walk_keys(2, layout["start"], into_second)
            g.xdo("key", "--delay", STEP_GAP_MS, *keys)
            time.sleep(0.45 * len(into_second))  # the walking pace
            g.xdo("key", "--delay", QUICK_TAP_MS, "c")
            chamber = g.hear_like(r"Chamber (\d)\. Chambers found: (\d) of 6\.", 20)
            keys, _ = walk_keys(facing, into_second[-1], way[len(into_second):])
            g.xdo("key", "--delay", STEP_GAP_MS, *keys)
            message = whole_message(g, "You won!")
    result, out, err, log = g.finish()
    cases.check(message is not None, "win: played through", g.report())
    cases.eq(result, "false", "win: run_game returned false")
    cases.check(chamber is not None and chamber.groups() == ("2", "2"), "win: C tells the second chamber",
                chamber and chamber.group(0))
    said = g.texts()
    cases.check(WOKE in said and "You won!" in said and said.index(WOKE) < said.index("You won!"),
                "win: the ghoul left its lair before the exit", said[-12:])
    cases.check("Built-In 44100hz" in out, "win: HRTF on (data sets asked for)", out[-500:])
    cases.check(message is not None and message.group(4) == "New best score!", "win: a new best score", message)
    win_score = message.group(1) if message else None
    cases.eq(best_file(s), win_score, "win: the best score is kept")
    cases.check("ERR" not in log and "Sanitizer" not in err, "win: clean logs", log + err[-2000:])
    sides(g, windows, "HRTF")

    # A loss: running wakes the ghoul, which hunts the player down.
    g = MiniGame(s, ID, SEED)
    message = None
    if start(g) is not None:
        g.xdo("key", "--delay", "300", "shift+Up", "shift+Up", "shift+Up")
        if g.hear("The ghoul heard you!"):
            t_heard = g.now()
            message = whole_message(g, "You lost: the ghoul caught you.")
    result, out, err, log = g.finish()
    cases.check(message is not None, "loss: played through", g.report())
    cases.eq(result, "true", "loss: run_game returned true")
    cases.check(message is not None and message.group(5) == win_score,
                "loss: the best score of the win announced", message)
    cases.eq(best_file(s), win_score, "loss: the best score file unchanged")
    if message is not None:
        loud = [m for m in g.loud_moments() if m > t_heard]
        cases.check(len(loud) > 10, "loss: the ghoul heard coming", loud[:5])

    # Left with Escape and Enter, on the stereo pool: OpenAL Soft finds no
    # data set in an empty folder.
    empty = os.path.join(s.work, "no_sets")
    os.makedirs(empty)
    conf = os.path.join(s.work, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\nhrtf-paths = %s\n" % empty)
    g = MiniGame(s, ID, SEED, extra_env={"ALSOFT_CONF": conf})
    message, spoken = None, {}
    t = start(g)
    if t is not None:
        time.sleep(1.3)
        windows = [(t + 0.3, t + 1.3, "right")]
        for key, pattern in [("s", r"Score: 0\."), ("t", r"Time: (\d+ seconds|1 second)\."),
                             ("h", r"One life\. The ghoul is asleep in its lair\."), ("f", r"Facing north\."),
                             ("c", r"Chamber 1\. Chambers found: 1 of 6\."),
                             ("F1", re.escape(INSTRUCTIONS)), ("F2", re.escape(INSTRUCTIONS))]:
            g.xdo("key", "--delay", QUICK_TAP_MS, key)  # down and up between two of the game's polls
            spoken[key] = g.hear_like(pattern, 20) is not None
        g.keys("Escape")
        if g.hear(QUESTION):
            t_question = g.now()
            time.sleep(1.2)
            g.keys("Escape")
            if g.hear("Back to the game."):
                t_back = g.now()
                time.sleep(1.2)
                g.keys("Escape")
                if g.hear(QUESTION):
                    # Held until the message speaks: the Enter that leaves
                    # must not also close it.
                    g.xdo("keydown", "Return")
                    message = whole_message(g, "You left the game.", held="Return")
    result, out, err, log = g.finish()
    cases.check(message is not None, "leave: played through", g.report())
    cases.eq(result, "false", "leave: run_game returned false")
    cases.check("0 hrtf tables!" in out, "leave: no data set, so the stereo pool", out[-500:])
    for key, pattern in [("s", "the score"), ("t", "the time"), ("h", "the health"), ("f", "the facing"),
                         ("c", "the chamber")]:
        cases.check(spoken.get(key), "leave: %s speaks %s" % (key.upper(), pattern), g.report())
    cases.check(message is not None and message.group(5) == win_score, "leave: the best score announced", message)
    cases.check("ERR" not in log and "Sanitizer" not in err, "leave: clean logs", log + err[-2000:])
    if message is not None:
        sides(g, windows, "stereo pool")
        quiet = max(g.levels(t_question + 0.4, t_question + 1.1))
        again = max(g.levels(t_back + 0.3, t_back + 1.1))
        cases.check(quiet < 0.002, "leave: quiet while the question is open", "%.4f" % quiet)
        cases.check(again > 0.005 and db(again, quiet) > 15, "leave: the draft again after Escape",
                    "%.4f then %.4f" % (quiet, again))

    # The HRTF path renders through the data set it finds: with the only set
    # one that gives both ears the same level everywhere, the draft on the
    # right is heard alike in both ears.
    sets = os.path.join(s.work, "sets")
    rc, out, err = s.run(["python3", os.path.join(kivtest.TESTS, "harness", "hrtf_sets.py"), sets,
                          "even-44100=1,1"])
    cases.eq(rc, 0, "the even data set was built")
    conf = os.path.join(s.work, "even.conf")
    with open(conf, "w") as f:
        f.write("[general]\nhrtf-paths = %s\n" % sets)
    g = MiniGame(s, ID, SEED, extra_env={"ALSOFT_CONF": conf})
    t = start(g)
    if t is not None:
        time.sleep(1.3)
        g.keys("Escape")
        if g.hear(QUESTION):
            t_question = g.now()
            time.sleep(1.2)
            g.keys("Return")
            whole_message(g, "You left the game.")
    result, out, err, log = g.finish()
    cases.eq(result, "false", "even set: run_game returned false")
    if result == "false":
        quiet = max(g.levels(t_question + 0.4, t_question + 1.1))
        cases.check(quiet < 0.002, "even set: the 3D sounds pause while the question is open", "%.4f" % quiet)
    cases.check(out.startswith("even-44100\n"), "even set: the only data set is asked for", out[:200])
    if t is not None:
        left, right = g.levels(t + 0.3, t + 1.3)
        cases.check(left > 0.003 and abs(db(right, left)) < 1.5,
                    "even set: the draft on the right is heard alike in both ears", "left %.4f right %.4f" % (left, right))
    cases.eq(cut_off(s, STATE_TEXT), [], "no text that carries state is cut off within 0.5 s")

sys.exit(cases.finish())
