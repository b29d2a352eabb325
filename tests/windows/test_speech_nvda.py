#!/usr/bin/env python3
"""NVDA on Windows, under Wine: the reader speaks NVDA's controller interface
over local RPC itself, with no client library of NVDA's beside it; speaks,
interrupts and shows braille through it; and passes the text on down the walk
when no NVDA answers or NVDA reports an error. NVDA is a stand-in RPC server
(nvda_standin.c) built from the same interface definition, which notes each
call; the engine's own voice at the walk's end is the probe's noting voice.

argv[1], the Windows build folder, is not needed: the programs are built here.
"""

import os
import shutil
import sys

import winetest
from winrun import Cases, WineSession, kivtest

cases = Cases()
winetest.require_tools()

built = winetest.build(["speech_probe.exe", "nvda_standin.exe"])


def speech_lines(log):
    """What reached a voice: the stand-in's calls but its running tests."""
    return [line for line in log if line != "nvda testIfRunning"]


EMOJI_UTF8 = "caf\\xc3\\xa9 \\xc3\\xbc \\xe2\\x80\\x94 \\xf0\\x9f\\x98\\x80"
EMOJI = "caf\u00e9 \u00fc \u2014 \U0001F600"

# (what, the stand-in's mode (None: no NVDA), its endpoint's desktop (None:
#  the thread's own), probe steps, probe lines expected, lines expected in the log)
CASES = [
    ("NVDA running speaks the text, and only NVDA", "running", None,
     ["new", "test", "nvda", "any", "hello"],
     ["test nvda: true", "any hello: true"], ["nvda speakText hello"]),
    ("an interrupt cancels NVDA's speech, then speaks", "running", None,
     ["new", "cut", "stop that"],
     ["cut stop that: true"], ["nvda cancelSpeech", "nvda speakText stop that"]),
    ("speaking directly through NVDA", "running", None,
     ["new", "say", "nvda", "one", "hush", "nvda", "two"],
     ["say nvda one: true", "hush nvda two: true"],
     ["nvda speakText one", "nvda cancelSpeech", "nvda speakText two"]),
    ("bytes that are not UTF-8 reach NVDA as U+0080 to U+00FF", "running", None,
     ["new", "any", "caf\\xe9 \\xff\\x80"],
     [], ["nvda speakText caf\u00e9 \u00ff\u0080"]),
    ("UTF-8 reaches NVDA decoded: e acute, u umlaut, an em dash, an emoji", "running", None,
     ["new", "any", EMOJI_UTF8], [], ["nvda speakText " + EMOJI]),
    ("braille reaches NVDA's display as UTF-16", "running", None,
     ["braille", "nvda", EMOJI_UTF8, "braille", "nvda", "caf\\xe9"],
     ["braille nvda %s: true" % EMOJI],
     ["nvda brailleMessage " + EMOJI, "nvda brailleMessage caf\u00e9"]),
    ("braille NVDA refuses is not taken", "braille-fails", None,
     ["braille", "nvda", "x"], ["braille nvda x: false"], ["nvda brailleMessage x"]),
    ("NVDA not running: the walk passes the text on", "stopped", None,
     ["new", "test", "nvda", "any", "hello", "cut", "bye"],
     ["test nvda: false", "any hello: true", "cut bye: true"],
     ["builtin speak hello", "builtin interrupt bye"]),
    ("a failing cancel speaks nothing there, and the walk goes on", "cancel-fails", None,
     ["new", "hush", "nvda", "x", "cut", "y"],
     ["hush nvda x: false", "cut y: true"],
     ["nvda cancelSpeech", "nvda cancelSpeech", "builtin interrupt y"]),
    ("no NVDA: not running, every call fails without an exception, the walk goes on", None, None,
     ["new", "test", "nvda", "say", "nvda", "x", "hush", "nvda", "y", "braille", "nvda", "z",
      "test", "sapi", "any", "hello", "cut", "bye"],
     ["test nvda: false", "say nvda x: false", "hush nvda y: false", "braille nvda z: false",
      "test sapi: true", "any hello: true", "cut bye: true"],
     ["builtin speak hello", "builtin interrupt bye"]),
    ("an NVDA serving another desktop is not this one's", "running", "Winlogon",
     ["new", "test", "nvda", "any", "hello"],
     ["test nvda: false", "any hello: true"], ["builtin speak hello"]),
    ("a torn-down reader binds again", "running", None,
     ["new", "any", "a", "drop", "new", "any", "b"],
     ["any a: true", "any b: true"], ["nvda speakText a", "nvda speakText b"]),
]

with WineSession(audio=False, speech=False) as s:
    for number, (what, mode, desktop, steps, want_out, want_log) in enumerate(CASES):
        folder = os.path.join(s.dir, "case%d" % number)
        os.makedirs(folder)
        shutil.copy(built["speech_probe.exe"], folder)
        log = os.path.join(folder, "calls.txt")
        env = {"STANDIN_LOG": log}
        server = None
        try:
            if mode is not None:
                server_env = dict(env, STANDIN_NVDA=mode)
                if desktop is not None:
                    server_env["STANDIN_NVDA_DESKTOP"] = desktop
                server = s.popen_ready(built["nvda_standin.exe"], extra_env=server_env)
            rc, out, err = s.wine(os.path.join(folder, "speech_probe.exe"), steps, extra_env=env)
        finally:
            if server is not None:
                kivtest.stop_process(server)
        out = out.splitlines()
        got_log = speech_lines(winetest.read_log(log))
        cases.eq(rc, 0, what + ": exit status")
        missing_out = [line for line in want_out if line not in out]
        cases.check(not missing_out, what + ": results", "missing %r in %r" % (missing_out, out))
        cases.eq(winetest.as_wanted(got_log, want_log), want_log, what + ": what the voices were given")

sys.exit(cases.finish())
