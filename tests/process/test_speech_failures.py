#!/usr/bin/env python3
"""Whole engine runs against a speech daemon that hangs or dies: every run
ends normally (no hang at exit, no death by SIGPIPE) and speech goes on
through the engine's own voice."""

import os

from enginerun import Cases, build_dir, kivtest, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

PRELUDE = """
local speech = require("speechlib")
local ffi = require("ffi")
ffi.cdef("int usleep(unsigned int usec);")
local function wait_until(fn)
  for _ = 1, 1500 do
    if fn() then return true end
    ffi.C.usleep(10000)
  end
  return false
end
local sr = kiv.screen_reader()
"""

# (name, daemon mode at start, script, expected output, expected transcript)
RUNS = [
    ("a daemon that never answers from the start",
     "silent", """
print(sr:speak_any("hello"), sr:sd_is_available())
for i = 1, 100 do sr:speak_any_interrupt("again " .. i) end
print("done")
""", "true\tfalse\ndone\n", []),

    ("a daemon that hangs mid-run; a new reader after the teardown",
     "normal", """
print(sr:speak_any("one"))
speech.wait(1)
speech.mode("silent")
for i = 1, 100 do sr:speak_any("queued " .. i) end
print(wait_until(function() return not sr:sd_is_available() end))
sr = nil
collectgarbage()
collectgarbage()
sr = kiv.screen_reader()
print(sr:sd_is_available(), sr:speak_any("engine voice"))
print("done")
""", "true\ntrue\nfalse\ttrue\ndone\n", ["one"]),

    ("a daemon that hangs just before the run ends",
     "normal", """
print(sr:speak_any("one"))
speech.wait(1)
speech.mode("silent")
print(sr:speak_any("two"), sr:speak_any_interrupt("three"))
""", "true\ntrue\ttrue\n", ["one"]),

    ("a daemon that dies mid-run",
     "normal", """
print(sr:speak_any("one"))
speech.wait(1)
speech.mode("gone")
for i = 1, 50 do
  if not sr:speak_any("after " .. i) then print("not spoken", i) end
  if not sr:speak_any_interrupt("cut " .. i) then print("not spoken", i) end
end
print(wait_until(function() return not sr:sd_is_available() end))
""", "true\ntrue\n", ["one"]),

    ("no daemon at all",
     "gone", """
print(sr:sd_is_available(), sr:speak_sd("x"), sr:speak_any("engine voice"), sr:speak_any_interrupt("cut"))
""", "false\tfalse\ttrue\ttrue\n", []),
]

for name, mode, body, expected_out, expected_texts in RUNS:
    with kivtest.Session(display=False) as s:
        s.speech.set_mode(mode)
        script = write_script(s, "speech.lua", PRELUDE + body)
        rc, out, err = s.run([kiv_run, script], timeout=60)
        log = s.errors_log() or ""
        s.speech.set_mode("normal")
        texts = [text for kind, text in s.speech.events() if kind == "speak"]
    cases.eq(rc, 0, name + ": exit status")
    cases.eq(out, expected_out, name + ": output")
    cases.check("ERR: " not in log, name + ": no script error", log)
    cases.check(err.strip() == "", name + ": nothing on stderr", err)
    cases.eq(texts, expected_texts, name + ": transcript")

raise SystemExit(cases.finish())
