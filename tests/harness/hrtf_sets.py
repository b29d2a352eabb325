#!/usr/bin/env python3
"""hrtf_sets.py: builds small HRTF data sets for OpenAL Soft with makehrtf.

usage: hrtf_sets.py OUT_DIR NAME=LEFT,RIGHT [NAME=LEFT,RIGHT ...]

Each set OUT_DIR/NAME.mhr answers every direction with one impulse per ear,
LEFT and RIGHT its linear levels (0 .. 1), so whatever plays through it comes
out with that level difference wherever the source is: the set in use can be
told by ear from a recording. 5 elevations of 1, 4, 4, 4 and 1 azimuths,
64 points, 44100 Hz, no diffuse-field equalization (which would even the
ears out). The sets are built in parallel.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from concurrent.futures import ThreadPoolExecutor

AZIMUTHS = (1, 4, 4, 4, 1)
POINTS = 64


def impulse(path, left, right):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        frames = struct.pack("<hh", int(left * 32767), int(right * 32767))
        frames += b"\0\0\0\0" * (POINTS - 1)
        w.writeframes(frames)


def definition(wav):
    lines = ["rate = 44100", "type = stereo", "points = %d" % POINTS, "radius = 0.09",
             "distance = 1.0", "azimuths = " + ", ".join(str(n) for n in AZIMUTHS)]
    source = 'wave (0) : "%s" left + wave (1) : "%s" right' % (wav, wav)
    for ev, count in enumerate(AZIMUTHS):
        for az in range(count):
            lines.append("[ %d, %d ] = %s" % (ev, az, source))
    return "\n".join(lines) + "\n"


def build(out_dir, work, name, left, right):
    wav = os.path.join(work, name + ".wav")
    impulse(wav, left, right)
    def_path = os.path.join(work, name + ".def")
    with open(def_path, "w") as f:
        f.write(definition(wav))
    out = os.path.join(out_dir, name + ".mhr")
    proc = subprocess.run(["makehrtf", "-e", "off", "-i", def_path, "-o", out],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if proc.returncode != 0 or not os.path.exists(out):
        raise RuntimeError("makehrtf failed for %s: %s" % (name, proc.stdout.decode(errors="replace")))


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    out_dir = argv[0]
    os.makedirs(out_dir, exist_ok=True)
    sets = []
    for arg in argv[1:]:
        name, levels = arg.split("=")
        left, right = (float(v) for v in levels.split(","))
        sets.append((name, left, right))
    work = tempfile.mkdtemp(prefix="hrtf-sets-")
    try:
        with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
            for job in [pool.submit(build, out_dir, work, *s) for s in sets]:
                job.result()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
