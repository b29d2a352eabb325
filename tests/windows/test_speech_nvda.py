#!/usr/bin/env python3
"""NVDA on Windows, under Wine: the reader loads NVDA's controller client from
the executable's folder, speaks and interrupts through it, and passes the text
on down the walk when the library is absent, damaged or says NVDA is not
running. The library is a stand-in (nvda_standin.c) that notes each call; the
engine's own voice at the walk's end is the probe's noting voice.

argv[1], the Windows build folder, is not needed: the probe is built here.
"""

import os
import shutil
import sys

import winetest
from winrun import Cases, WineSession

cases = Cases()
winetest.require_tools()

built = winetest.build(["speech_probe.exe", "nvdaControllerClient32.dll"])
DLL = "nvdaControllerClient32.dll"


def speech_lines(log):
    """What reached a voice: the stand-in's calls but its running tests."""
    return [line for line in log if line != "nvda testIfRunning"]


# (what, the client library beside the probe, its mode, probe steps,
#  probe lines expected, lines expected in the stand-ins' log)
CASES = [
    ("NVDA running speaks the text, and only NVDA", "standin", "running",
     ["new", "test", "nvda", "any", "hello"],
     ["test nvda: true", "any hello: true"], ["nvda speakText hello"]),
    ("an interrupt cancels NVDA's speech, then speaks", "standin", "running",
     ["new", "cut", "stop that"],
     ["cut stop that: true"], ["nvda cancelSpeech", "nvda speakText stop that"]),
    ("speaking directly through NVDA", "standin", "running",
     ["new", "say", "nvda", "one", "hush", "nvda", "two"],
     ["say nvda one: true", "hush nvda two: true"],
     ["nvda speakText one", "nvda cancelSpeech", "nvda speakText two"]),
    ("bytes that are not UTF-8 reach NVDA as U+0080 to U+00FF", "standin", "running",
     ["new", "any", "caf\\xe9 \\xff\\x80"],
     [], ["nvda speakText caf\u00e9 \u00ff\u0080"]),
    ("UTF-8 reaches NVDA decoded: e acute, u umlaut, an em dash, an emoji", "standin", "running",
     ["new", "any", "caf\\xc3\\xa9 \\xc3\\xbc \\xe2\\x80\\x94 \\xf0\\x9f\\x98\\x80"],
     [], ["nvda speakText caf\u00e9 \u00fc \u2014 \U0001F600"]),
    ("NVDA not running: the walk passes the text on", "standin", "stopped",
     ["new", "test", "nvda", "any", "hello", "cut", "bye"],
     ["test nvda: false", "any hello: true", "cut bye: true"],
     ["builtin speak hello", "builtin interrupt bye"]),
    ("a failing cancel speaks nothing there, and the walk goes on", "standin", "cancel-fails",
     ["new", "hush", "nvda", "x", "cut", "y"],
     ["hush nvda x: false", "cut y: true"],
     ["nvda cancelSpeech", "nvda cancelSpeech", "builtin interrupt y"]),
    ("no client library: NVDA is not running, nothing fails", None, "running",
     ["new", "test", "nvda", "say", "nvda", "x", "any", "hello"],
     ["test nvda: false", "say nvda x: false", "any hello: true"], ["builtin speak hello"]),
    ("a damaged client library is not running either", "damaged", "running",
     ["new", "test", "nvda", "any", "hello"],
     ["test nvda: false", "any hello: true"], ["builtin speak hello"]),
    ("a torn-down reader loads the library again", "standin", "running",
     ["new", "any", "a", "drop", "new", "any", "b"],
     ["any a: true", "any b: true"], ["nvda speakText a", "nvda speakText b"]),
]

with WineSession(audio=False, speech=False) as s:
    for number, (what, library, mode, steps, want_out, want_log) in enumerate(CASES):
        folder = os.path.join(s.dir, "case%d" % number)
        os.makedirs(folder)
        shutil.copy(built["speech_probe.exe"], folder)
        if library == "standin":
            shutil.copy(built[DLL], folder)
        elif library == "damaged":
            with open(os.path.join(folder, DLL), "wb") as f:
                f.write(b"MZ" + b"\x00" * 62 + b"not a library" * 40)
        log = os.path.join(folder, "calls.txt")
        # The probe runs from another folder: the library comes from its own.
        rc, out, err = s.wine(os.path.join(folder, "speech_probe.exe"), steps,
                              extra_env={"STANDIN_LOG": log, "STANDIN_NVDA": mode})
        out = out.splitlines()
        got_log = speech_lines(winetest.read_log(log))
        cases.eq(rc, 0, what + ": exit status")
        missing_out = [line for line in want_out if line not in out]
        cases.check(not missing_out, what + ": results", "missing %r in %r" % (missing_out, out))
        cases.eq(got_log, want_log, what + ": what the voices were given")

    # Run from the probe's own folder too, with no library there: the current
    # folder is never searched for one it lacks elsewhere.
    planted = os.path.join(s.dir, "planted")
    os.makedirs(os.path.join(planted, "bin"))
    shutil.copy(built["speech_probe.exe"], os.path.join(planted, "bin"))
    shutil.copy(built[DLL], planted)
    log = os.path.join(planted, "calls.txt")
    rc, out, err = s.wine(os.path.join(planted, "bin", "speech_probe.exe"), ["new", "any", "hi"],
                          cwd=planted, extra_env={"STANDIN_LOG": log})
    cases.eq(speech_lines(winetest.read_log(log)), ["builtin speak hi"],
             "a library in the current folder is not loaded")

sys.exit(cases.finish())
