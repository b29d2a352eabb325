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
    cases.eq("the data set was built", rc, 0)
    rc, out, err = s.run([kiv_run, script], extra_env={"ALSOFT_LOCAL_PATH": sets})
    got = steps(out)
    names = "IRC_%s%ndefault-44100default-48000Built-In 44100hzBuilt-In 48000hz"
    cases.eq("with a device: construction is silent", got.get("new"), ("", "true"))
    cases.eq("set_coords before load", got.get("coords before load"), ("not active for coords!", "false"))
    cases.eq("play before load", got.get("play before load"), ("not active!", "false"))
    cases.eq("a missing file", got.get("load missing"), ("Error!", "false"))
    cases.eq("an unknown data set: every name as plain text, then the message",
             got.get("hrtf unknown name"), (names + "Couldn't find table!\n", "false"))
    cases.eq("HRTF on with OpenAL Soft's choice", got.get("hrtf empty name"), ("", "true"))
    cases.eq("a good load is silent", got.get("load"), ("", "true"))
    cases.eq("a pool's play is silent", got.get("pool"), ("", "0"))
    cases.eq("exit status", rc, 0)

with kivtest.Session(display=False, audio=False, speech=False) as s:
    script = write_script(s, "steps.lua", STEPS)
    rc, out, err = s.run([kiv_run, script])
    got = steps(out)
    cases.eq("no device: construction says so", got.get("new"), ("error making device!", "true"))
    cases.eq("no device: set_coords", got.get("coords before load"), ("not active for coords!", "false"))
    cases.eq("no device: no data sets", got.get("hrtf unknown name"), ("0 hrtf tables!\n", "false"))
    cases.eq("no device: no HRTF", got.get("hrtf empty name"), ("Error, hrtf not present!\n", "false"))
    cases.eq("no device: a load decodes, then finds no buffer", got.get("load"),
             ("Error generating buffers!", "false"))
    cases.eq("no device: the pool", got.get("pool"),
             ("error making device!error making device!Error generating buffers!", "-1"))
    cases.eq("no device: exit status", rc, 0)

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
    cases.check("a demo file that does not load: empty result", "@missing=\n" in out, out)
    cases.check("no IRC sets: the names, then the message, then an empty result",
                out.endswith("Built-In 48000hzCouldn't find table!\n@no sets=\n"), out)
    cases.eq("the chooser's log", s.errors_log(), "error3!")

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
        cases.eq("sounds alive at the script's " + ending + ": exit status", rc, 0)
        cases.check("sounds alive at the script's " + ending + ": the device was closed",
                    "not closed" not in err and "Sanitizer" not in err, err)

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
    cases.check("no decoder: each 3D load fails, saying so each time",
                "@first=false" in out and "@again=false" in out
                and err.count("Could not load the audio decoder for file 'tone.wav'") == 2, out + err)
    cases.check("no decoder: the missing library is named once", err.count("Could not load the audio decoder library") == 1,
                err)
    cases.check("no decoder: 2D sounds do not need it", "@2d sound=true" in out, out)
    cases.eq("no decoder: exit status", rc, 0)

sys.exit(cases.finish())
