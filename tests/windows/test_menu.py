#!/usr/bin/env python3
"""A menu in kiv-run.exe's window under Wine, driven by real keys: each run
starts with an intro tone, whose end tells the test (through the sink) that
the menu's keys act (during the intro, Enter, Space and Escape only end it);
the keys then pick the result the script prints."""

import os
import sys

from winrun import Cases, LineReader, SinkRecorder, WineSession, find_window, game_dir, kivtest, tone, xdo

# (keys, starting position, result)
CASES = [
    ("Return", 1, 1),
    ("Down Return", 1, 2),
    ("Up Return", 1, 3),
    ("Down Down Down Return", 1, 1),
    ("End Return", 1, 3),
    ("Home Return", 3, 1),
    ("Escape", 2, 0),
]

cases = Cases()
TITLE = "kiv menu under Wine"
INTRO_SECONDS = 0.6
# Quiet this long after the intro, the sink has played its end: longer than
# a hitch in Wine's sound stream.
QUIET_SECONDS = 0.2
SCRIPT = """io.stdout:setvbuf("no")
kiv.game_window("%s", true)
local m = kiv.dynamic_menu(3)
for i, text in ipairs({"one", "two", "three"}) do m:add_item_text(text, i) end
for start in kiv.arg[4]:gmatch("%%d+") do
  print("result " .. m:run_extended(kiv.arg[3], "", tonumber(start), false))
end
""" % TITLE


with WineSession() as s:
    script = os.path.join(s.work, "menu.lua")
    with open(script, "w") as f:
        f.write(SCRIPT)
    intro = tone(os.path.join(s.work, "intro.wav"), INTRO_SECONDS, 330)
    sink = SinkRecorder(s)
    starts = ",".join(str(c[1]) for c in CASES)
    # Each menu's intro is looked for after the end of the one before it (for
    # the first, after the recording began): the window may be found, or the
    # last result read, only once the intro has played.
    mark = sink.size()
    proc = s.popen(os.path.join(game_dir(), "kiv-run.exe"), [script, intro, starts])
    out = LineReader(proc)
    wid = find_window(s, TITLE, proc)
    cases.check(wid is not None, "the window opens")
    for keys, start, expected in CASES:
        name = "%s from item %d" % (keys, start)
        if wid is None:
            cases.check(False, name, "no window")
            continue
        # Nearly the whole intro, then its end: the sink plays behind the
        # engine, so the menu is past its intro once the sink is quiet. A key
        # sent while the sink still plays the intro's last part may come
        # while the menu plays it, and Escape or Enter would only end it.
        heard = sink.wait_for_sound(mark, INTRO_SECONDS - 0.1, proc=proc)
        if not heard or not sink.wait_for_quiet(QUIET_SECONDS, proc=proc):
            cases.check(False, name, "the intro was never heard to its end")
            wid = None
            continue
        mark = sink.size()
        xdo(s, "key", "--delay", "60", *keys.split())
        cases.eq(out.line(), "result %d" % expected, name)
    try:
        rc = proc.wait(60)
    except Exception:
        kivtest.stop_process(proc)
        rc = None
    cases.eq(rc, 0, "kiv-run.exe ends with 0 after the last menu")
    log = s.errors_log() or ""
    cases.check("ERR: " not in log, "no script error", log)

sys.exit(cases.finish())
