#!/usr/bin/env python3
"""make_sounds.py: builds the game's sounds from manifest.json.

usage: make_sounds.py MANIFEST OUT_FOLDER [STAMP]

Every sound is a mix of layers: recorded files from installed Debian packages
(the manifest's sources) and tones made with sox. ffmpeg places the layers,
applies the sound's effects, trims and fades the edges, then the level is set
(EBU R128 integrated loudness for sounds of a second or more, sample peak for
shorter ones, where loudness is not defined) and the result is encoded to Opus
at 48 kHz. A looping sound is rendered with its tail folded back onto its
start, so the file repeats without a click or a gap at the seam.

Runs offline: it reads only installed files and fails on a missing one. The
output depends on nothing but the manifest and the installed packages.
"""
import array
import json
import os
import re
import subprocess
import sys
import tempfile

RATE = 48000
LOOP_TAIL = 6.0  # seconds of reverb and decay folded back onto a loop's start
EDGE_FADE_IN = 0.005
EDGE_FADE_OUT = 0.25
TRUE_PEAK_LIMIT = -3.0  # dBFS before encoding: Opus adds a decibel or two of overshoot
FRAME = 960  # one 20 ms Opus frame: loop lengths are whole frames


def run(argv):
    proc = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if proc.returncode != 0:
        sys.exit("make_sounds: %s failed:\n%s" % (" ".join(argv[:6]), proc.stderr[-3000:]))
    return proc.stderr


def ffmpeg(args):
    return run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "info", "-y"] + args)


def higher_octave(note, by):
    m = re.match(r"^([A-G][#b]?)(-?\d)$", note)
    if not m:
        sys.exit("make_sounds: not a note: " + note)
    return m.group(1) + str(int(m.group(2)) + by)


def score_layers(score):
    """A calm pad of the score's chords with a slow plucked arpeggio above."""
    bar = score["bar"]
    layers = []
    for i, chord in enumerate(score["chords"]):
        start = i * bar
        pad_len = bar + 1.4
        tones = " ".join("sine " + n for n in chord)
        layers.append({"sox": "synth %.3f %s remix - fade h 0.9 %.3f 1.6" % (pad_len, tones, pad_len),
                       "channels_in": len(chord), "at": start, "gain_db": -10,
                       "pan": -0.2 if i % 2 else 0.2})
        steps = len(score["arpeggio"])
        for voice, step in score["arpeggio"]:
            note = higher_octave(chord[voice % len(chord)], 2)
            layers.append({"sox": "synth 2.2 pluck %s fade 0 2.2 2.0" % note,
                           "at": start + step * bar / steps, "gain_db": -9,
                           "pan": (step - (steps - 1) / 2.0) * 0.25})
    return layers


class Builder:
    def __init__(self, manifest, tmp):
        self.sources = manifest["sources"]
        self.tmp = tmp
        self.count = 0

    def temp(self, ext):
        self.count += 1
        return os.path.join(self.tmp, "part%d.%s" % (self.count, ext))

    def layer_file(self, layer):
        if "sox" in layer:
            path = self.temp("wav")
            run(["sox", "-R", "-r", str(RATE), "-c", str(layer.get("channels_in", 1)), "-n",
                 "-c", "1", "-b", "32", path] + layer["sox"].split())
            return path
        src = self.sources[layer["source"]]
        if not os.path.isfile(src["file"]):
            sys.exit("make_sounds: %s is missing: install the package %s (tools/install-deps.sh)"
                     % (src["file"], src["package"]))
        return src["file"]

    def mix(self, sound, length):
        """Renders the layers to a float WAV of `length` seconds."""
        layers = sound.get("layers") or score_layers(sound["score"])
        channels = sound["channels"]
        args, chains = [], []
        for i, layer in enumerate(layers):
            args += ["-i", self.layer_file(layer)]
            chain = ["aresample=%d" % RATE, "aformat=sample_fmts=flt:channel_layouts=mono"]
            if "filter" in layer:
                chain.append(layer["filter"])
            chain.append("volume=%sdB" % layer.get("gain_db", 0))
            if channels == 2:
                p = layer.get("pan", 0.0)
                chain.append("pan=stereo|c0=%.4f*c0|c1=%.4f*c0" % (min(1.0, 1.0 - p), min(1.0, 1.0 + p)))
            chain.append("adelay=%d:all=1" % round(layer.get("at", 0.0) * 1000))
            chains.append("[%d:a]%s[l%d]" % (i, ",".join(chain), i))
        graph = ";".join(chains) + ";" + "".join("[l%d]" % i for i in range(len(layers)))
        graph += "amix=inputs=%d:normalize=0:duration=longest" % len(layers)
        if sound.get("post"):
            graph += "," + sound["post"]
        graph += ",apad,atrim=end_sample=%d" % round(length * RATE)
        out = self.temp("wav")
        ffmpeg(args + ["-filter_complex", graph, "-ac", str(channels), "-c:a", "pcm_f32le", out])
        return out


def read_raw(path, channels):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "f32le",
                          "-ac", str(channels), "-ar", str(RATE), "-"],
                         stdin=subprocess.DEVNULL, capture_output=True, check=True).stdout
    data = array.array("f")
    data.frombytes(raw)
    if sys.byteorder != "little":
        data.byteswap()
    return data


def write_wav(data, channels, path, tmp):
    raw = os.path.join(tmp, "folded.f32")
    out = array.array("f", data)
    if sys.byteorder != "little":
        out.byteswap()
    with open(raw, "wb") as f:
        f.write(out.tobytes())
    ffmpeg(["-f", "f32le", "-ar", str(RATE), "-ac", str(channels), "-i", raw, "-c:a", "pcm_f32le", path])


def fold(path, channels, loop, tmp):
    """Adds everything past `loop` seconds back onto the start: one period of
    the sound as if it had always been repeating."""
    data = read_raw(path, channels)
    period = round(loop * RATE) * channels
    folded = array.array("f", data[:period])
    for start in range(period, len(data), period):
        chunk = data[start:start + period]
        for i, v in enumerate(chunk):
            folded[i] += v
    out = path + ".loop.wav"
    write_wav(folded, channels, out, tmp)
    return out


def loudness(path):
    """(integrated loudness in LUFS, true peak in dBTP)."""
    err = ffmpeg(["-i", path, "-af", "ebur128=peak=true:framelog=verbose", "-f", "null", "-"])
    i = re.findall(r"I:\s+(-?[\d.]+|-inf) LUFS", err)
    tp = re.findall(r"Peak:\s+(-?[\d.]+|-inf) dBFS", err)
    return float(i[-1]), float(tp[-1])


def sample_peak(path):
    err = ffmpeg(["-i", path, "-af", "volumedetect", "-f", "null", "-"])
    return float(re.findall(r"max_volume: (-?[\d.]+|-inf) dB", err)[-1])


def apply(path, filters, out):
    ffmpeg(["-i", path, "-af", ",".join(filters), "-c:a", "pcm_f32le", out])
    return out


def level(sound, path, tmp):
    """Sets the level; a limiter keeps loud transients (footsteps, doors)
    under the true-peak limit, and the gain is corrected after it."""
    out = os.path.join(tmp, "levelled.wav")
    if "peak_db" in sound:
        return apply(path, ["volume=%.3fdB" % (sound["peak_db"] - sample_peak(path))], out)
    target = sound["target_lufs"]
    shaping = []
    if not sound.get("loop"):
        # Footsteps and doors peak 25 dB above their loudness: compressed from
        # a fixed level first, so that the gain below works linearly and the
        # limiter only catches what is left. A loop keeps its exact period:
        # its level is set by gain alone.
        shaping = ["volume=%.3fdB" % (-1 - sample_peak(path)),
                   "acompressor=threshold=0.03:ratio=6:attack=1:release=80"]
    apply(path, shaping or ["anull"], out)
    gain = target - loudness(out)[0]
    for _ in range(8):
        filters = shaping + ["volume=%.3fdB" % gain]
        if shaping:
            filters.append("alimiter=limit=%.4f:attack=1:release=40:level=disabled:asc=1"
                           % (10 ** (TRUE_PEAK_LIMIT / 20)))
        apply(path, filters, out)
        now = loudness(out)[0]
        if abs(now - target) < 0.2:
            break
        gain += target - now
    return out


def encode(sound, path, dest):
    bitrate = "128k" if sound.get("loop") else "96k"
    ffmpeg(["-i", path, "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact",
            "-c:a", "libopus", "-b:a", bitrate, "-ar", str(RATE), "-ac", str(sound["channels"]),
            dest])


def make(builder, sound, out_dir, tmp):
    if sound.get("loop"):
        loop = round(sound["loop"] * RATE / FRAME) * FRAME / RATE
        mixed = fold(builder.mix(sound, loop + LOOP_TAIL), sound["channels"], loop, tmp)
    else:
        length = sound["length"]
        mixed = builder.mix(sound, length)
        fade_out = sound.get("fade_out", EDGE_FADE_OUT)
        mixed = apply(mixed, ["afade=t=in:d=%g" % EDGE_FADE_IN,
                              "afade=t=out:st=%g:d=%g" % (length - fade_out, fade_out)],
                      os.path.join(tmp, "faded.wav"))
    levelled = level(sound, mixed, tmp)
    dest = os.path.join(out_dir, sound["name"])
    encode(sound, levelled, dest + ".part.opus")
    os.replace(dest + ".part.opus", dest)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    with open(argv[0]) as f:
        manifest = json.load(f)
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for sound in manifest["sounds"]:
        with tempfile.TemporaryDirectory(prefix="kiv-sound-") as tmp:
            make(Builder(manifest, tmp), sound, out_dir, tmp)
        print("made sounds/" + sound["name"])
    if len(argv) == 3:
        with open(argv[2], "w") as f:
            f.write("made from %s\n" % os.path.abspath(argv[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
