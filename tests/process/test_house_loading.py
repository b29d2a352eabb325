#!/usr/bin/env python3
"""Loading the house description at start: the built-in house, the saved copy
in the user data folder and a real HTTP server on loopback, and what each
kind of failure leaves in use, in errors.log and in the saved copy."""

import json
import os
import stat
import sys
import time

from enginerun import Cases, build_dir, kivtest, without_write_override, write_script
from frontend import HouseServer, RawServer, cache_file, certificate, closed_port_url, data_folder

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

BUILT_IN = [
    {"name": "porch", "sound": "sounds/walk_on_porch.opus", "games": ["moth_parade"]},
    {"name": "back yard", "sound": "sounds/walk_in_backyard.opus", "games": ["lantern_sprint"]},
    {"name": "celler", "sound": "sounds/walk_into_celler.opus", "games": ["crypt_breakout"]},
]
SAVED = [{"name": "attic", "sound": "sounds/attic.opus", "games": ["bat_count", "dust"]}]
SERVED = [{"name": "hall", "sound": "sounds/hall.opus", "games": ["echo"]},
          {"name": "kitchen", "sound": "sounds/kitchen.opus", "games": []}]

# Prints the house in use as JSON, then the globals the library made.
PROBE = """
kiv.game_window("house test", true)
require("requires")
print(json.encode(house, { keyorder = { "name", "sound", "games" } }))
print(rawequal(house, default_house), buy_url)
"""


def write_cache(s, text):
    os.makedirs(data_folder(s), exist_ok=True)
    with open(cache_file(s), "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode())


def read_cache(s):
    try:
        with open(cache_file(s), "rb") as f:
            return json.loads(f.read().decode())
    except (OSError, ValueError):
        return None


def give_sounds(s):
    """The library's menu sounds beside the probe: kiv-run logs each missing one."""
    sounds = os.path.join(s.work, "sounds")
    if not os.path.lexists(sounds):
        os.symlink(os.path.join(build_dir(), "sounds"), sounds)


def start(s, url, extra=(), run=lambda argv: argv):
    """One start of the front end; returns (house in use or None, errors.log, stdout)."""
    give_sounds(s)
    script = write_script(s, "probe.lua", PROBE)
    # run may put a wrapper first: the sanitizers' settings are kiv-run's.
    rc, out, err = s.run(run([kiv_run, script, "--house-url=" + url] + list(extra)), timeout=60,
                         extra_env=kivtest.sanitizer_env(kiv_run))
    lines = out.splitlines()
    house = None
    if rc == 0 and lines:
        try:
            house = json.loads(lines[0])
        except ValueError:
            pass
    return house, s.errors_log() or "", out


def fresh(s):
    """No saved copy, and no data folder or its parents."""
    import shutil
    shutil.rmtree(os.path.join(s.env["XDG_DATA_HOME"]), ignore_errors=True)


with kivtest.Session() as s, HouseServer() as server:
    nowhere = closed_port_url()

    fresh(s)
    house, log, out = start(s, nowhere)
    cases.eq(house, BUILT_IN, "no server, no saved copy: the built-in rooms")
    cases.eq(read_cache(s), BUILT_IN, "... and they are saved, the missing folders made")
    cases.check("Error in downloading house info connection refused!\n" in log, "... the failed download is logged", log)
    cases.check("ERR" not in log and "Could not" not in log, "... and nothing else is wrong", log)
    cases.check(out.splitlines()[1].startswith("true\thttps://"),
                "house and default_house are the same table; the store page is set", out)

    write_cache(s, "[{\"name\": \"broken\",")
    house, log, out = start(s, nowhere)
    cases.eq(house, BUILT_IN, "a saved copy that is not JSON: the built-in rooms")
    cases.check(any(l.startswith("Error reading saved house file! ") and len(l) > 32 for l in log.splitlines()),
                "... logged with the decoder's message", log)
    cases.eq(read_cache(s), BUILT_IN, "... and the copy is overwritten")

    write_cache(s, json.dumps(SAVED))
    house, log, out = start(s, nowhere)
    cases.eq(house, SAVED, "a good saved copy wins over the built-in house")
    cases.eq(read_cache(s), SAVED, "... and is saved again")

    server.body = json.dumps(SERVED).encode()
    house, log, out = start(s, server.url)
    cases.eq(house, SERVED, "the server's house wins over the saved copy")
    cases.eq(read_cache(s), SERVED, "... and replaces it")
    cases.check(log == "", "... without a word in the log", log)

    server.body, server.status = b"<html><body>404 Not Found</body></html>", 404
    house, log, out = start(s, server.url)
    cases.eq(house, SERVED, "a 404 page is decoded like any body: the saved copy stays in use")
    cases.check(any(l.startswith("Error reading new house file! ") for l in log.splitlines()),
                "... the decoding error is logged", log)
    server.status = 200

    # Documents that decode but are no house, from the saved copy and the server.
    WRONG = [
        ("an object", {"name": "hall"}),
        ("an empty object", {}),
        ("a number", 7),
        ("null", None),
        ("a room without games", [{"name": "a", "sound": "b"}]),
        ("games that are not a list", [{"name": "a", "sound": "b", "games": "x"}]),
        ("a game that is not text", [{"name": "a", "sound": "b", "games": [1]}]),
        ("a name that is not text", [{"name": ["a"], "sound": "b", "games": []}]),
        ("a game leaving extras by a slash", [{"name": "a", "sound": "b", "games": ["../x"]}]),
        ("a game leaving extras by a backslash", [{"name": "a", "sound": "b", "games": ["..\\x"]}]),
        ("a game naming a folder", [{"name": "a", "sound": "b", "games": ["sub/x"]}]),
        ("a game that is ..", [{"name": "a", "sound": "b", "games": [".."]}]),
    ]
    for what, doc in WRONG:
        write_cache(s, json.dumps(SAVED))
        server.body = json.dumps(doc).encode()
        house, log, out = start(s, server.url)
        cases.eq(house, SAVED, "served %s: the saved copy stays in use" % what)
        cases.check(any(l.startswith("Error reading new house file! ") for l in log.splitlines()),
                    "served %s: rejected in the log" % what, log)
        write_cache(s, json.dumps(doc))
        house, log, out = start(s, nowhere)
        cases.eq(house, BUILT_IN, "saved %s: the built-in house is used" % what)
        cases.check(any(l.startswith("Error reading saved house file! ") for l in log.splitlines()),
                    "saved %s: rejected in the log" % what, log)

    # The bounds on rooms, games and texts, at the bound and one past it, for
    # the saved copy and for the server's. One run of the loader takes them
    # all: it reloads the house once per case, as globals loads it at start,
    # with the case's saved copy in place and the server's answers in turn.
    def rooms(n):
        return [{"name": "room %d" % i, "sound": "s", "games": ["g"]} for i in range(n)]

    def room(name="hall", sound="s", games=("g",)):
        return [{"name": name, "sound": sound, "games": list(games)}]

    BOUNDS = [
        ("1,000 rooms", rooms(1000), True),
        ("1,001 rooms", rooms(1001), False),
        ("1,000 games in a room", room(games=["g%d" % i for i in range(1000)]), True),
        ("1,001 games in a room", room(games=["g%d" % i for i in range(1001)]), False),
        ("a name of 1,024 bytes", room(name="n" * 1024), True),
        ("a name of 1,025 bytes", room(name="n" * 1025), False),
        # Bytes, not letters: 512 two-byte letters fill the bound.
        ("a name of 512 two-byte letters", room(name="\u00e9" * 512), True),
        ("a name of 513 letters in 1,025 bytes", room(name="\u00e9" * 512 + "n"), False),
        ("a sound file name of 1,024 bytes", room(sound="s" * 1024), True),
        ("a sound file name of 1,025 bytes", room(sound="s" * 1025), False),
        ("a game identifier of 1,024 bytes", room(games=["g" * 1024]), True),
        ("a game identifier of 1,025 bytes", room(games=["g" * 1025]), False),
    ]
    RELOADS = """
kiv.game_window("house test", true)
require("requires")
local catalogue = require("house_catalogue")
local saved = kiv.get_data_path("VKT Solutions", "Creepstead") .. "house.json"
for i = 4, #kiv.arg do
  local from = assert(io.open(kiv.arg[i], "rb"))
  local text = from:read("*a")
  from:close()
  local to = assert(io.open(saved, "wb"))
  to:write(text)
  to:close()
  kiv.log("-- case " .. (i - 3) .. "\\n")
  catalogue.load()
  print(json.encode(house, { keyorder = { "name", "sound", "games" } }))
end
"""
    # (what, saved copy, served body, house expected, whether accepted, the refusal's line)
    loads = []
    for what, doc, accepted in BOUNDS:
        loads.append(("saved " + what, doc, b"no house", doc if accepted else BUILT_IN, accepted,
                      "Error reading saved house file! "))
        loads.append(("served " + what, SAVED, json.dumps(doc).encode(), doc if accepted else SAVED, accepted,
                      "Error reading new house file! "))
    # The first answer is for the load at start.
    answers = [b"no house"] + [served for _, _, served, _, _, _ in loads]

    def in_turn(connection, server):
        head = b""
        while b"\r\n\r\n" not in head:
            more = connection.recv(4096)
            if not more:
                return
            head += more
        body = answers.pop(0) if answers else b"no house"
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s"
                           % (len(body), body))

    saved_files = []
    for i, (_, saved_doc, _, _, _, _) in enumerate(loads):
        saved_files.append(os.path.join(s.dir, "bound-%d.json" % i))
        with open(saved_files[-1], "w") as f:
            json.dump(saved_doc, f)
    give_sounds(s)
    with RawServer(in_turn) as bounds_server:
        rc, out, err = s.run([kiv_run, write_script(s, "reloads.lua", RELOADS), "--house-url=" + bounds_server.url]
                             + saved_files, timeout=120, extra_env=kivtest.sanitizer_env(kiv_run))
    houses = out.splitlines()
    segments = (s.errors_log() or "").split("-- case ")[1:]
    cases.check(rc == 0 and len(houses) == len(loads) == len(segments), "the bounds: every reload ran",
                "status %r, %d houses, stderr %r" % (rc, len(houses), err[-800:]))
    houses += [None] * len(loads)
    segments += [""] * len(loads)
    for (what, _, _, expected, accepted, refusal), line, segment in zip(loads, houses, segments):
        house = json.loads(line) if line else None
        kept = "the saved copy" if what.startswith("served") else "the built-in house"
        cases.check(house == expected, "%s: %s" % (what, "accepted" if accepted else kept + " stays in use"),
                    "got %r" % (line or "")[:300])
        refusals = [l for l in segment.splitlines() if l.startswith(refusal)]
        cases.eq(len(refusals), 0 if accepted else 1, "%s: %s" % (what, "nothing refused in the log"
                 if accepted else "the refusal logged"))

    # A server that accepts and never answers: the start goes on well before
    # LuaSocket's own 60 s, with the saved copy.
    write_cache(s, json.dumps(SAVED))
    server.mode = "hang"
    script = write_script(s, "probe.lua", PROBE)
    rc, out, err = s.run([kiv_run, script, "--house-url=" + server.url], timeout=40)
    server.mode = "normal"
    log = s.errors_log() or ""
    cases.eq(rc, 0, "a server that never answers: the start goes on")
    cases.check(out.splitlines()[:1] == [json.dumps(SAVED, separators=(",", ":"))]
                or (out and json.loads(out.splitlines()[0]) == SAVED), "... with the saved copy", out + err)
    cases.check("Error in downloading house info timeout!\n" in log, "... the time-out is logged", log)
    cases.eq(read_cache(s), SAVED, "... and the saved copy is not lost")

    # A data folder that cannot be written keeps its old copy.
    server.body = json.dumps(SERVED).encode()
    write_cache(s, json.dumps(SAVED))
    folder = data_folder(s)
    os.chmod(folder, stat.S_IRUSR | stat.S_IXUSR)
    try:
        house, log, out = start(s, server.url, run=without_write_override)
    finally:
        os.chmod(folder, stat.S_IRWXU)
    cases.eq(house, SERVED, "a read-only data folder: the server's house is used")
    cases.check("Could not write house file!\n" in log, "... the failed write is logged", log)
    cases.eq(read_cache(s), SAVED, "... and the old copy is kept whole")
    cases.eq(sorted(os.listdir(folder)), ["house.json"], "... with no temporary file left")

    # --store-url overrides the store page for one run.
    house, log, out = start(s, server.url, ["--store-url=http://127.0.0.1:1/product/"])
    cases.eq(out.splitlines()[1], "true\thttp://127.0.0.1:1/product/", "--store-url sets buy_url")

    # An address the clients cannot fetch.
    house, log, out = start(s, "ftp://127.0.0.1/creepstead.json")
    cases.check("Error in downloading house info unsupported address ftp://127.0.0.1/creepstead.json!\n" in log,
                "an address of another scheme is logged as a failed download", log)

# https: the certificate's chain and the name it carries are both checked.
with kivtest.Session() as s:
    s.env.pop("SSL_CERT_FILE", None)
    for what, names, trusted, works in [
        ("a trusted certificate for the address", ["IP:127.0.0.1"], True, True),
        ("an untrusted certificate", ["IP:127.0.0.1"], False, False),
        ("a trusted certificate for another host", ["DNS:elsewhere.example", "IP:10.9.9.9"], True, False),
    ]:
        cert_dir = os.path.join(s.dir, "tls-%d" % len(names + [what]))
        os.makedirs(cert_dir, exist_ok=True)
        cert = certificate(cert_dir, names)
        with HouseServer(cert) as server:
            server.body = json.dumps(SERVED).encode()
            write_cache(s, json.dumps(SAVED))
            give_sounds(s)
            script = write_script(s, "probe.lua", PROBE)
            # Untrusted: checked against the system's authorities, which do not
            # know a certificate made here.
            env = {"SSL_CERT_FILE": cert[0]} if trusted else {}
            rc, out, err = s.run([kiv_run, script, "--house-url=" + server.url], timeout=60, extra_env=env)
            log = s.errors_log() or ""
            house = json.loads(out.splitlines()[0]) if rc == 0 and out else None
            if works:
                cases.eq(house, SERVED, "https, %s: the server's house" % what)
                cases.eq(log, "", "https, %s: nothing logged" % what)
            else:
                cases.eq(house, SAVED, "https, %s: the saved copy stays in use" % what)
                cases.check(log.startswith("Error in downloading house info ") and log.count("\n") == 1
                            and "CA locations" not in log,
                            "https, %s: the refused download is logged" % what, log)

sys.exit(cases.finish())
