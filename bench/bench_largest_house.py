#!/usr/bin/env python3
"""bench_largest_house: the largest house description the front end accepts,
as the saved copy and as the server's body at once (each decoded and checked,
the winner encoded and saved again), against a one-room house: the time from
the start of build/game to the main menu's prompt (Space tapped from the
start) and the peak memory by then. The largest is the one with the most
values: every room full of the shortest identifiers, to the size cap.
Run inside a test session (kivtest.py run).
Goal: the largest house at the menu within 1.5 s, in at most 100 MB."""

import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "tests", "process"))
sys.path.insert(0, os.path.join("@CMAKE_SOURCE_DIR@", "bench"))
from frontend import HouseServer  # noqa: E402
from game_start import SpaceTapper, game_folder, game_run  # noqa: E402

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = int(os.environ.get("KIV_BENCH_RUNS", "5"))
# The front end's bounds (scripts/house_catalogue.lua).
MAX_BYTES = 512 * 1024
MAX_ROOMS = 1000
MAX_GAMES_PER_ROOM = 1000


def largest_house():
    """Rooms of the most games that fit, short identifiers, at most MAX_BYTES."""
    room_bytes = MAX_BYTES // MAX_ROOMS
    rooms = []
    for r in range(MAX_ROOMS):
        room = {"name": "r%d" % r, "sound": "s", "games": []}
        size = len(json.dumps(room, separators=(",", ":"))) + 1
        g = 0
        while g < MAX_GAMES_PER_ROOM:
            game = "g%d" % g
            if size + len(game) + 3 > room_bytes:
                break
            room["games"].append(game)
            size += len(game) + 3
            g += 1
        rooms.append(room)
    text = json.dumps(rooms, separators=(",", ":"))
    assert len(text) <= MAX_BYTES, len(text)
    return text


def cache_file():
    return os.path.join(os.environ["XDG_DATA_HOME"], "VKT Solutions", "Creepstead", "house.json")


def runs(tapper, server, folder, text):
    server.body = text.encode()
    times, peaks = [], []
    for _ in range(RUNS):
        os.makedirs(os.path.dirname(cache_file()), exist_ok=True)
        with open(cache_file(), "w") as f:
            f.write(text)
        t, peak = game_run(BUILD, tapper, server.url, folder)
        if t is None:
            return None, None
        times.append(t)
        peaks.append(peak)
    return times, peaks


def main():
    folder = game_folder(BUILD)
    largest = largest_house()
    small = json.dumps([{"name": "hall", "sound": "sounds/hall.opus", "games": ["echo"]}])
    tapper = SpaceTapper()
    try:
        with HouseServer() as server:
            results = [(name, text) + runs(tapper, server, folder, text)
                       for name, text in (("one room", small), ("the largest house", largest))]
    finally:
        tapper.close()
    rooms = json.loads(largest)
    print("the largest house: %d bytes, %d rooms, %d games" % (len(largest), len(rooms),
                                                               sum(len(r["games"]) for r in rooms)))
    for name, text, times, peaks in results:
        if times is None:
            print("bench_largest_house: %s never reached the main menu" % name)
            return 1
        print("%-18s start to the main menu median %7.1f ms (min %.1f, max %.1f; %d runs), "
              "peak memory %.1f MB" % (name, statistics.median(times), min(times), max(times), RUNS,
                                       max(peaks) / 1024.0))
    print("goal: the largest house within 1500 ms and 100 MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
