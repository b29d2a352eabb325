#!/usr/bin/env python3
"""The game's sounds as the build stages them, and the player's texts.

Every sound the front end names must be in the staged sounds/ folder, load
and play through kiv.sound, last as long as its use allows, and sit at its
level: EBU R128 loudness (ffmpeg's ebur128) for a sound of a second or more,
the sample peak for a shorter one. The menu music must loop without a click
(its seam steps no further than the music itself does from one sample to the
next) and without a gap (sound on both sides of the seam). credits.txt must
credit every recorded source the sound manifest uses."""

import array
import json
import math
import os
import re
import subprocess
import sys

from enginerun import Cases, build_dir, kivtest, write_script
from audio_measure import rms  # noqa: E402 (the harness's folder is on the path now)

RATE = 48000
# name, shortest and longest length in seconds, loudness target in LUFS
# (None: judged by its peak), loops
FRONT_END_SOUNDS = [
    ("vkt_logo.opus", 3.0, 8.0, -18, False),
    ("menu_music.opus", 10.0, 180.0, -23, True),
    ("menu_move.opus", 0.01, 0.08, None, False),
    ("menu_select.opus", 0.05, 0.4, None, False),
    ("walk_on_porch.opus", 2.0, 8.0, -18, False),
    ("walk_in_backyard.opus", 2.0, 8.0, -18, False),
    ("walk_into_celler.opus", 2.0, 8.0, -18, False),
]
TEXTS = ["README", "credits.txt", "manual.txt"]
SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MANIFEST = os.path.join(SOURCE_TREE, "tools", "sounds", "manifest.json")

cases = Cases()
staged = build_dir()
sounds = os.path.join(staged, "sounds")


def decode(path):
    """The file's samples as ffmpeg decodes it: (channels, list per channel)."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                            "stream=channels", "-of", "csv=p=0", path],
                           capture_output=True, text=True, check=True)
    channels = int(probe.stdout.strip())
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "f32le",
                          "-ar", str(RATE), "-"], capture_output=True, check=True).stdout
    data = array.array("f")
    data.frombytes(raw)
    if sys.byteorder != "little":
        data.byteswap()
    return [data[c::channels] for c in range(channels)]


def integrated_loudness(path):
    err = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", path, "-af",
                          "ebur128=framelog=verbose", "-f", "null", "-"],
                         capture_output=True, text=True).stderr
    found = re.findall(r"I:\s+(-?[\d.]+) LUFS", err)
    return float(found[-1]) if found else None


def dbfs(level):
    return 20 * math.log10(level) if level > 0 else -math.inf


def check_seam(name, chans):
    edge = int(0.05 * RATE)
    for c, x in enumerate(chans):
        largest = max(abs(x[i + 1] - x[i]) for i in range(len(x) - 1))
        seam = abs(x[0] - x[-1])
        cases.check(seam <= largest, "%s channel %d: no click at the loop seam" % (name, c),
                    "seam step %.4f, largest step inside %.4f" % (seam, largest))
        head, tail = dbfs(rms(x[:edge])), dbfs(rms(x[-edge:]))
        cases.check(min(head, tail) > -45, "%s channel %d: no gap at the loop seam" % (name, c),
                    "first 50 ms at %.1f dBFS, last 50 ms at %.1f dBFS" % (head, tail))


for name, shortest, longest, target, loops in FRONT_END_SOUNDS:
    path = os.path.join(sounds, name)
    if not os.path.isfile(path):
        cases.check(False, name + " is staged", path + " is missing")
        continue
    chans = decode(path)
    length = len(chans[0]) / RATE
    cases.check(shortest <= length <= longest, "%s lasts %g to %g s" % (name, shortest, longest),
                "%.3f s" % length)
    if length >= 1.0:
        measured = integrated_loudness(path)
        cases.check(measured is not None and abs(measured - target) <= 2.0,
                    "%s is within 2 LU of %d LUFS" % (name, target),
                    "measured %s LUFS" % measured)
    else:
        peak = dbfs(max(max(abs(v) for v in x) for x in chans))
        cases.check(-20 <= peak <= -1, "%s peaks between -20 and -1 dBFS" % name, "%.1f dBFS" % peak)
    if loops:
        check_seam(name, chans)

# Allegro's Opus loader through the script interface: each staged sound loads
# and starts playing.
LOAD_SCRIPT = """
kiv.game_window("kiv game sounds", false)
for i = 2, #kiv.arg do
  local s = kiv.sound()
  local loaded = s:load(kiv.arg[i], "")
  local played = loaded and s:play()
  print(kiv.arg[i], tostring(loaded), tostring(played and s.playing))
  s:stop()
end
"""
with kivtest.Session(display=False, speech=False) as s:
    script = write_script(s, "load_sounds.lua", LOAD_SCRIPT)
    names = [os.path.join(sounds, n) for n, *_ in FRONT_END_SOUNDS]
    rc, out, err = s.run([os.path.join(staged, "kiv-run"), script] + names)
    cases.eq(rc, 0, "kiv-run exit status")
    results = dict((line.split("\t")[0], line.split("\t")[1:]) for line in out.splitlines() if "\t" in line)
    for path in names:
        cases.eq(results.get(path),
                 ["true", "true"], os.path.basename(path) + " loads and plays through kiv.sound")
    log = s.errors_log() or ""
    cases.check("ERR: " not in log, "no ERR: line", log)

# The texts: staged, plain lines for speech, and credits naming every source.
for text in TEXTS:
    path = os.path.join(staged, text)
    if not os.path.isfile(path):
        cases.check(False, text + " is staged", path + " is missing")
        continue
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    bad = [l for l in lines if len(l) > 120 or "\t" in l or re.match(r"\s*([#*|>=`-]|\d+\.)", l)]
    cases.check(lines and not bad, text + ": short plain lines, no markup", "\n  ".join(bad[:5]))

with open(MANIFEST) as f:
    manifest = json.load(f)
cases.eq(sorted(s["name"] for s in manifest["sounds"]),
         sorted(n for n, *_ in FRONT_END_SOUNDS), "the manifest makes every front-end sound")
with open(os.path.join(staged, "credits.txt"), encoding="utf-8") as f:
    credits = f.read()
used = set()
for sound in manifest["sounds"]:
    for layer in sound.get("layers", []):
        if "source" in layer:
            used.add(layer["source"])
for key in sorted(used):
    src = manifest["sources"][key]
    missing = [v for v in (os.path.basename(src["file"]), src["package"], src["author"], src["license"])
               if v not in credits]
    cases.check(not missing, "credits.txt credits " + os.path.basename(src["file"]),
                "not found: " + ", ".join(missing))

sys.exit(cases.finish())
