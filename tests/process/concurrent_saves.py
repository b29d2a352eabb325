"""concurrent_saves: copies of the engine saving one file at once, each its
own text over and over, while a reader beside them reads the file as fast as
it can. Shared by the Linux test and the Windows one under Wine."""

import json
import os

# kiv-run WRITER path text_file saves go_file: says "ready", waits (30 s at
# most) until go_file is there, then saves the text of text_file at path
# `saves` times with data_files.save; prints how many saves failed.
WRITER = """
lfs = require("lfs")
local data_files = require("data_files")
local path, text_file, saves, go = kiv.arg[3], kiv.arg[4], tonumber(kiv.arg[5]), kiv.arg[6]
local f = assert(io.open(text_file, "rb"))
local text = f:read("*a")
f:close()
print("ready")
io.stdout:flush()
for _ = 1, 3000 do
  if lfs.attributes(go, "mode") then break end
  kiv.rest(0.01)
end
local failed = 0
for _ = 1, saves do
  if not data_files.save(path, text) then failed = failed + 1 end
end
print("failed " .. failed)
"""


def house(rooms):
    """A house description of that many rooms, as the game saves it."""
    return json.dumps([{"name": "room %d" % k, "sound": "sounds/room_%d.opus" % k,
                        "games": ["game_%d_a" % k, "game_%d_b" % k]} for k in range(rooms)]).encode()


# (what, the file's name, the texts the copies save, one copy each)
CASES = [
    ("house.json, 1,000 rooms against 3", "house.json", [house(1000), house(3)]),
    ("best_x.txt, a long score against a short one", "best_x.txt", [b"123456789012345\n", b"7\n"]),
]


def watch(path, texts, writers, go_file):
    """Lets the writers go (Popen objects with stdout piped, each waiting for
    go_file once it has said "ready") and reads path until every one has ended. Returns how many
    reads found each of "whole", "missing", "empty" and "torn" (anything but
    one of the texts), and each writer's (status, output)."""
    for w in writers:
        line = w.stdout.readline().decode(errors="replace").strip()
        if line != "ready":
            for other in writers:
                other.kill()
            out, err = w.communicate()
            raise RuntimeError("a writer did not start: %r" % (line + (out + (err or b"")).decode(errors="replace")))
    found = {"whole": 0, "missing": 0, "empty": 0, "torn": 0}

    def read_once():
        try:
            with open(path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            found["missing"] += 1
            return
        found["whole" if data in texts else "empty" if not data else "torn"] += 1

    with open(go_file, "w"):
        pass
    while any(w.poll() is None for w in writers):
        read_once()
    read_once()
    results = []
    for w in writers:
        out, _ = w.communicate()
        results.append((w.returncode, out.decode(errors="replace").replace("\r\n", "\n")))
    return found, results


def prepare(folder, name, texts):
    """A fresh folder holding the file (the last text) and one file per text
    for the writers; returns (the file's path, the text files' paths, the go
    file's path)."""
    os.makedirs(folder)
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(texts[-1])
    text_files = []
    for k, text in enumerate(texts):
        text_files.append(os.path.join(os.path.dirname(folder), "%s.text%d" % (os.path.basename(folder), k)))
        with open(text_files[-1], "wb") as f:
            f.write(text)
    return path, text_files, os.path.join(os.path.dirname(folder), os.path.basename(folder) + ".go")


def check_all(cases, base, start_writer):
    """Every case of CASES in a folder of its own under base: start_writer(path,
    text file, go file) starts one writer (a Popen as watch wants it). Checks
    that every read found a whole text, every save worked, and nothing was
    left beside the file."""
    for k, (what, name, texts) in enumerate(CASES):
        folder = os.path.join(base, "saves%d" % k)
        path, text_files, go = prepare(folder, name, texts)
        writers = [start_writer(path, text_file, go) for text_file in text_files]
        found, results = watch(path, texts, writers, go)
        cases.check(found["whole"] > 0 and found["missing"] == found["empty"] == found["torn"] == 0,
                    what + ": every read found a whole text", found)
        cases.eq(results, [(0, "failed 0\n")] * len(writers), what + ": every save worked")
        cases.eq(os.listdir(folder), [name], what + ": nothing left beside the file")
