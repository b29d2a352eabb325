"""sink_recorder: the one recorder of the test sink. parec on the session's
sink monitor writes raw s16le stereo at 44100 Hz into a file, which can be
read while it grows: levels between two moments, the last moments, or how
long anything was heard. Measuring a whole recording is audio_measure's.

    rec = SinkRecorder(session)         # returns once parec is writing
    ...                                 # the program under test plays
    rec.recent_levels(0.4)              # (left, right) RMS of the last 0.4 s
    rec.recent(0.4)                     # (its start, its samples), for other measures
    rec.stop()
    rec.levels(t, t + 0.5)              # RMS between two moments (rec.now() marks them)
    audio_measure.measure_file(rec.path)
"""

import array
import itertools
import os
import signal
import subprocess
import sys
import time

from audio_measure import RATE, rms, window_levels

FRAME = 4  # bytes per stereo s16le frame
FULL_SCALE = 32768.0
_numbers = itertools.count()


class SinkRecorder:
    def __init__(self, session, path=None):
        self.path = path or os.path.join(session.dir, "sink-%d.raw" % next(_numbers))
        self._file = open(self.path, "wb")
        sink = session.env.get("KIV_SINK", "kiv_sink")
        self.proc = subprocess.Popen(
            ["parec", "-d", sink + ".monitor", "--format=s16le", "--rate=%d" % RATE, "--channels=2",
             "--latency-msec=10"], env=session.env, stdout=self._file, stderr=subprocess.DEVNULL)
        if hasattr(session, "procs"):
            session.procs.append(self.proc)
        # Only once parec writes is it recording: what plays before is missed,
        # so the program under test starts after this returns.
        deadline = time.monotonic() + 20
        while self.size() == 0 and self.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.005)
        self.started = time.monotonic()

    def size(self):
        return os.path.getsize(self.path)

    def now(self):
        """Seconds since the recording began, to mark a moment of it."""
        return time.monotonic() - self.started

    def stop(self, tail=0.3):
        """Records `tail` seconds more (the server plays a little late), then ends."""
        if self.proc.poll() is None:
            time.sleep(tail)
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(10)
        self._file.close()

    def samples(self, start_byte=0, end_byte=None):
        """Interleaved left, right integer samples between two byte offsets."""
        with open(self.path, "rb") as f:
            f.seek(start_byte - start_byte % FRAME)
            data = f.read() if end_byte is None else f.read(max(0, end_byte - start_byte))
        data = array.array("h", data[:len(data) - len(data) % FRAME])
        if sys.byteorder != "little":
            data.byteswap()
        return data

    def between(self, start, end):
        """Interleaved samples between two moments (seconds into the recording)."""
        return self.samples(max(0, int(start * RATE)) * FRAME, max(0, int(end * RATE)) * FRAME)

    def recent(self, seconds):
        """The last `seconds` recorded, read while it goes on: (the moment of
        its first frame, in seconds into the recording, its interleaved
        samples)."""
        end = self.size() // FRAME * FRAME
        start = max(0, end - int(round(seconds * RATE)) * FRAME)
        return start / FRAME / RATE, self.samples(start, end)

    def levels(self, start, end):
        """RMS of the left and the right channel between two moments (seconds
        into the recording), full scale 1."""
        data = self.between(start, end)
        return rms(data[0::2], FULL_SCALE), rms(data[1::2], FULL_SCALE)

    def recent_levels(self, seconds):
        """The same over the last `seconds` recorded, read while it goes on."""
        data = self.recent(seconds)[1]
        return rms(data[0::2], FULL_SCALE), rms(data[1::2], FULL_SCALE)

    def loud_moments(self, threshold_db=-45.0, window=0.02):
        """The moments (seconds into the recording) where the whole windows
        of `window` seconds begin whose louder channel is above threshold_db:
        where anything was heard."""
        data = self.samples()
        win = max(1, int(window * RATE))
        frames = len(data) // 2 // win * win
        limit = 10 ** (threshold_db / 20.0)
        levels = window_levels(data[0:2 * frames:2], data[1:2 * frames:2], window, FULL_SCALE)
        return [start / RATE for start, left, right in levels if max(left, right) > limit]

    def loud_seconds(self, start_byte, threshold=1000):
        """Seconds of signal above threshold (of 32767) recorded after a byte offset."""
        data = self.samples(start_byte)
        return sum(1 for i in range(0, len(data) - 1, 2) if max(abs(data[i]), abs(data[i + 1])) > threshold) / RATE

    def wait_for_quiet(self, seconds, timeout=60, proc=None):
        """Waits until the last `seconds` recorded held nothing heard; True if so.
        False at once when proc has ended."""
        span = int(seconds * RATE) * FRAME
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and (proc is None or proc.poll() is None):
            end = self.size()
            if end >= span and self.loud_seconds(end - span) == 0:
                return True
            time.sleep(0.02)
        return False

    def wait_for_sound(self, start_byte, seconds=0.1, timeout=60, proc=None):
        """Waits until `seconds` of signal came after a byte offset; True if so."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.loud_seconds(start_byte) >= seconds:
                return True
            if proc is not None and proc.poll() is not None:
                return False
            time.sleep(0.05)
        return False
