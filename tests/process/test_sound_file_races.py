#!/usr/bin/env python3
"""Sound files changed while they load: a racer rewrites the file in place,
flips a FLAC's declared length, or swaps a FIFO in at its name, while a script
loads it in a loop, through kiv.sound and kiv.sound3d. Every load must come
back (loaded or refused), the engine must not crash, and no load may decode
the length a racer's bytes claim."""

import os
import subprocess
import sys
import threading

from enginerun import Cases, build_dir, kivtest, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")
# A race lasts LINKS loads or RACE_SECONDS, whichever ends first; a reader
# that decodes what changed after the checks shows it within a few hundred.
RACE_SECONDS = 8
LINKS = 20000

# Each load reads a name of its own (a link to the raced file), so that no
# cache answers it from an earlier read.
LOADS = r"""
local t = require("testlib")
t.ok(kiv.game_window("kiv sound races", false), "window opened")
local dir, ext = os.getenv("RACE_DIR"), os.getenv("RACE_EXT")
local links, seconds = tonumber(os.getenv("RACE_LINKS")), tonumber(os.getenv("RACE_SECONDS"))
t.case("every load comes back while the file changes", function()
  local loads, loaded = 0, 0
  local stop_at = os.time() + seconds
  local s, s3 = kiv.sound(), kiv.sound3d()
  while os.time() < stop_at and loads + 2 <= links do
    if s:load(string.format("%s/link%06d%s", dir, loads, ext), "") then loaded = loaded + 1 end
    if s3:load(string.format("%s/link%06d%s", dir, loads + 1, ext)) then loaded = loaded + 1 end
    loads = loads + 2
  end
  io.write(string.format("\n@ %d loads, %d loaded\n", loads, loaded))
  -- The FLAC's claim of 100 hours would take tens of GB.
  local peak = tonumber((t.read_file("/proc/self/status") or ""):match("VmHWM:%s*(%d+) kB"))
  t.ok(peak and peak < 4 * 1024 * 1024, "no load held a claimed length (peak " .. tostring(peak) .. " kB)")
end)
t.done()
"""


def ffmpeg(out, *args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi"] + list(args) + [out], check=True)


class Racer(threading.Thread):
    def __init__(self, step):
        super().__init__(daemon=True)
        self.step = step
        self.stopping = threading.Event()
        self.rounds = 0

    def run(self):
        while not self.stopping.is_set():
            self.step()
            self.rounds += 1

    def stop(self):
        self.stopping.set()
        self.join()


def flac_racer(folder):
    """A 10 ms FLAC whose STREAMINFO flips between its own 441 samples and 100 hours."""
    path = os.path.join(folder, "raced.flac")
    ffmpeg(path, "-i", "sine=frequency=440:sample_rate=44100:duration=0.01", "-c:a", "flac")
    with open(path, "rb") as f:
        head = f.read(26)
    assert head[:4] == b"fLaC"
    short = head[21:26]
    claim = 100 * 3600 * 44100
    longer = bytes([(short[0] & 0xF0) | (claim >> 32)]) + (claim & 0xFFFFFFFF).to_bytes(4, "big")
    fd = os.open(path, os.O_WRONLY)

    def step():
        os.pwrite(fd, longer, 21)
        os.pwrite(fd, short, 21)
    return path, step, lambda: os.close(fd)


def ogg_racer(folder):
    """An Ogg Vorbis file copied over itself, as cp does: emptied, then written."""
    path = os.path.join(folder, "raced.ogg")
    ffmpeg(path, "-i", "sine=frequency=440:sample_rate=44100:duration=0.5", "-c:a", "libvorbis")
    with open(path, "rb") as f:
        data = f.read()
    fd = os.open(path, os.O_WRONLY)

    def step():
        os.ftruncate(fd, 0)
        os.pwrite(fd, data[:len(data) // 2], 0)
        os.pwrite(fd, data[len(data) // 2:], len(data) // 2)
    return path, step, lambda: os.close(fd)


def fifo_racer(folder):
    """A WAV at the name, then a FIFO renamed over it, and again."""
    path = os.path.join(folder, "raced.wav")
    source = os.path.join(folder, "source.wav")
    ffmpeg(source, "-i", "sine=frequency=440:sample_rate=44100:duration=0.01", "-c:a", "pcm_s16le")
    ffmpeg(path, "-i", "sine=frequency=440:sample_rate=44100:duration=0.01", "-c:a", "pcm_s16le")
    file_tmp, fifo_tmp = os.path.join(folder, "file.tmp"), os.path.join(folder, "fifo.tmp")

    def step():
        os.link(source, file_tmp)
        os.rename(file_tmp, path)
        os.mkfifo(fifo_tmp)
        os.rename(fifo_tmp, path)
    return path, step, lambda: None


RACES = [
    (flac_racer, "a FLAC's declared length flipped"),
    (ogg_racer, "an Ogg file rewritten in place"),
    (fifo_racer, "a FIFO swapped in at the name"),
]

with kivtest.Session(speech=False) as s:
    script = write_script(s, "loads.lua", LOADS)
    for make, name in RACES:
        folder = os.path.join(s.dir, make.__name__)
        os.makedirs(folder)
        path, step, done = make(folder)
        ext = os.path.splitext(path)[1]
        for i in range(LINKS):
            os.symlink(path, os.path.join(folder, "link%06d%s" % (i, ext)))
        racer = Racer(step)
        racer.start()
        try:
            rc, out, err = s.run([kiv_run, script], timeout=RACE_SECONDS + 120,
                                 extra_env={"RACE_DIR": folder, "RACE_EXT": ext, "RACE_LINKS": str(LINKS),
                                            "RACE_SECONDS": str(RACE_SECONDS)})
        finally:
            racer.stop()
            done()
        # The 3D sounds' failures are lines of their own on standard output.
        lines = [line for line in out.splitlines() if "Error!" not in line]
        found = kivtest.SUMMARY.findall("\n".join(lines))
        cases.check(rc == 0 and found[-1:] == [("1", "0")], name + ": every load came back, no crash",
                    "exit %d after %d racer rounds\n%s\n%s" % (rc, racer.rounds, "\n".join(lines[-10:]),
                                                             "\n".join(err.splitlines()[-10:])))
        print("\n".join(line for line in lines if line.startswith("@")))
sys.exit(cases.finish())
