#!/usr/bin/env python3
"""What the 3D sounds and the HRTF chooser write to standard output (and the
chooser to errors.log), with an audio server and without one (no device)."""

import os
import re
import subprocess
import sys

from enginerun import Cases, build_dir, kivtest, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

# Each step prints "@name" before it, so the output splits into steps.
STEPS = r"""
local t = require("testlib")
local audio = require("audiolib")
audio.tone("tone.wav", {seconds = 0.2})
local function step(name, fn) io.write("\n@" .. name .. "\n") io.write("=" .. tostring(fn()) .. "\n") end
local s
step("new", function() s = kiv.sound3d() return true end)
step("coords before load", function() return s:set_coords(1, 0, 0) end)
step("play before load", function() return s:play() end)
step("load missing", function() return s:load("missing.wav") end)
step("hrtf unknown name", function() return s:set_hrtf(true, "no such set") end)
step("hrtf empty name", function() return s:set_hrtf(true, "") end)
step("load", function() return s:load("tone.wav") end)
step("pool", function() return kiv.sound_pool3d(2):play_sound("tone.wav", 0, 0, 0) end)
"""


def steps(out):
    """{name: (text written, result)} from the output of STEPS."""
    found = {}
    for m in re.finditer(r"\n@([^\n]*)\n(.*?)=([^\n]*)\n", out, re.S):
        found[m.group(1)] = (m.group(2), m.group(3))
    return found


with kivtest.Session(display=False, speech=False) as s:
    script = write_script(s, "steps.lua", STEPS)
    # A set whose name holds format directives is listed as it stands.
    sets = os.path.join(s.work, "sets")
    rc, out, err = s.run(["python3", os.path.join(kivtest.TESTS, "harness", "hrtf_sets.py"), sets,
                          "IRC_%s%n=1,1"])
    cases.eq(rc, 0, "the data set was built")
    rc, out, err = s.run([kiv_run, script], extra_env={"ALSOFT_LOCAL_PATH": sets})
    got = steps(out)
    names = "IRC_%s%n\ndefault-44100\ndefault-48000\nBuilt-In 44100hz\nBuilt-In 48000hz\n"
    cases.eq(got.get("new"), ("", "true"), "with a device: construction is silent")
    cases.eq(got.get("coords before load"), ("not active for coords!\n", "false"), "set_coords before load")
    cases.eq(got.get("play before load"), ("not active!\n", "false"), "play before load")
    cases.eq(got.get("load missing"), ("Error!\n", "false"), "a missing file")
    cases.eq(got.get("hrtf unknown name"),
             (names + "Couldn't find table!\n", "false"), "an unknown data set: each name on a line, then the message")
    cases.eq(got.get("hrtf empty name"), ("", "true"), "HRTF on with OpenAL Soft's choice")
    cases.eq(got.get("load"), ("", "true"), "a good load is silent")
    cases.eq(got.get("pool"), ("", "0"), "a pool's play is silent")
    cases.eq(rc, 0, "exit status")

with kivtest.Session(display=False, audio=False, speech=False) as s:
    script = write_script(s, "steps.lua", STEPS)
    rc, out, err = s.run([kiv_run, script])
    got = steps(out)
    cases.eq(got.get("new"), ("error making device!\n", "true"), "no device: construction says so")
    cases.eq(got.get("coords before load"), ("not active for coords!\n", "false"), "no device: set_coords")
    cases.eq(got.get("hrtf unknown name"), ("0 hrtf tables!\n", "false"), "no device: no data sets")
    cases.eq(got.get("hrtf empty name"), ("Error, hrtf not present!\n", "false"), "no device: no HRTF")
    cases.eq(got.get("load"), ("Error generating buffers!\n", "false"),
             "no device: a load decodes, then finds no buffer")
    cases.eq(got.get("pool"), ("error making device!\nerror making device!\nError generating buffers!\n", "-1"),
             "no device: the pool")
    cases.eq(rc, 0, "no device: exit status")

CHOOSER = r"""
local t = require("testlib")
local audio = require("audiolib")
kiv.game_window("kiv chooser messages", true)
t.window("kiv chooser messages")
audio.tone("tone.wav", {seconds = 0.2})
t.keys_later(0.8, "Escape")
io.write("@missing=" .. kiv.hrir_test("missing.wav") .. "\n")
t.keys_later(0.8, "Return")
io.write("@no sets=" .. kiv.hrir_test("tone.wav") .. "\n")
"""

with kivtest.Session() as s:
    script = write_script(s, "chooser.lua", CHOOSER)
    rc, out, err = s.run([kiv_run, script])
    cases.check("@missing=\n" in out, "a demo file that does not load: empty result", out)
    cases.check(out.endswith("Built-In 48000hz\nCouldn't find table!\n@no sets=\n"),
                "no IRC sets: the names, then the message, then an empty result", out)
    cases.eq(s.errors_log(), "Could not load sound file missing.wav: missing.\nerror3!\n", "the chooser's log")

# Sounds still alive when the script ends, fails or calls os.exit: the device
# is closed on the way out (OpenAL Soft complains at exit of one left open).
LEFT_ALIVE = r"""
local audio = require("audiolib")
audio.tone("tone.wav", {seconds = 1})
sound = kiv.sound3d()
sound:load("tone.wav")
sound:play()
pool = kiv.sound_pool3d(2)
pool:play_sound("tone.wav", 1, 0, 0)
if kiv.arg[2] == "exit" then os.exit(0) end
if kiv.arg[2] == "error" then error("stopped here") end
"""

with kivtest.Session(display=False, speech=False) as s:
    script = write_script(s, "alive.lua", LEFT_ALIVE)
    for ending in ("end", "error", "exit"):
        rc, out, err = s.run([kiv_run, script, ending])
        cases.eq(rc, 0, "sounds alive at the script's " + ending + ": exit status")
        cases.check("not closed" not in err and "Sanitizer" not in err,
                    "sounds alive at the script's " + ending + ": the device was closed", err)

# Without a usable audio decoder library (FFmpeg is opened at the first
# decode): every load fails with a message, and nothing else breaks.
NO_DECODER = r"""
local audio = require("audiolib")
audio.tone("tone.wav", {seconds = 0.2})
local s = kiv.sound3d()
io.write("@first=" .. tostring(s:load("tone.wav")) .. "\n")
io.write("@again=" .. tostring(s:load("tone.wav")) .. "\n")
local plain = kiv.sound()
io.write("@2d sound=" .. tostring(plain:load("tone.wav")) .. "\n")
"""

with kivtest.Session(display=False, speech=False) as s:
    script = write_script(s, "no_decoder.lua", NO_DECODER)
    broken = os.path.join(s.work, "broken")
    os.makedirs(broken)
    sonames = re.findall(r"^\s*(libavutil\.so\.\d+) ", subprocess.run(["ldconfig", "-p"], capture_output=True,
                                                                   text=True).stdout, re.M)
    with open(os.path.join(broken, sonames[0] if sonames else "libavutil.so.57"), "wb") as f:
        f.write(b"not a library")
    rc, out, err = s.run([kiv_run, script], extra_env={"LD_LIBRARY_PATH": broken})
    cases.check("@first=false" in out and "@again=false" in out
                and err.count("Could not load the audio decoder for file 'tone.wav'") == 2,
                "no decoder: each 3D load fails, saying so each time", out + err)
    cases.check(err.count("Could not load the audio decoder library") == 1, "no decoder: the missing library is named once",
                err)
    cases.check("@2d sound=true" in out, "no decoder: 2D sounds do not need it", out)
    cases.eq(rc, 0, "no decoder: exit status")

sys.exit(cases.finish())
