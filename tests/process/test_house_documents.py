#!/usr/bin/env python3
"""Whatever the saved copy or the server holds, the game reaches its main
menu: documents from a small generator (wrong types at every level), nesting
1,000 and 4,000 deep, a 10 MB string, an array of 100,000 rooms and
houses at the size cap and one byte over it. Each start has one
document as the saved copy and the next as the server's body, so every
document is tried in both places."""

import json
import os
import random
import shutil
import sys

from enginerun import Cases, build_dir, kivtest
from frontend import HouseServer, Player, cache_file, data_folder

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


cases = Cases()
print("generator seed", SEED)
game = os.path.join(build_dir(), "game")
with kivtest.Session() as s, HouseServer() as server:
    def reaches_main_menu(name, url):
        p = Player(s, [game, "--house-url=" + url], s.work, "Creepstead")
        reached = False
        if p.focus():
            reached = p.skip_logo()
            if reached:
                p.keys("Escape")
        rc, out, err, log = p.finish()
        cases.check(reached, name + ": the main menu", log[-500:] + err[-500:])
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
        log = reaches_main_menu("saved %s, served %s" % (name, served_name), server.url)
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
