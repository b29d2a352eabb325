#!/usr/bin/env python3
"""Each mini-game's instructions, as spoken, against the game's own keys: they
name the goal, the lives, the game's length, what each hazard costs, Escape
and every key the game answers in play (the kit's status keys and every key
the game read while it played, noted by game_keys.lua); every key of the game
says "Not in a game yet. Press Enter to start." on the instructions screen;
H says what the instructions say it does; a first game that scored nothing
ends with the best score said as before it. One short game of each: Enter,
H, Escape, Enter."""

import os
import re
import time

from enginerun import Cases, kivtest
from minigame import MiniGame

HERE = os.path.dirname(os.path.abspath(__file__))
NOT_YET = "Not in a game yet. Press Enter to start."
QUESTION = "Leave the game? Enter to leave, Escape to go on"
BEST = r"No best score yet\.|Best score: -?\d+\."
ARROWS = {"UP": "Up", "DOWN": "Down", "LEFT": "Left", "RIGHT": "Right"}
WORDS = dict(ARROWS, SPACE="Space", LSHIFT="Shift", RSHIFT="Shift", ESCAPE="Escape")
XDO = dict(ARROWS, SPACE="space", LSHIFT="Shift_L", RSHIFT="Shift_R")
MODIFIERS = {"LSHIFT", "RSHIFT"}

# id, title, seed, what the instructions must say (goal, lives, length, the
# hazards' costs), the text play begins with, and H: what the instructions
# say of it and what it answers in play.
GAMES = [
    ("lantern_sprint", "Lantern sprint.", 7,
     ["Cross 3 dark yards.", "humming lantern in the far row", "before the time runs out, or you lose",
      "You have three lives.", "a fall in a hole or a dog's bite costs a life", "A bush rustles and blocks the way.",
      "too low and you fall in, which costs a life", "which costs 5 seconds"],
     r"Level 1\. .*", ("H your lives", r"3 lives\.")),
    ("crypt_breakout", "Crypt breakout.", 41,
     ["Find the way out of the crypt", "it has 6 chambers", "the exit is in the one farthest from yours",
      "You have one life.", "or after 20 seconds", "If it catches you, you lose."],
     r"Facing north\.", ("H your life and the ghoul", r"One life\. The ghoul is asleep in its lair\.")),
    ("moth_parade", "Moth parade.", 7,
     ["press Space when a moth is right where you stand", "You have three lives.",
      "Live through 5 waves to win.", "A miss costs 5 points", "zapped and costs a life"],
     r"The light hums right above you\. .*", ("H your lives", r"3 lives\.")),
]

cases = Cases()


def named(text, key):
    """Whether the instructions name the key (a kiv.keys name)."""
    if key in ARROWS and "arrow keys" in text:
        return True
    if len(key) == 1:
        return re.search(r"(?:^|[.,:] )%s " % key, text) is not None
    return key in WORDS and re.search(r"\b%s\b" % WORDS[key], text) is not None


def noted(path, what):
    """The keys game_keys.lua noted as `what`, or None."""
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(what + " "):
                    return line.split()[1:]
    except OSError:
        pass
    return None


def play(s, game_id, title, seed, says, begins, h_key):
    out = os.path.join(s.dir, game_id + "_keys.txt")
    prelude = 'KEYS_OUT = %s\ndofile(%s)' % (
        '"%s"' % out, '"%s"' % os.path.join(HERE, "game_keys.lua"))
    g = MiniGame(s, game_id, seed, prelude=prelude)
    text, best, whole, h_said, silent = None, None, None, False, []
    declared = []
    if g.focus() and g.hear(title):
        best = g.hear_like(BEST, 20)
        text = g.hear_like(r".+", 20)
        text = text and text.group(0)
        g.hear("Press Enter to start.")
        declared = noted(out, "declared") or []
        for key in declared:
            if key in MODIFIERS:
                continue
            g.keys(XDO.get(key, key.lower()))
            if g.hear_like(re.escape(NOT_YET), 5, note=False) is None:
                silent.append(key)
        g.keys("Return")
        if g.hear_like(begins, 30):
            g.keys("h")
            h_said = g.hear_like(h_key[1], 10, note=False) is not None
            time.sleep(0.5)  # the game reads its keys for a few passes
            g.keys("Escape")
            if g.hear(QUESTION, 20):
                g.keys("Return")
                if g.hear("You left the game.", 30):
                    m = g.press_until_like("space", r"You left the game\. .*")
                    whole = m and m.group(0)
                    g.press_until_exit("Return")
    result, _, err, log = g.finish()
    in_play = noted(out, "in_play")
    name = game_id + ": "
    cases.check(text is not None and whole is not None, name + "played through", g.report())
    text = text or ""
    print("  the instructions: " + text)
    for words in says + ["Escape"]:
        cases.check(words in text, name + "the instructions say %r" % words)
    cases.check(in_play, name + "the keys of play were noted", out)
    for key in in_play or []:
        cases.check(named(text, key), name + "the instructions name %s, which answers in play" % key)
        cases.check(key in declared, name + "%s, which answers in play, is a key of the instructions screen" % key,
                    "declared %r" % declared)
    cases.eq(silent, [], name + "every key of the game says %r on the instructions screen" % NOT_YET)
    cases.check(h_key[0] in text, name + "the instructions say %r" % h_key[0])
    cases.check(h_said, name + "H answers as the instructions say: %s" % h_key[1], g.report())
    cases.check(best is not None and whole is not None and whole.endswith(" " + best.group(0)),
                name + "a first game that scored nothing ends with the best score said as at its start",
                "%r, then %r" % (best and best.group(0), whole))
    cases.eq(result, "false", name + "leaving returns false")
    cases.check("ERR" not in log and "Sanitizer" not in err, name + "clean logs", log + err[-1500:])


def main():
    with kivtest.Session() as s:
        for game in GAMES:
            play(s, *game)
    return cases.finish()


if __name__ == "__main__":
    raise SystemExit(main())
