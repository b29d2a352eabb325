#!/usr/bin/env python3
"""open_url on Windows, under Wine: the address checks refuse what no handler
may be given, and the shell's "open" verb hands the rest to the handler of
the address's scheme. Wine's browser handler passes web addresses on to the
host's xdg-open, which here is a recording stand-in first on PATH, so what
reached the browser is seen.

argv[1], the Windows build folder, is not needed: the probe is built here.
"""

import os
import sys

import winetest
from winrun import Cases, WineSession
from enginerun import recording_opener

cases = Cases()
winetest.require_tools()

built = winetest.build(["url_probe.exe"])

# (address as the probe takes it, expected result, what the browser gets)
CASES = [
    ("https://example.org/store?a=1&b=2", "true", "https://example.org/store?a=1&b=2"),
    ("http://example.org/patron", "true", "http://example.org/patron"),
    ("", "false", None),
    ("-", "false", None),
    ("--help", "false", None),
    ("https://example.org/\\x00--help", "false", None),
    ("\\x00", "false", None),
    ("nosuchscheme:nothing", "false", None),
]

with WineSession(audio=False, speech=False) as s:
    record = os.path.join(s.dir, "opened.txt")
    path = recording_opener(s.dir, record) + os.pathsep + s.env["PATH"]
    rc, out, err = s.wine(built["url_probe.exe"], [address for address, _, _ in CASES], extra_env={"PATH": path})
    out = out.splitlines()
    # The handlers run on their own: wait until all of them are done.
    s.wait_all()
    cases.eq(rc, 0, "the probe's exit status")
    for number, (address, want, _) in enumerate(CASES, 1):
        line = "open_url %d: " % number
        got = [o[len(line):] for o in out if o.startswith(line)]
        cases.eq(got, [want], "open_url(%r)" % address)
    opened = open(record).read().splitlines() if os.path.exists(record) else []
    cases.eq(sorted(opened), sorted("[%s]" % browser for _, _, browser in CASES if browser is not None),
             "what reached the browser, each once")

sys.exit(cases.finish())
