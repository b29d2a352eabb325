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

A layer's recorded file is either an installed package's file or a recording
of the author's own, named relative to the recipe's folder and kept inside it.

Runs offline: it reads only installed files and the recipe's own recordings,
and fails on a missing one. The output depends on nothing but the recipe, its
recordings and the installed packages. A mistake in the recipe is told in one
line naming the recipe, the sound and the fix, and the status is 1.
"""
import array
import json
import os
import re
import stat
import subprocess
import sys
import tempfile

RATE = 48000
LOOP_TAIL = 6.0  # seconds of reverb and decay folded back onto a loop's start
EDGE_FADE_IN = 0.005
EDGE_FADE_OUT = 0.25
TRUE_PEAK_LIMIT = -3.0  # dBFS before encoding: Opus adds a decibel or two of overshoot
FRAME = 960  # one 20 ms Opus frame: loop lengths are whole frames
# A sound is rendered in memory (a loop's fold holds every sample), so its
# length is bounded: five minutes is past any music loop and still a few
# hundred megabytes at most. Every layer is one ffmpeg input (one open file).
MAX_SECONDS = 300.0
MAX_LAYERS = 256
MAX_RECORDING_BYTES = 256 * 1024 * 1024
MAX_RECIPE_BYTES = 16 * 1024 * 1024
GUIDE = "docs/authoring.md section 3"


class RecipeError(Exception):
    """A mistake in the recipe, in words for its author: what is wrong and the fix."""


class NotRegular(Exception):
    """A folder, pipe or device where a file was named."""


class ToolError(Exception):
    """sox or ffmpeg refused; the text is the tool's own reason."""


def tool_reason(stderr):
    """The line of a tool's error output that says why, without the tool's
    internal prefixes ("[AVFilterGraph @ 0x...] ")."""
    lines = [re.sub(r"^\[[^]]* @ 0x[0-9a-f]+\] ", "", l).strip() for l in stderr.splitlines()]
    lines = [l for l in lines if l]
    for l in lines:
        if l.startswith("sox FAIL"):
            return l
    for l in lines:
        if re.search(r"No such|Error|Invalid|Unable|not found|cannot|Cannot", l):
            return l
    return lines[-1] if lines else "no reason given"


def run(argv):
    proc = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if proc.returncode != 0:
        raise ToolError(tool_reason(proc.stderr))
    return proc.stderr


def ffmpeg(args):
    return run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "info", "-y"] + args)


def higher_octave(note, by):
    m = re.match(r"^([A-G][#b]?)(-?\d)$", note) if isinstance(note, str) else None
    if not m:
        raise RecipeError("not a note: %s; a note is a letter A to G, maybe # or b, then an octave, "
                          "e.g. \"C#4\"." % json.dumps(note))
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
                           "pan": max(-1.0, min(1.0, (step - (steps - 1) / 2.0) * 0.25))})
    return layers


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and v == v and abs(v) != float("inf")


def number(owner, key, low, high, default=None):
    """owner[key], a number from low to high, or the default when absent."""
    if key not in owner:
        if default is None:
            raise RecipeError("no \"%s\"." % key)
        return default
    v = owner[key]
    if not is_number(v) or not low <= v <= high:
        raise RecipeError("\"%s\" is %s: give a number from %g to %g." % (key, json.dumps(v), low, high))
    return v


class Recipe:
    """The recipe file and its sources: where each layer's recorded file is."""

    def __init__(self, path):
        self.folder = os.path.dirname(os.path.abspath(path))
        try:
            with open_regular(path) as f:
                text = f.read(MAX_RECIPE_BYTES + 1)
            if len(text) > MAX_RECIPE_BYTES:
                raise RecipeError("is larger than %d MiB." % (MAX_RECIPE_BYTES >> 20))
            data = json.loads(text.decode("utf-8"))
        except OSError as e:
            raise RecipeError("cannot be read: %s." % (e.strerror or e))
        except NotRegular:
            raise RecipeError("is not a regular file: name the recipe itself.")
        except (UnicodeDecodeError, ValueError) as e:
            raise RecipeError("is not JSON: %s." % e)
        if not isinstance(data, dict) or not isinstance(data.get("sounds"), list):
            raise RecipeError("has no \"sounds\" list: a recipe is an object with \"sources\" and "
                              "\"sounds\", as %s describes." % GUIDE)
        sources = data.get("sources", {})
        if not isinstance(sources, dict):
            raise RecipeError("its \"sources\" is not an object of named sources (see %s)." % GUIDE)
        self.sources = sources
        self.sounds = data["sounds"]

    def source_file(self, name):
        """The path of a source's recorded file, checked: an installed
        package's file, or the author's own recording inside the recipe's
        folder."""
        src = self.sources.get(name) if isinstance(name, str) else None
        if not isinstance(src, dict):
            names = ", ".join(self.sources) if self.sources else "none"
            raise RecipeError("no source %s; the sources are: %s." % (json.dumps(name), names))
        if "recording" in src:
            return self.recording(name, src["recording"])
        if not isinstance(src.get("file"), str) or not isinstance(src.get("package"), str):
            raise RecipeError("the source \"%s\" has neither \"recording\" (a file of your own, beside "
                              "the recipe) nor \"package\" and \"file\" (an installed file)." % name)
        if not os.path.isfile(src["file"]):
            raise RecipeError("%s is missing: install the package %s (tools/install-deps.sh)."
                              % (src["file"], src["package"]))
        return src["file"]

    def recording(self, name, rel):
        said = "the source \"%s\" names %s" % (name, json.dumps(rel))
        if not isinstance(rel, str) or not rel or "\0" in rel:
            raise RecipeError("the source \"%s\" has no file name in \"recording\"." % name)
        if os.path.isabs(rel) or rel.startswith(("/", "\\", "~")) or re.match(r"^[A-Za-z]:", rel):
            raise RecipeError("%s, an absolute path: name your own recording from the recipe's folder, "
                              "e.g. \"recordings/%s.wav\"." % (said, name))
        if ".." in re.split(r"[/\\]", rel):
            raise RecipeError("%s, which leaves the recipe's folder: keep your own recordings in the "
                              "recipe's folder (or below it) and name them from there." % said)
        full = os.path.join(self.folder, rel)
        if not os.path.lexists(full):
            raise RecipeError("%s, which is not there (%s): put the file beside the recipe, or correct "
                              "the name." % (said, full))
        base = os.path.realpath(self.folder)
        if os.path.commonpath([os.path.realpath(full), base]) != base:
            raise RecipeError("%s, a link that leads out of the recipe's folder: put the recording "
                              "itself in the folder." % said)
        try:
            regular = stat.S_ISREG(os.stat(full).st_mode)
        except OSError as e:
            raise RecipeError("%s, which cannot be read: %s." % (said, e.strerror or e))
        if not regular:
            raise RecipeError("%s, which is not a regular file: name the sound file itself." % said)
        return full


def sound_length(sound):
    """The sound's rendered length: a loop's period, or a one-shot's length."""
    if ("length" in sound) == ("loop" in sound):
        raise RecipeError("give either \"length\" (a one-shot sound) or \"loop\" (a looping one), "
                          "in seconds.")
    if "loop" in sound:
        return number(sound, "loop", 0.05, MAX_SECONDS)
    length = number(sound, "length", 0.01, MAX_SECONDS)
    number(sound, "fade_out", 0, length, EDGE_FADE_OUT if EDGE_FADE_OUT <= length else length)
    return length


def check_sound(recipe, sound):
    """Every field make() reads, so that a mistake is told before any sound is made."""
    name = sound.get("name")
    if not isinstance(name, str) or not re.match(r"^[^/\\.][^/\\]*\.opus$", name):
        raise RecipeError("\"name\" is %s: give the file it makes, a plain name ending in .opus, e.g. "
                          "\"hidden-chime.opus\"." % json.dumps(name))
    if sound.get("channels") not in (1, 2):
        raise RecipeError("\"channels\" is %s: give 1 (a sound the game places) or 2 (stereo)."
                          % json.dumps(sound.get("channels")))
    sound_length(sound)
    if ("peak_db" in sound) == ("target_lufs" in sound):
        raise RecipeError("give either \"peak_db\" (the sample peak) or \"target_lufs\" (the loudness).")
    if "peak_db" in sound:
        number(sound, "peak_db", -60, 0)
    else:
        number(sound, "target_lufs", -60, 0)
    if "post" in sound and not isinstance(sound["post"], str):
        raise RecipeError("\"post\" is not text: give an ffmpeg audio filter.")
    layers = sound_layers(sound)
    for layer in layers:
        check_layer(recipe, layer)


def sound_layers(sound):
    if isinstance(sound.get("layers"), list) and sound["layers"]:
        layers = sound["layers"]
    elif isinstance(sound.get("score"), dict):
        score = sound["score"]
        number(score, "bar", 0.1, 60)
        if not isinstance(score.get("chords"), list) or not isinstance(score.get("arpeggio"), list) or \
                not all(isinstance(c, list) and c and all(higher_octave(n, 0) for n in c)
                        for c in score["chords"]) or \
                not all(isinstance(a, list) and len(a) == 2 and all(isinstance(v, int) for v in a)
                        for a in score["arpeggio"]):
            raise RecipeError("a \"score\" has \"chords\" (lists of notes) and \"arpeggio\" (pairs of "
                              "voice and step, whole numbers).")
        if len(score["chords"]) * (1 + len(score["arpeggio"])) > MAX_LAYERS:
            raise RecipeError("the score makes more than %d layers: fewer chords or arpeggio steps."
                              % MAX_LAYERS)
        layers = score_layers(score)
    else:
        raise RecipeError("no \"layers\" (a list of the parts mixed) and no \"score\".")
    if len(layers) > MAX_LAYERS:
        raise RecipeError("more than %d layers." % MAX_LAYERS)
    return layers


def check_layer(recipe, layer):
    if not isinstance(layer, dict) or ("sox" in layer) == ("source" in layer):
        raise RecipeError("a layer is %s: each layer has either \"sox\" (a tone) or \"source\" (a "
                          "recorded file)." % json.dumps(layer)[:200])
    if "sox" in layer:
        if not isinstance(layer["sox"], str) or not layer["sox"].split():
            raise RecipeError("\"sox\" is %s: give the words of a sox command after -n, e.g. "
                              "\"synth 0.2 sine 440\"." % json.dumps(layer["sox"]))
        number(layer, "channels_in", 1, 16, 1)
        if not isinstance(layer.get("channels_in", 1), int):
            raise RecipeError("\"channels_in\" is not a whole number.")
    else:
        recipe.source_file(layer["source"])
    number(layer, "at", 0, MAX_SECONDS, 0)
    number(layer, "gain_db", -100, 40, 0)
    number(layer, "pan", -1, 1, 0)
    if "filter" in layer and not isinstance(layer["filter"], str):
        raise RecipeError("\"filter\" is not text: give an ffmpeg audio filter.")


def open_regular(path):
    """A file opened only when it is a regular file: a pipe or a device would
    hang or flood the decoder."""
    fd = os.open(path, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0))
    f = os.fdopen(fd, "rb")
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        f.close()
        raise NotRegular(path)
    return f


class Builder:
    def __init__(self, recipe, tmp):
        self.recipe = recipe
        self.tmp = tmp
        self.count = 0

    def temp(self, ext):
        self.count += 1
        return os.path.join(self.tmp, "part%d.%s" % (self.count, ext))

    def layer_file(self, layer, length):
        if "sox" in layer:
            path = self.temp("wav")
            # Trimmed to the mix: a long synth in the words is cut where the
            # mix ends anyway, so it cannot fill the disk.
            try:
                run(["sox", "-R", "-r", str(RATE), "-c", str(layer.get("channels_in", 1)), "-n",
                     "-c", "1", "-b", "32", path] + layer["sox"].split() + ["trim", "0", "%.6f" % length])
            except ToolError as e:
                raise RecipeError("sox could not run \"%s\": %s. See the sox words in %s."
                                  % (layer["sox"], e, GUIDE))
            return path
        # The loaders read a private copy, taken from a regular file only.
        source = self.recipe.source_file(layer["source"])
        try:
            with open_regular(source) as f:
                data = f.read(MAX_RECORDING_BYTES + 1)
        except OSError as e:
            raise RecipeError("%s cannot be read: %s." % (source, e.strerror or e))
        except NotRegular:
            raise RecipeError("%s is not a regular file: name the sound file itself." % source)
        if len(data) > MAX_RECORDING_BYTES:
            raise RecipeError("%s is larger than %d MiB: cut it to the part the sound uses."
                              % (source, MAX_RECORDING_BYTES >> 20))
        path = self.temp("rec" + os.path.splitext(source)[1])
        with open(path, "wb") as f:
            f.write(data)
        return path

    def mix(self, sound, length):
        """Renders the layers to a float WAV of `length` seconds."""
        layers = sound_layers(sound)
        channels = sound["channels"]
        args, chains = [], []
        for i, layer in enumerate(layers):
            args += ["-i", self.layer_file(layer, length)]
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
        try:
            ffmpeg(args + ["-filter_complex", graph, "-ac", str(channels), "-c:a", "pcm_f32le", out])
        except ToolError as e:
            raise RecipeError("ffmpeg could not mix it: %s. Check its \"filter\" and \"post\" fields "
                              "(ffmpeg audio filters) and its recorded files; see %s." % (e, GUIDE))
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


def sound_label(sound, index):
    name = sound.get("name") if isinstance(sound, dict) else None
    return "sound %s" % json.dumps(name) if isinstance(name, str) else "sound %d" % (index + 1)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    try:
        recipe = Recipe(argv[0])
    except RecipeError as e:
        sys.exit("make_sounds: %s %s" % (argv[0], e))
    # Every mistake that can be seen without sox and ffmpeg is told at once.
    mistakes = []
    for i, sound in enumerate(recipe.sounds):
        try:
            if not isinstance(sound, dict):
                raise RecipeError("is not an object of fields (see %s)." % GUIDE)
            check_sound(recipe, sound)
        except RecipeError as e:
            mistakes.append("make_sounds: %s, %s: %s" % (argv[0], sound_label(sound, i), e))
        except (KeyError, TypeError, ValueError, IndexError) as e:
            mistakes.append("make_sounds: %s, %s: its fields are not as %s describes them (%s: %s)."
                            % (argv[0], sound_label(sound, i), GUIDE, type(e).__name__, e))
    if mistakes:
        sys.exit("\n".join(mistakes))
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for i, sound in enumerate(recipe.sounds):
        with tempfile.TemporaryDirectory(prefix="kiv-sound-") as tmp:
            try:
                make(Builder(recipe, tmp), sound, out_dir, tmp)
            except (RecipeError, ToolError) as e:
                sys.exit("make_sounds: %s, %s: %s" % (argv[0], sound_label(sound, i), e))
            except OSError as e:
                sys.exit("make_sounds: %s, %s: cannot be written into %s: %s."
                         % (argv[0], sound_label(sound, i), out_dir, e.strerror or e))
        print("made sounds/" + sound["name"])
    if len(argv) == 3:
        with open(argv[2], "w") as f:
            f.write("made from %s\n" % os.path.abspath(argv[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
