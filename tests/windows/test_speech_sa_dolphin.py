#!/usr/bin/env python3
"""System Access and Dolphin on Windows, under Wine: their client libraries
are loaded from the executable's folder and spoken to as the engine expects
(System Access gets the bytes unchanged, Dolphin wide text with its length
in bytes), and each passes the text on down the walk when it is not running
or a call fails. The libraries are stand-ins (sa_standin.c,
dolphin_standin.c) that note each call, as is NVDA (nvda_standin.c, an RPC
server, "nvda" among a case's libraries); the engine's own voice at the
walk's end is the probe's noting voice. Of the two, only System Access has
a braille call.

argv[1], the Windows build folder, is not needed: the probe is built here.
"""

import os
import shutil
import sys

import winetest
from winrun import Cases, WineSession, kivtest

cases = Cases()
winetest.require_tools()

LIBRARIES = ["nvda", "SAAPI32.dll", "dolapi.dll"]
built = winetest.build(["speech_probe.exe", "nvda_standin.exe"] + LIBRARIES[1:])
# The availability tests, asked of every library on every walk.
TESTS = {"sa IsRunning", "dolphin GetSystem", "nvda testIfRunning"}


def case(what, steps, out, log, libraries, modes=None):
    """steps: the probe's; out: its lines expected; log: the stand-ins'
    lines expected, their availability tests left out."""
    return dict(what=what, steps=steps.split(" "), out=out, log=log, libraries=libraries,
                modes=modes or {})


SA = ["SAAPI32.dll"]
DOLPHIN = ["dolapi.dll"]
CASES = [
    case("System Access running speaks the text, and stops first to interrupt",
         "new test sa any hi cut x", ["test sa: true", "any hi: true", "cut x: true"],
         ["sa SayA hi", "sa StopAudio", "sa SayA x"], SA + DOLPHIN),
    case("System Access gets the bytes unchanged",
         "new any caf\\xe9", [], ["sa SayA caf\\xe9"], SA),
    case("System Access not running: Dolphin speaks",
         "new test sa any hi", ["test sa: false", "any hi: true"],
         ["dolphin Command hi bytes=6 command=1"], SA + DOLPHIN, {"STANDIN_SA": "stopped"}),
    case("a failing System Access stop speaks nothing there",
         "new hush sa x cut y", ["hush sa x: false", "cut y: true"],
         ["sa StopAudio", "sa StopAudio", "builtin interrupt y"], SA, {"STANDIN_SA": "stop-fails"}),
    case("System Access refusing the text passes it on",
         "new any hi", ["any hi: true"], ["sa SayA hi", "builtin speak hi"], SA, {"STANDIN_SA": "say-fails"}),
    case("System Access shows braille, the bytes unchanged",
         "braille sa caf\\xe9", ["braille sa caf\ufffd: true"], ["sa BrlShowTextA caf\\xe9"], SA),
    case("braille System Access refuses is not taken",
         "braille sa x", ["braille sa x: false"], ["sa BrlShowTextA x"], SA, {"STANDIN_SA": "braille-fails"}),
    case("System Access not running shows no braille",
         "braille sa x", ["braille sa x: false"], [], SA, {"STANDIN_SA": "stopped"}),
    case("Dolphin's interface has no braille: none is shown, nothing is called",
         "braille dolphin x", ["braille dolphin x: false"], [], DOLPHIN),
    case("Dolphin speaks wide text with its length in bytes, the NUL counted",
         "new test dolphin any caf\\xe9 cut x", ["test dolphin: true", "cut x: true"],
         ["dolphin Command caf\u00e9 bytes=10 command=1", "dolphin Action 141",
          "dolphin Command x bytes=4 command=1"], DOLPHIN),
    case("UTF-8 reaches Dolphin decoded, its length that of the wide text",
         "new any \\xc3\\xbc\\xe2\\x80\\x94\\xf0\\x9f\\x98\\x80", [],
         ["dolphin Command \u00fc\u2014\U0001F600 bytes=10 command=1"], DOLPHIN),
    case("Dolphin's system 2 is not a running screen reader",
         "new test dolphin any hi", ["test dolphin: false", "any hi: true"], ["builtin speak hi"],
         DOLPHIN, {"STANDIN_DOLPHIN": "2"}),
    case("Dolphin's system 0 is none",
         "new test dolphin any hi", ["test dolphin: false", "any hi: true"], ["builtin speak hi"],
         DOLPHIN, {"STANDIN_DOLPHIN": "0"}),
    case("a failing Dolphin action speaks nothing there",
         "new cut y", ["cut y: true"], ["dolphin Action 141", "builtin interrupt y"],
         DOLPHIN, {"STANDIN_DOLPHIN": "1,action-fails"}),
    case("Dolphin refusing the text passes it on",
         "new any hi", ["any hi: true"], ["dolphin Command hi bytes=6 command=1", "builtin speak hi"],
         DOLPHIN, {"STANDIN_DOLPHIN": "1,command-fails"}),
    case("with NVDA, System Access and Dolphin running only NVDA speaks",
         "new any hi", ["any hi: true"], ["nvda speakText hi"], LIBRARIES),
    case("without their libraries neither is running",
         "new test sa test dolphin say sa x say dolphin y any hi",
         ["test sa: false", "test dolphin: false", "say sa x: false", "say dolphin y: false", "any hi: true"],
         ["builtin speak hi"], []),
]

with WineSession(audio=False, speech=False) as s:
    for number, c in enumerate(CASES):
        what = c["what"]
        folder = os.path.join(s.dir, "case%d" % number)
        os.makedirs(folder)
        shutil.copy(built["speech_probe.exe"], folder)
        for library in c["libraries"]:
            if library != "nvda":
                shutil.copy(built[library], folder)
        log = os.path.join(folder, "calls.txt")
        nvda = None
        try:
            if "nvda" in c["libraries"]:
                nvda = s.popen_ready(built["nvda_standin.exe"], extra_env={"STANDIN_LOG": log})
            rc, out, err = s.wine(os.path.join(folder, "speech_probe.exe"), c["steps"],
                                  extra_env=dict(c["modes"], STANDIN_LOG=log))
        finally:
            if nvda is not None:
                kivtest.stop_process(nvda)
        out = out.splitlines()
        got_log = [line for line in winetest.read_log(log) if line not in TESTS]
        cases.eq(rc, 0, what + ": exit status")
        absent = [line for line in c["out"] if line not in out]
        cases.check(not absent, what + ": results", "missing %r in %r" % (absent, out))
        cases.eq(winetest.as_wanted(got_log, c["log"]), c["log"], what + ": what the voices were given")

sys.exit(cases.finish())
