#!/usr/bin/env python3
"""Whatever the saved copy or the server holds, the game reaches its main
menu and its room list offers the house it should: the server's when that is
a house, else the saved copy's when that is one, else the built-in house.
Documents from a small generator (wrong types at every level), nesting 1,000
and 4,000 deep, a 10 MB string, an array of 100,000 rooms, a null in place
of the last room or game, and houses at the size cap and one byte over it.
Each start has one document as the saved copy and the next as the server's
body, so every document is tried in both places. The room list is read at
both ends: its first room, then Up twice past "Back to main menu" to its
last."""

import json
import os
import random
import re
import shutil
import sys

from enginerun import Cases, build_dir, kivtest
from frontend import MAIN_PROMPT, ROOM_PROMPT, HouseServer, Player, cache_file, data_folder

SEED = int(os.environ.get("KIV_TEST_SEED", "20261221"))
rng = random.Random(SEED)


def any_value(depth=0):
    kinds = ["null", "bool", "number", "string", "array", "object"] if depth < 4 else ["null", "number", "string"]
    kind = rng.choice(kinds)
    if kind == "null":
        return None
    if kind == "bool":
        return rng.random() < 0.5
    if kind == "number":
        return rng.choice([0, -1, 1.5, 1e308, rng.randint(-10**9, 10**9)])
    if kind == "string":
        return rng.choice(["", "porch", "../x", "a/b", "\u00e9\u0000", "x" * rng.randint(1, 50)])
    if kind == "array":
        return [any_value(depth + 1) for _ in range(rng.randint(0, 4))]
    return {rng.choice(["name", "sound", "games", "x", "1"]): any_value(depth + 1) for _ in range(rng.randint(0, 4))}


def room_with_one_wrong_part():
    room = {"name": "hall", "sound": "sounds/hall.opus", "games": ["echo", "dust"]}
    part = rng.choice(["name", "sound", "games", "game", "room", "extra"])
    if part == "game":
        room["games"][rng.randrange(2)] = any_value(1)
    elif part == "room":
        return any_value(1)
    elif part == "extra":
        room[rng.choice(["name", "sound", "games"])] = None
    else:
        room[part] = any_value(1)
    return room


def generated():
    docs = []
    for i in range(3):
        docs.append(("random value %d" % i, any_value()))
    for i in range(3):
        docs.append(("house with a wrong part %d" % i,
                     [{"name": "porch", "sound": "s", "games": ["g"]}, room_with_one_wrong_part()]))
    nested = "[" * 1000 + "]" * 1000
    docs.append(("nesting 1,000 deep", nested))
    docs.append(("nesting 1,000 deep in a room's games",
                 '[{"name":"a","sound":"b","games":' + nested + "}]"))
    deep = "[" * 4000 + "]" * 4000
    docs.append(("an extra field nested 4,000 deep in a room",
                 '[{"name":"a","sound":"b","games":[],"x":' + deep + "}]"))
    docs.append(("brackets in a string do not nest",
                 [{"name": "[" * 1000, "sound": "s\\\"[{", "games": ["g"]}]))
    docs.append(("a 10 MB string", [{"name": "x" * (10 * 1024 * 1024), "sound": "s", "games": []}]))
    # A null in a list is a wrong value like any other, at its end too.
    docs.append(("a null in place of the last room", [{"name": "porch", "sound": "s", "games": ["g"]}, None]))
    docs.append(("a null in place of the last game", [{"name": "porch", "sound": "s", "games": ["g", None]}]))
    docs.append(("an array of 100,000 rooms",
                 [{"name": "room %d" % i, "sound": "s", "games": ["g%d" % i]} for i in range(100000)]))
    docs.append(("the largest house accepted", at_size_cap(0)))
    docs.append(("a house one byte over the size cap", at_size_cap(1)))
    return docs


MAX_BYTES = 512 * 1024


def at_size_cap(over):
    """1,000 rooms of short identifiers, padded to exactly MAX_BYTES + over."""
    rooms = [{"name": "r%d" % r, "sound": "s", "games": ["g%d" % g for g in range(80)]} for r in range(1000)]
    text = json.dumps(rooms, separators=(",", ":"))
    return text[:-1] + " " * (MAX_BYTES + over - len(text)) + "]"


def text_of(doc):
    return doc if isinstance(doc, str) else json.dumps(doc)


BUILT_IN = ["porch", "back yard", "celler"]
MAX_ROOMS, MAX_GAMES, MAX_TEXT, MAX_DEPTH = 1000, 1000, 1024, 32


def deeper_than(text, limit):
    """Arrays and objects nested deeper than limit; strings do not count."""
    depth, in_string, escaped = 0, False, False
    for c in text:
        if in_string:
            if escaped:
                escaped = False
            elif c == "\\":
                escaped = True
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c in "[{":
            depth += 1
            if depth > limit:
                return True
        elif c in "]}":
            depth -= 1
    return False


def short_text(v):
    return isinstance(v, str) and len(v.encode("utf-8", "surrogatepass")) <= MAX_TEXT


def identifier(v):
    return (short_text(v) and v != "" and not v.startswith(".") and not any(c in v for c in "/\\\0")
            and ".." not in v)


def rooms_of(text):
    """The room names of text when it is a house the game takes, else None."""
    if len(text.encode()) > MAX_BYTES or deeper_than(text, MAX_DEPTH):
        return None
    try:
        doc = json.loads(text)
    except ValueError:
        return None
    if not isinstance(doc, list) or len(doc) > MAX_ROOMS:
        return None
    for room in doc:
        if not (isinstance(room, dict) and short_text(room.get("name")) and short_text(room.get("sound"))
                and isinstance(room.get("games"), list) and len(room["games"]) <= MAX_GAMES
                and all(identifier(g) for g in room["games"])):
            return None
    return [room["name"] for room in doc]


def spoken(name):
    """A room's name as the speech server hears it (as globals' spoken_name
    says it, to its first NUL); None when nothing of it is said."""
    said = re.sub(r"(?<![A-Za-z])celler(?![A-Za-z])", "cellar", name.replace("_", " ")).split("\0")[0]
    return said if said.strip(" \r\n") else None


cases = Cases()
print("generator seed", SEED)
game = os.path.join(build_dir(), "game")
with kivtest.Session() as s, HouseServer() as server:
    def plays(name, url, rooms):
        """One start: the main menu, then "Single game play" and the room
        list, which must offer rooms (a list of names) at both ends."""
        p = Player(s, [game, "--house-url=" + url], s.work, "Creepstead")
        reached = offered = False
        if p.focus():
            reached = p.skip_logo()
            if reached:
                p.keys("Return")
                if not rooms:
                    # No rooms: the room list returns at once.
                    offered = p.hear(MAIN_PROMPT)
                else:
                    first, last = spoken(rooms[0]), spoken(rooms[-1])
                    offered = p.hear(ROOM_PROMPT) and (first is None or p.hear(first))
                    if offered:
                        p.keys("Up")
                        offered = p.hear("Back to main menu")
                    if offered:
                        p.keys("Up")
                        offered = last is None or p.hear(last)
                    if offered:
                        p.keys("Escape")
                        p.hear(MAIN_PROMPT)
                p.keys("Escape")
        rc, out, err, log = p.finish()
        cases.check(reached, name + ": the main menu", log[-500:] + err[-500:])
        offer = "rooms %r to %r" % (rooms[0][:40], rooms[-1][:40]) if rooms else "no room"
        cases.check(offered, name + ": the room list offers " + offer, p.report() + " " + log[-300:])
        cases.check(rc == 0 and "ERR:" not in log, name + ": a clean end", "status %r, log %r" % (rc, log[-500:]))
        return log

    docs = generated()
    for i, (name, doc) in enumerate(docs):
        served_name, served = docs[(i + 1) % len(docs)]
        shutil.rmtree(data_folder(s), ignore_errors=True)
        os.makedirs(data_folder(s))
        with open(cache_file(s), "wb") as f:
            f.write(text_of(doc).encode())
        server.body = text_of(served).encode()
        rooms = rooms_of(text_of(served))
        if rooms is None:
            rooms = rooms_of(text_of(doc))
        log = plays("saved %s, served %s" % (name, served_name), server.url, BUILT_IN if rooms is None else rooms)
        # Depth is counted in arrays and objects only, never inside strings.
        for which, doc_name, logged in (("saved", name, "Error reading saved house file! nested deeper than 32 levels"),
                                        ("served", served_name, "Error reading new house file! nested deeper than 32 levels")):
            if doc_name.startswith("an extra field nested"):
                cases.check(logged in log, "%s %s: refused for its depth" % (which, doc_name), log[-500:])
            if doc_name.startswith("brackets in a string"):
                cases.check(logged not in log, "%s %s: accepted" % (which, doc_name), log[-500:])
        # The size cap holds for both copies, to the byte.
        too_large = "larger than %d bytes" % MAX_BYTES
        for which, doc_name, errors in (("saved", name, ["Error reading saved house file!"]),
                                        ("served", served_name, ["Error in downloading house info",
                                                                 "Error reading new house file!"])):
            lines = [l for l in log.splitlines() if any(l.startswith(e) for e in errors)]
            if doc_name == "the largest house accepted":
                cases.check(lines == [], "%s %s: accepted" % (which, doc_name), log[-500:])
            if doc_name == "a house one byte over the size cap":
                cases.check(len(lines) == 1 and too_large in lines[0], "%s %s: refused" % (which, doc_name), log[-500:])
sys.exit(cases.finish())
