#!/usr/bin/env python3
"""audio_measure.py: measures a raw recording of the test sink (s16le, 44100 Hz,
2 channels, as parec writes it) and prints the figures as a Lua table literal,
so that tests/lua/audiolib.lua can read them with load("return " .. text);
Python tests import measure_file, which returns them as a dict.

usage: audio_measure.py FILE [--window SECONDS] [--threshold DBFS] [--trim SECONDS]

Figures (levels are linear, full scale 1.0):
  duration          seconds recorded
  active_start, active_end, active_duration
                    first and last window whose louder channel is above the
                    threshold, and the time between them (0 when all silent)
  gaps, gap_duration
                    the runs of digital silence inside the active part (both
                    channels exactly 0 for GAP_FRAMES or more: the server
                    played nothing because the engine's output came late, or
                    the sound was paused) and their total length
  sounding_duration active_duration less gap_duration
  left, right       per channel over the active part, less `trim` at each end
                    and less its gaps: rms, peak, crossings (zero crossings),
                    frequency (from the median period)
  windows           per window over the whole recording: {t, left, right} rms
"""
import array
import math
import sys

RATE = 44100
# No sound of ours is exactly 0 on both channels for this long: a quiet tone
# crosses zero in a sample or two, and a panned one still sounds on one side.
GAP_FRAMES = 32


def parse(argv):
    opts = {"window": 0.01, "threshold": -50.0, "trim": 0.03}
    path = None
    i = 0
    while i < len(argv):
        a = argv[i]
        if a.startswith("--") and a[2:] in opts and i + 1 < len(argv):
            opts[a[2:]] = float(argv[i + 1])
            i += 2
            continue
        path = a
        i += 1
    if path is None:
        sys.exit(__doc__)
    return path, opts


def rms(values, full_scale=1.0):
    """Root mean square of samples, in parts of full_scale; 0 for none."""
    n = len(values)
    return math.sqrt(sum(v * v for v in values) / n) / full_scale if n else 0.0


def window_levels(left, right, window, full_scale=1.0):
    """(first frame, left rms, right rms) of each `window` seconds from the
    start; the last window may be shorter."""
    win = max(1, int(window * RATE))
    return [(start, rms(left[start:start + win], full_scale), rms(right[start:start + win], full_scale))
            for start in range(0, len(left), win)]


def channel_stats(samples):
    n = len(samples)
    if n == 0:
        return {"rms": 0.0, "peak": 0.0, "crossings": 0, "frequency": 0.0}
    peak = 0.0
    crossings = 0
    prev = samples[0]
    for v in samples:
        a = abs(v)
        if a > peak:
            peak = a
        if (prev < 0) != (v < 0):
            crossings += 1
        prev = v
    level = rms(samples)
    return {"rms": level, "peak": peak, "crossings": crossings,
            "frequency": sounding_frequency(samples, level)}


def sounding_frequency(samples, rms):
    """The tone's frequency from the median period between rising zero crossings.

    Crossing points are interpolated between samples, so a period is known to
    a fraction of a sample. A busy machine can starve the audio thread, and the
    server then plays a moment of silence: the median ignores the few periods
    such a gap spoils, where a count of crossings over time would read lower.
    """
    floor = rms * 0.001
    periods = []
    last = None
    prev = samples[0] if samples else 0
    for i in range(1, len(samples)):
        v = samples[i]
        if prev < 0 <= v and v - prev > floor:
            at = i - 1 + (-prev) / float(v - prev)
            if last is not None:
                periods.append(at - last)
            last = at
        prev = v
    if not periods:
        return 0.0
    periods.sort()
    return RATE / periods[len(periods) // 2]


def silent_runs(left, right, lo, hi):
    """(start, length) of each run of GAP_FRAMES or more frames in [lo, hi)
    where both channels are exactly 0."""
    runs = []
    start = None
    for i in range(lo, hi):
        if left[i] == 0 and right[i] == 0:
            if start is None:
                start = i
        elif start is not None:
            if i - start >= GAP_FRAMES:
                runs.append((start, i - start))
            start = None
    if start is not None and hi - start >= GAP_FRAMES:
        runs.append((start, hi - start))
    return runs


def lua(value, indent=""):
    if isinstance(value, dict):
        inner = ", ".join("%s = %s" % (k, lua(v)) for k, v in value.items())
        return "{" + inner + "}"
    if isinstance(value, (list, tuple)):
        return "{" + ", ".join(lua(v) for v in value) + "}"
    if isinstance(value, float):
        return repr(value)
    return str(value)


def measure_file(path, window=0.01, threshold=-50.0, trim=0.03):
    """The figures above, as a dict (for Python tests; Lua reads main's text)."""
    opts = {"window": window, "threshold": threshold, "trim": trim}
    raw = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    data = data[: len(data) - len(data) % 4]
    raw.frombytes(data)
    if sys.byteorder != "little":
        raw.byteswap()
    left = [v / 32768.0 for v in raw[0::2]]
    right = [v / 32768.0 for v in raw[1::2]]
    frames = len(left)
    win = max(1, int(opts["window"] * RATE))
    limit = 10 ** (opts["threshold"] / 20.0)
    levels = window_levels(left, right, opts["window"])
    windows = [(round(start / RATE, 4), rl, rr) for start, rl, rr in levels]
    active = [start for start, rl, rr in levels if max(rl, rr) > limit]
    result = {"duration": frames / RATE}
    if active:
        first, last = active[0], min(active[-1] + win, frames)
        trim = int(opts["trim"] * RATE)
        lo, hi = first + trim, last - trim
        if hi <= lo:
            lo, hi = first, last
        # A starved audio thread makes the server play silence for a moment;
        # such gaps inside the active part are not part of the sound.
        # The silence before the sound's start and after its end, in the
        # first and last windows, is no gap.
        gaps = [(a, n) for a, n in silent_runs(left, right, first, last) if a > first and a + n < last]
        gap_frames = sum(n for _, n in gaps)
        in_gap = bytearray(frames)
        for start, length in gaps:
            in_gap[start:start + length] = b"\x01" * length
        keep = [i for i in range(lo, hi) if not in_gap[i]]
        result.update(active_start=first / RATE, active_end=last / RATE,
                      active_duration=(last - first) / RATE,
                      gaps=len(gaps), gap_duration=gap_frames / RATE,
                      sounding_duration=(last - first - gap_frames) / RATE,
                      left=channel_stats([left[i] for i in keep]),
                      right=channel_stats([right[i] for i in keep]))
    else:
        empty = channel_stats([])
        result.update(active_start=0.0, active_end=0.0, active_duration=0.0, gaps=0, gap_duration=0.0,
                      sounding_duration=0.0, left=empty, right=empty)
    result["windows"] = [{"t": t, "left": a, "right": b} for t, a, b in windows]
    return result


def main(argv):
    path, opts = parse(argv)
    print(lua(measure_file(path, **opts)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
