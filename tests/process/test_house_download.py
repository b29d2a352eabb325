#!/usr/bin/env python3
"""The house download against servers that never finish their reply, or whose
reply never ends: headers or "100 Continue"s dripped, a redirect to an https
port that never answers the handshake, slow redirects, endless status and
header lines, a chunk declared 2 GiB long. Each start goes on with the saved
copy, one line in errors.log says why, and the engine's memory stays small.
A redirect to https keeps the certificate checks. Then name lookups through
kiv.resolve_host, and, where the test can make private namespaces, a name
server that never answers."""

import json
import os
import subprocess
import sys
import time

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import HouseServer, RawServer, cache_file, certificate, data_folder

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

SAVED = [{"name": "attic", "sound": "sounds/attic.opus", "games": ["bat_count", "dust"]}]
PROBE = """
kiv.game_window("house test", true)
require("requires")
print(json.encode(house, { keyorder = { "name", "sound", "games" } }))
"""
# The document cap (512 KiB) and the header allowance are well below this;
# every hostile reply below would pass it many times over without them.
MOST_PEAK_KIB = 400 * 1024


def request_of(connection):
    """Reads the request head; its path."""
    data = b""
    while b"\r\n\r\n" not in data:
        more = connection.recv(4096)
        if not more:
            break
        data += more
    parts = data.split(b" ", 2)
    return parts[1].decode() if len(parts) > 1 else ""


def until_released(server, every, send):
    while not server.released.wait(every):
        send()


def header_drip(connection, server):
    request_of(connection)
    connection.sendall(b"HTTP/1.1 200 OK\r\n")
    until_released(server, 4, lambda: connection.sendall(b"X-Slow: 1\r\n"))


def continue_drip(connection, server):
    request_of(connection)
    until_released(server, 2, lambda: connection.sendall(b"HTTP/1.1 100 Continue\r\n\r\n"))


def endless(connection, server, head):
    request_of(connection)
    connection.sendall(head)
    block = b"x" * 65536
    while not server.released.is_set():
        connection.sendall(block)


def endless_status_line(connection, server):
    endless(connection, server, b"HTTP/1.1 200 ")


def endless_header_line(connection, server):
    endless(connection, server, b"HTTP/1.1 200 OK\r\nX-Long: ")


def huge_chunk(connection, server):
    endless(connection, server, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7FFFFFFF\r\n")


def silent(connection, server):
    """Takes the connection and never says a word: a TLS client waits for
    the server's hello for ever."""
    server.released.wait(120)


def redirect_to(address_of):
    """Answers every request with a redirect to address_of()."""
    def behaviour(connection, server):
        request_of(connection)
        connection.sendall(b"HTTP/1.1 302 Found\r\nLocation: " + address_of().encode() +
                           b"\r\nContent-Length: 0\r\n\r\n")
    return behaviour


def slow_redirect(connection, server):
    """Each answer 1.5 s late, to the next of five redirects."""
    last = request_of(connection).rsplit("/", 1)[-1]
    step = int(last) if last.isdigit() else 0
    if server.released.wait(1.5):
        return
    if step < 5:
        connection.sendall(b"HTTP/1.1 302 Found\r\nLocation: /%d\r\nContent-Length: 0\r\n\r\n" % (step + 1))
    else:
        body = json.dumps([{"name": "late", "sound": "s", "games": []}]).encode()
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))


def write_saved(s):
    os.makedirs(data_folder(s), exist_ok=True)
    with open(cache_file(s), "w") as f:
        f.write(json.dumps(SAVED))


def read_saved(s):
    try:
        with open(cache_file(s)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def run_measured(s, argv, timeout=60, extra_env=None):
    """Runs argv in the session; (status, stdout, peak resident KiB). A run
    that outlives timeout is ended and has status None."""
    env = dict(s.env)
    env.update(kivtest.sanitizer_env(argv[0]))
    env.update(extra_env or {})
    out_path = os.path.join(s.dir, "measured.out")
    with open(out_path, "wb") as out:
        proc = subprocess.Popen(argv, cwd=s.work, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        status, peak = None, 0
        while time.monotonic() < deadline:
            pid, raw, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid == proc.pid:
                proc.returncode = os.waitstatus_to_exitcode(raw)
                status, peak = proc.returncode, usage.ru_maxrss
                break
            time.sleep(0.05)
        else:
            kivtest.stop_process(proc)
    with open(out_path, encoding="utf-8", errors="replace") as f:
        return status, f.read(), peak


with kivtest.Session() as s:
    probe = write_script(s, "probe.lua", PROBE)
    # The library's menu sounds beside the probe: kiv-run logs each missing one.
    os.symlink(os.path.join(build_dir(), "sounds"), os.path.join(s.work, "sounds"))
    silent_tls = RawServer(silent)
    HOSTILE = [
        ("a header line every 4 s", header_drip),
        ('"100 Continue" every 2 s', continue_drip),
        ("a redirect to an https port that never answers the handshake",
         redirect_to(lambda: "https://127.0.0.1:%d/creepstead.json" % silent_tls.port)),
        ("five redirects, each answered 1.5 s late", slow_redirect),
        ("an endless status line", endless_status_line),
        ("an endless header line", endless_header_line),
        ("a chunk declared 0x7FFFFFFF bytes long, then endless data", huge_chunk),
    ]
    with silent_tls:
        for what, behaviour in HOSTILE:
            write_saved(s)
            with RawServer(behaviour) as server:
                status, out, peak = run_measured(s, [kiv_run, probe, "--house-url=" + server.url])
            log = s.errors_log() or ""
            lines = out.splitlines()
            house = json.loads(lines[0]) if status == 0 and lines else None
            cases.eq(house, SAVED, what + ": the start goes on with the saved copy")
            cases.check([l for l in log.splitlines() if l.startswith("Error in downloading house info ")] ==
                        log.splitlines() and len(log.splitlines()) == 1,
                        what + ": one line says why", log[-800:])
            cases.eq(read_saved(s), SAVED, what + ": the saved copy is kept")
            cases.check(0 < peak < MOST_PEAK_KIB, what + ": memory stays small", "peak %d KiB" % peak)

    # A redirect from http to https keeps the checks of an https address: the
    # chain against the authorities, and the name the certificate carries. An
    # address is named only by an address entry, never by a DNS name that
    # reads like it or a wildcard over its last labels.
    served = [{"name": "hall", "sound": "sounds/hall.opus", "games": ["echo"]}]
    TLS_NAMES = [
        ("a certificate for the address", ["IP:127.0.0.1"], True),
        ("a certificate for another host", ["DNS:elsewhere.example"], False),
        ("a certificate for the DNS name *.0.0.1", ["DNS:*.0.0.1"], False),
        ("a certificate for the DNS name 127.0.0.1", ["DNS:127.0.0.1"], False),
    ]
    for index, (what, names, works) in enumerate(TLS_NAMES):
        folder = os.path.join(s.dir, "tls-%d" % index)
        os.makedirs(folder, exist_ok=True)
        cert = certificate(folder, names)
        write_saved(s)
        with HouseServer(cert) as https_server:
            https_server.body = json.dumps(served).encode()
            with RawServer(redirect_to(lambda: https_server.url)) as server:
                status, out, peak = run_measured(s, [kiv_run, probe, "--house-url=" + server.url],
                                                 extra_env={"SSL_CERT_FILE": cert[0]})
        log = s.errors_log() or ""
        house = json.loads(out.splitlines()[0]) if status == 0 and out else None
        if works:
            cases.eq(house, served, "redirected to https, %s: the server's house" % what)
            cases.eq(log, "", "redirected to https, %s: nothing logged" % what)
        else:
            cases.eq(house, SAVED, "redirected to https, %s: the saved copy stays in use" % what)
            cases.eq(log, "Error in downloading house info the server's certificate is not for 127.0.0.1!\n",
                     "redirected to https, %s: refused in the log" % what)

    # Name lookups need no network for these.
    LOOKUPS = """
local function show(name, seconds)
  local addresses, why = kiv.resolve_host(name, seconds)
  print(addresses and "found " .. table.concat(addresses, " ") or "failed " .. tostring(why))
end
show("localhost", 2)
show("127.0.0.1", 2)
show("::1", 2)
show("", 2)
show(("a"):rep(254), 2)
show("a b", 2)
show("a\\0b", 2)
show("/etc/passwd", 2)
show("localhost", 0 / 0)
show("localhost", 1e300)
"""
    rc, out, err = s.run([kiv_run, write_script(s, "lookups.lua", LOOKUPS)], timeout=60)
    said = out.splitlines()
    cases.eq(len(said), 10, "kiv.resolve_host: ten answers")
    said += [""] * 10
    cases.check("127.0.0.1" in said[0].split()[1:], "localhost has 127.0.0.1 among its addresses", said[0])
    cases.eq(said[1], "found 127.0.0.1", "an IPv4 literal is its own address")
    cases.eq(said[2], "found ::1", "an IPv6 literal is its own address")
    cases.eq(said[3], "failed no host name", "no name is refused")
    cases.eq(said[4], "failed the host name is longer than 253 bytes", "a name over 253 bytes is refused")
    for i, what in ((5, "a blank"), (6, "a NUL byte"), (7, "a slash")):
        cases.eq(said[i], 'failed a host name holds only letters, digits, "-", ".", "_", ":" and "%"',
                 "a name holding %s is refused" % what)
    cases.check(said[8].startswith("found ") and said[9].startswith("found "),
                "a NaN or huge time limit is limited, not refused", said[8:10])

    # A name server that never answers, in namespaces of the test's own: a
    # lookup gives up in its time, four given up on still count, and the
    # download's deadline holds the lookup too.
    resolver = os.path.join(os.path.dirname(os.path.abspath(__file__)), "silent_resolver.py")
    private = ["unshare", "-rmn", sys.executable, resolver]
    if subprocess.run(private + ["true"], capture_output=True).returncode != 0:
        print("skipped: a name server that never answers (no private namespaces here)")
    else:
        WAITING = """
for i = 1, 5 do
  local addresses, why = kiv.resolve_host("house" .. i .. ".example.com", 0.2)
  print(addresses and "found" or why)
end
"""
        rc, out, err = s.run(private + [kiv_run, write_script(s, "waiting.lua", WAITING)], timeout=60,
                             extra_env=kivtest.sanitizer_env(kiv_run))
        cases.eq((out.splitlines(), rc),
                 (["timeout"] * 4 + ["too many name lookups are still waiting for an answer"], 0), "no answer: four lookups give up, the fifth is refused while they wait, and all ends well")
        write_saved(s)
        rc, out, err = s.run(private + [kiv_run, probe, "--house-url=http://house.example.com/creepstead.json"],
                             timeout=60, extra_env=kivtest.sanitizer_env(kiv_run))
        house = json.loads(out.splitlines()[0]) if rc == 0 and out else None
        cases.eq(house, SAVED, "no answer for the house's host: the saved copy")
        cases.eq(s.errors_log(), "Error in downloading house info timeout!\n", "... and the time-out is logged")

sys.exit(cases.finish())
