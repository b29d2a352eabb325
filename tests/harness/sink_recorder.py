"""sink_recorder: the one recorder of the test sink. parec on the session's
sink monitor writes raw s16le stereo at 44100 Hz into a file, which can be
read while it grows: levels between two moments, the last moments, or how
long anything was heard. Measuring a whole recording is audio_measure's.

    rec = SinkRecorder(session)         # returns once parec is writing
    ...                                 # the program under test plays
    rec.recent_levels(0.4)              # (left, right) RMS of the last 0.4 s
    rec.stop()
    audio_measure.measure_file(rec.path)
"""

import array
import itertools
import math
import os
import signal
import subprocess
import sys
import time

RATE = 44100
FRAME = 4  # bytes per stereo s16le frame
_numbers = itertools.count()


def rms(values):
    """Root mean square of integer samples, full scale 1."""
    n = len(values)
    return math.sqrt(sum(v * v for v in values) / n) / 32768.0 if n else 0.0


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

    def levels(self, start, end):
        """RMS of the left and the right channel between two moments (seconds
        into the recording), full scale 1."""
        data = self.samples(int(start * RATE) * FRAME, int(end * RATE) * FRAME)
        return rms(data[0::2]), rms(data[1::2])

    def recent_levels(self, seconds):
        """The same over the last `seconds` recorded, read while it goes on."""
        data = self.samples(max(0, self.size() - int(seconds * RATE) * FRAME))
        return rms(data[0::2]), rms(data[1::2])

    def loud_seconds(self, start_byte, threshold=1000):
        """Seconds of signal above threshold (of 32767) recorded after a byte offset."""
        data = self.samples(start_byte)
        return sum(1 for i in range(0, len(data) - 1, 2) if max(abs(data[i]), abs(data[i + 1])) > threshold) / RATE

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
