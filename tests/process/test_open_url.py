#!/usr/bin/env python3
"""kiv.open_url hands the address to xdg-open as one argument, never a shell.

xdg-open is the platform's edge: the test puts a recording stand-in first on
PATH, which writes each argument it got on a line of its own and exits with
the status the test chooses.
"""

import os
import sys

from enginerun import Cases, build_dir, kivtest, recording_opener, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

with kivtest.Session(display=False, audio=False, speech=False) as s:
    record = os.path.join(s.dir, "opened.txt")
    path = recording_opener(s.dir, record) + os.pathsep + s.env["PATH"]

    # (address, opener's status, expected result, expected recorded lines)
    CASES = [
        ("https://example.org/store?a=1&b=2", 0, "true", ["[https://example.org/store?a=1&b=2]"]),
        ("x; touch %s/pwned $(touch %s/pwned2)" % (s.dir, s.dir), 0, "true",
         ["[x; touch %s/pwned $(touch %s/pwned2)]" % (s.dir, s.dir)]),
        ("--help", 0, "false", []),
        ("-", 0, "false", []),
        ("", 0, "false", []),
        ("https://example.org/none", 3, "false", ["[https://example.org/none]"]),
    ]
    for address, status, want, lines in CASES:
        if os.path.exists(record):
            os.remove(record)
        script = write_script(s, "open.lua", "print(kiv.open_url(kiv.arg[3]))")
        rc, out, err = s.run([kiv_run, script, address],
                             extra_env={"PATH": path, "OPENER_STATUS": str(status)})
        got = open(record).read().splitlines() if os.path.exists(record) else []
        cases.eq(out.strip(), want, "open_url(%r) with status %d: result" % (address, status))
        cases.eq(got, lines, "open_url(%r): what the opener was given" % address)
    cases.check(not os.path.exists(os.path.join(s.dir, "pwned"))
                and not os.path.exists(os.path.join(s.dir, "pwned2")), "no shell ever ran the address")

    # The front end's store page is a web page: any other address is logged and never opened.
    STORE_CASES = [
        ("https://example.org/product/", True),
        ("HTTP://example.org/product/", True),
        ("file:///etc/passwd", False),
        ("javascript:alert(1)", False),
        ("data:text/html,x", False),
        ("ssh://example.org", False),
        ("smb://example.org/share", False),
        ("/usr/bin/xterm", False),
        ("store.html", False),
        (" -o x", False),
        ("https://example.org/a b", False),
    ]
    store = write_script(s, "store.lua", 'kiv.game_window("store", false) require("requires")\n'
                         'print("[" .. buy_url .. "]", kiv.open_url(buy_url))')
    for address, opened in STORE_CASES:
        if os.path.exists(record):
            os.remove(record)
        rc, out, err = s.run([kiv_run, store, "--store-url=" + address, "--house-url=http://127.0.0.1:9/x"],
                             extra_env={"PATH": path, "OPENER_STATUS": "0"})
        got = open(record).read().splitlines() if os.path.exists(record) else []
        log = s.errors_log() or ""
        cases.eq(got, ["[%s]" % address] if opened else [], "store address %r: what the opener was given" % address)
        cases.check(opened == ("is not an http:// or https:// address" not in log),
                    "store address %r: logged when refused" % address, log[-300:])

    script = write_script(s, "open.lua", "print(kiv.open_url('https://example.org/'))")
    rc, out, err = s.run([kiv_run, script], extra_env={"PATH": os.path.join(s.dir, "empty")})
    cases.eq(out.strip(), "false", "without any opener on PATH")

sys.exit(cases.finish())
