#!/usr/bin/env python3
"""The COM back-ends on Windows, under Wine.

JAWS and Window-Eyes are looked for by their windows (made here by
window_standin.exe) and their automation objects are those of a stand-in COM
server (com_standin.c) registered in the prefix for the case. Found without
their objects, they pass the text on down the walk without a crash. JAWS
also shows what it speaks on its display, through its script function
BrailleString run by name (IDispatch's RunFunction), the text made safe
inside the script's string; Window-Eyes speaks only. SAPI's
voice is Wine's own, which is made but cannot speak, so the walk goes on.
COM is initialised on the main thread by the first test and uninitialised by
the last reader, after every object is released; a thread already in another
apartment is left as found.

argv[1], the Windows build folder, is not needed: the probe is built here.
"""

import os
import re
import shutil
import sys

import winetest
from winrun import Cases, WineSession, kivtest

cases = Cases()
winetest.require_tools()

built = winetest.build(["speech_probe.exe", "nvda_standin.exe", "window_standin.exe",
                        "com_standin.dll"])
JAWS = ["JFWUI2"]
WINEYES = ["GWMExternalControl", "External Control"]


def case(what, steps, out, log, windows=(), nvda=False, classes=(), modes=None, threading="Apartment"):
    """steps: the probe's; out: its lines expected, in this order; log: the
    stand-ins' lines expected (NVDA's running tests left out). The probe ends
    with its readers alive, so their teardown is the log's end."""
    return dict(what=what, steps=steps.split(" "), out=out, log=log, windows=windows, nvda=nvda,
                classes=classes, modes=modes or {}, threading=threading)


CASES = [
    # JAWS
    case("JAWS running speaks the text, and only JAWS",
         "new test jaws any hello cut stop",
         ["test jaws: true", "any hello: true", "cut stop: true"],
         ["jaws created", "jaws SayString hello", "jaws SayString flush stop", "jaws released"],
         windows=[JAWS], nvda=True, classes=["jaws"]),
    case("without JAWS's window its object is never made",
         "new test jaws any hi",
         ["test jaws: false", "any hi: true"], ["nvda speakText hi"],
         nvda=True, classes=["jaws"]),
    case("JAWS's window without its automation object: the walk goes on to NVDA",
         "new test jaws any hello test jaws say jaws x cut y",
         ["test jaws: false", "any hello: true", "test jaws: false", "say jaws x: false", "cut y: true"],
         ["nvda speakText hello", "nvda cancelSpeech", "nvda speakText y"],
         windows=[JAWS], nvda=True),
    case("a JAWS window of any title is JAWS's",
         "new test jaws", ["test jaws: true"], ["jaws created", "jaws released"],
         windows=[["JFWUI2", "JAWS"]], classes=["jaws"]),
    case("JAWS declining the text passes it on",
         "new any hi", ["any hi: true"], ["jaws created", "jaws SayString hi", "builtin speak hi", "jaws released"],
         windows=[JAWS], classes=["jaws"], modes={"STANDIN_JAWS": "refuses"}),
    case("bytes that are not UTF-8 reach JAWS as U+0080 to U+00FF",
         "new any \\xe9t\\xe9", [], ["jaws created", "jaws SayString \u00e9t\u00e9", "jaws released"],
         windows=[JAWS], classes=["jaws"]),
    case("UTF-8 reaches JAWS decoded: e acute, u umlaut, an em dash, an emoji",
         "new any caf\\xc3\\xa9\\xc3\\xbc\\xe2\\x80\\x94\\xf0\\x9f\\x98\\x80", [],
         ["jaws created", "jaws SayString caf\u00e9\u00fc\u2014\U0001F600", "jaws released"],
         windows=[JAWS], classes=["jaws"]),
    # JAWS's braille
    case("a menu item JAWS speaks is brailled there too, the same text, and not on NVDA's display",
         "new any Single\\x20game\\x20play has_braille cut Credits",
         ["any Single game play: true", "has_braille: true", "cut Credits: true"],
         ["jaws created", "jaws names RunFunction", 'jaws run BrailleString("Single game play")',
          "jaws SayString Single game play", 'jaws run BrailleString("Credits")', "jaws SayString flush Credits",
          "jaws released"],
         windows=[JAWS], nvda=True, classes=["jaws"]),
    case("quotes, backslashes and control characters cannot change JAWS's script call; speech gets them all",
         "new any x\\x22);Say(\\x22y\\x5c\\x0az\\x09w\\x01v", [],
         ["jaws created", "jaws names RunFunction", "jaws run BrailleString(\"x');Say('y/ z wv\")",
          'jaws SayString x");Say("y\\\\x0az\\x09w\\x01v', "jaws released"],
         windows=[JAWS], classes=["jaws"]),
    case("a long text reaches JAWS's display cut to 2000 UTF-16 units, never inside a surrogate pair",
         "braille jaws " + "a" * 2500 + " braille jaws " + "a" * 1999 + "\\xf0\\x9f\\x98\\x80b"
         + " braille jaws " + "a" * 1998 + "\\xf0\\x9f\\x98\\x80b",
         [],
         ["jaws created", "jaws names RunFunction", 'jaws run BrailleString("%s")' % ("a" * 2000), "jaws released",
          "jaws created", "jaws names RunFunction", 'jaws run BrailleString("%s")' % ("a" * 1999), "jaws released",
          "jaws created", "jaws names RunFunction", 'jaws run BrailleString("%s\U0001F600")' % ("a" * 1998),
          "jaws released"],
         windows=[JAWS], classes=["jaws"]),
    case("a JAWS without IDispatch names speaks; no braille, the name is not asked again",
         "new any a has_braille any b braille jaws c",
         ["any a: true", "has_braille: false", "any b: true", "braille jaws c: false"],
         ["jaws created", "jaws names RunFunction", "jaws SayString a", "jaws SayString b",
          "jaws created", "jaws names RunFunction", "jaws released", "jaws released"],
         windows=[JAWS], classes=["jaws"], modes={"STANDIN_JAWS": "no-names"}),
    case("a failing RunFunction is no braille; JAWS still speaks",
         "new any a has_braille any b",
         ["any a: true", "has_braille: false", "any b: true"],
         ["jaws created", "jaws names RunFunction", 'jaws run BrailleString("a")', "jaws SayString a",
          'jaws run BrailleString("b")', "jaws SayString b", "jaws released"],
         windows=[JAWS], classes=["jaws"], modes={"STANDIN_JAWS": "run-fails"}),
    case("RunFunction answering false is no braille",
         "new any a has_braille braille jaws b",
         ["any a: true", "has_braille: false", "braille jaws b: false"],
         ["jaws created", "jaws names RunFunction", 'jaws run BrailleString("a")', "jaws SayString a",
          "jaws created", "jaws names RunFunction", 'jaws run BrailleString("b")', "jaws released",
          "jaws released"],
         windows=[JAWS], classes=["jaws"], modes={"STANDIN_JAWS": "run-false"}),
    # Window-Eyes
    case("Window-Eyes running: made once, speaks, silences first to interrupt",
         "new test wineyes any hi test wineyes cut x",
         ["test wineyes: true", "any hi: true", "test wineyes: true", "cut x: true"],
         ["wineyes application created", "wineyes speech asked for", "wineyes speak hi",
          "wineyes silence", "wineyes speak x", "wineyes speech released", "wineyes application released"],
         windows=[WINEYES], classes=["wineyes"]),
    case("a failed Window-Eyes speak drops its objects; the next test makes them again",
         "new any a test wineyes",
         ["any a: true", "test wineyes: true"],
         ["wineyes application created", "wineyes speech asked for", "wineyes speak a",
          "wineyes speech released", "wineyes application released", "builtin speak a",
          "wineyes application created", "wineyes speech asked for", "wineyes speech released",
          "wineyes application released"],
         windows=[WINEYES], classes=["wineyes"], modes={"STANDIN_WINEYES": "speak-fails"}),
    case("Window-Eyes without a speech object stays unavailable until teardown",
         "new test wineyes test wineyes any a drop",
         ["test wineyes: false", "test wineyes: false", "any a: true"],
         ["wineyes application created", "wineyes speech asked for", "builtin speak a",
          "wineyes application released"],
         windows=[WINEYES], classes=["wineyes"], modes={"STANDIN_WINEYES": "no-speech"}),
    case("a failing Window-Eyes silence speaks nothing there",
         "new hush wineyes x cut y",
         ["hush wineyes x: false", "cut y: true"],
         ["wineyes application created", "wineyes speech asked for", "wineyes silence",
          "wineyes silence", "builtin interrupt y", "wineyes speech released", "wineyes application released"],
         windows=[WINEYES], classes=["wineyes"], modes={"STANDIN_WINEYES": "silence-fails"}),
    case("Window-Eyes's window without its objects: unavailable, the walk goes on",
         "new test wineyes hush wineyes x any hi",
         ["test wineyes: false", "hush wineyes x: false", "any hi: true"], ["builtin speak hi"],
         windows=[WINEYES]),
    case("with JAWS and Window-Eyes both running only JAWS speaks",
         "new any hi", ["any hi: true"],
         ["jaws created", "jaws SayString hi", "wineyes application created", "wineyes speech asked for",
          "wineyes speech released", "wineyes application released", "jaws released"],
         windows=[JAWS, WINEYES], nvda=True, classes=["jaws", "wineyes"]),
    case("the last reader releases Window-Eyes's objects, then JAWS's",
         "new any a new drop drop",
         ["new: 2", "drop: 1", "drop: 0"],
         ["jaws created", "jaws SayString a", "wineyes application created", "wineyes speech asked for",
          "wineyes speech released", "wineyes application released", "jaws released"],
         windows=[JAWS, WINEYES], classes=["jaws", "wineyes"]),
    # SAPI and the apartment
    case("Wine's SAPI voice is made but cannot speak: the engine's own voice speaks",
         "new test sapi say sapi x hush sapi y any a cut b",
         ["test sapi: true", "say sapi x: false", "hush sapi y: false", "any a: true", "cut b: true"],
         ["builtin speak a", "builtin interrupt b"]),
    case("no screen reader at all: every one reports not running",
         "new test jaws test nvda test sa test dolphin test wineyes test sd test vo say sd x say vo y",
         ["test jaws: false", "test nvda: false", "test sa: false", "test dolphin: false",
          "test wineyes: false", "test sd: false", "test vo: false", "say sd x: false", "say vo y: false"],
         []),
    case("COM comes with the first test, not the reader, and goes with the last reader",
         "com new com any a com new drop com drop com",
         ["com: none", "new: 1", "com: none", "any a: true", "com: sta", "drop: 1", "com: sta",
          "drop: 0", "com: none"],
         ["builtin speak a"]),
    case("after a teardown the next reader starts COM and the objects afresh",
         "new any a drop com new test sapi test jaws com drop com",
         ["com: none", "test sapi: true", "test jaws: true", "com: sta", "drop: 0", "com: none"],
         ["jaws created", "jaws SayString a", "jaws released", "jaws created", "jaws released"],
         windows=[JAWS], classes=["jaws"]),
    case("a thread already in the multithreaded apartment is used as found",
         "mta new test sapi any a any b drop com",
         ["mta: true", "test sapi: true", "any a: true", "any b: true", "drop: 0", "com: other"],
         ["jaws created", "jaws SayString a", "jaws SayString b", "jaws released"],
         windows=[JAWS], classes=["jaws"], threading="Both"),
]


# What the stand-ins note of a display, JAWS's script calls and its name
# look-ups among them: only the cases that want some see them.
BRAILLE = winetest.BRAILLE_CALLS + ("jaws run", "jaws names")
# The one safe form of JAWS's script call: one string, closed once, holding
# no backslash (so no escape) and no control character (noted as \xHH).
SAFE_RUN = re.compile(r'jaws run BrailleString\("[^"\\]*"\)\Z')


def as_wanted(got, wanted):
    if any(line.startswith(BRAILLE) for line in wanted):
        return got
    return [line for line in got if not line.startswith(BRAILLE)]


def in_order(want, got):
    position = 0
    for line in got:
        if position < len(want) and line == want[position]:
            position += 1
    return position == len(want)


with WineSession(audio=False, speech=False) as s:
    tools = os.path.join(s.dir, "tools")
    os.makedirs(tools)
    shutil.copy(built["window_standin.exe"], tools)
    for number, c in enumerate(CASES):
        what = c["what"]
        folder = os.path.join(s.dir, "case%d" % number)
        os.makedirs(folder)
        shutil.copy(built["speech_probe.exe"], folder)
        s.register_classes(built["com_standin.dll"], "jaws" in c["classes"], "wineyes" in c["classes"],
                           c["threading"])
        log = os.path.join(folder, "calls.txt")
        env = dict(c["modes"], STANDIN_LOG=log)
        shown = []
        try:
            if c["nvda"]:
                shown.append(s.popen_ready(built["nvda_standin.exe"], extra_env={"STANDIN_LOG": log}))
            for window in c["windows"]:
                shown.append(s.popen_ready(os.path.join(tools, "window_standin.exe"), window, tools))
            rc, out, err = s.wine(os.path.join(folder, "speech_probe.exe"), c["steps"], extra_env=env)
            out = out.splitlines()
        finally:
            for proc in shown:
                kivtest.stop_process(proc)
        got_log = [line for line in winetest.read_log(log) if line != "nvda testIfRunning"]
        cases.eq(rc, 0, what + ": exit status")
        cases.check(in_order(c["out"], out), what + ": results", "wanted %r in order in %r" % (c["out"], out))
        cases.eq(as_wanted(got_log, c["log"]), c["log"], what + ": what the voices were given")
        runs = [line for line in got_log if line.startswith("jaws run")]
        if runs:
            unsafe = [line for line in runs if not SAFE_RUN.match(line)]
            cases.check(not unsafe, what + ": JAWS's script calls are safe", "unsafe: %r" % unsafe)
        # A window left by a case would be found by the next one.
        s.stop_server()

sys.exit(cases.finish())
