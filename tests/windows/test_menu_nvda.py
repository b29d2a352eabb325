#!/usr/bin/env python3
"""A menu walk in kiv-run.exe's window under Wine, spoken through NVDA: the
stand-in NVDA (nvda_standin.c, an RPC server on NVDA's endpoint) is given
each item as the keys move, on its braille display and then spoken after a
cancel; with no NVDA the same walk ends as it should, its speech passed on
down the walk."""

import os
import sys
import time

import winetest
from winrun import Cases, LineReader, WineSession, find_window, game_dir, kivtest, xdo

cases = Cases()
built = winetest.build(["nvda_standin.exe"])
TITLE = "kiv NVDA menu under Wine"
SCRIPT = """io.stdout:setvbuf("no")
kiv.game_window("%s", true)
local m = kiv.dynamic_menu(3)
for i, text in ipairs({"caf\\u{e9}", "one \\u{2014} two", "\\u{1F600}"}) do m:add_item_text(text, i) end
print("result " .. m:run_extended("", "", 1, true))
""" % TITLE
ITEMS = ["caf\u00e9", "one \u2014 two", "\U0001F600"]

# (what, NVDA there, keys, result, NVDA's lines expected)
CASES = [
    ("NVDA shows and speaks the first item, then each it is moved to, after a cancel", True, "Down Down Return", 3,
     ["nvda brailleMessage " + ITEMS[0], "nvda speakText " + ITEMS[0],
      "nvda brailleMessage " + ITEMS[1], "nvda cancelSpeech", "nvda speakText " + ITEMS[1],
      "nvda brailleMessage " + ITEMS[2], "nvda cancelSpeech", "nvda speakText " + ITEMS[2]]),
    ("no NVDA: the walk still works, and nothing crashes", False, "Down Return", 2, []),
]


def wait_for(log, line, proc, seconds=60):
    """Whether the log came to hold line before the program ended."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and proc.poll() is None:
        if line in winetest.read_log(log):
            return True
        time.sleep(0.05)
    return False


with WineSession(speech=False) as s:
    script = os.path.join(s.work, "menu.lua")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    for number, (what, nvda, keys, result, want) in enumerate(CASES):
        log = os.path.join(s.work, "calls%d.txt" % number)
        server = None
        proc = None
        try:
            if nvda:
                server = s.popen_ready(built["nvda_standin.exe"], extra_env={"STANDIN_LOG": log})
            proc = s.popen(os.path.join(game_dir(), "kiv-run.exe"), [script])
            out = LineReader(proc)
            wid = find_window(s, TITLE, proc)
            cases.check(wid is not None, what + ": the window opens")
            # The first item is spoken once the menu takes keys; without NVDA
            # the window's showing is all there is to wait for.
            if nvda:
                cases.check(wait_for(log, "nvda speakText " + ITEMS[0], proc), what + ": the first item is spoken")
            else:
                time.sleep(1)
            xdo(s, "key", "--delay", "100", *keys.split())
            cases.eq(out.line(), "result %d" % result, what + ": the result")
            cases.eq(proc.wait(60), 0, what + ": kiv-run.exe ends with 0")
        finally:
            for p in (proc, server):
                if p is not None:
                    kivtest.stop_process(p)
        got = [line for line in winetest.read_log(log) if line.startswith("nvda ") and line != "nvda testIfRunning"]
        cases.eq(got, want, what + ": what NVDA was given")
    log = s.errors_log() or ""
    cases.check("ERR: " not in log, "no script error", log)

sys.exit(cases.finish())
