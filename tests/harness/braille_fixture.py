"""braille_fixture: a real brltty with its Virtual braille driver, and the
"display" that driver talks to.

brltty runs with no screen and no speech driver, its BrlAPI on a loopback
port of its own (reached through BRLAPI_HOST, no key), and every file it
writes inside the session's folder. The display is this module: it listens
on a Unix socket, tells brltty it has 40 cells, records every Visual line with
the time it came and sends key lines ("FwinRt", "Route 3") on request.
"""

import os
import random
import re
import socket
import subprocess
import threading
import time

CELLS = 40
# What brltty shows with no screen driver and no client holding the display.
OWN_SCREEN = "no screen"
_VISUAL = re.compile(r'^Visual "(.*)"\s*$')


def _unescape(text):
    return re.sub(r"\\X([0-9A-Fa-f]{2})|\\(.)",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2), text)


def free_brlapi_port():
    """A BrlAPI port number N (TCP port 4101 + N) that nothing listens on."""
    for _ in range(50):
        n = random.randint(1000, 20000)
        probe = socket.socket()
        try:
            probe.bind(("127.0.0.1", 4101 + n))
            return n
        except OSError:
            continue
        finally:
            probe.close()
    raise RuntimeError("no free BrlAPI port")


class BrailleDisplay:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "brltty")
        os.makedirs(self.folder, exist_ok=True)
        self.socket_path = os.path.join(self.folder, "display.sock")
        self.lines = []  # (time.monotonic(), text of a Visual line, all its cells)
        self.lock = threading.Lock()
        self.conn = None
        self.proc = None
        self.port = None
        self.listener = None
        self.thread = None

    def start(self, env):
        """Starts the display and brltty; returns the environment the game
        needs to find its BrlAPI."""
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(self.socket_path)
        self.listener.listen(1)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()
        self.port = free_brlapi_port()
        d = self.folder
        argv = ["brltty", "-n", "-e", "-q", "-Z", "-l", "info",
                "-b", "vr", "-d", "client:" + self.socket_path, "-x", "no", "-s", "no",
                "-A", "auth=none,host=127.0.0.1:%d" % self.port,
                "-f", "/dev/null", "-F", "/dev/null",
                "-W", os.path.join(d, "writable"), "-U", os.path.join(d, "updatable"),
                "-P", os.path.join(d, "brltty.pid")]
        for sub in ("writable", "updatable"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        self.proc = subprocess.Popen(argv, env=env, cwd=d, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(d, "brltty.log"), "w"))
        found = {"BRLAPI_HOST": "127.0.0.1:%d" % self.port, "BRLAPI_AUTH": "none"}
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("brltty exited: see brltty/brltty.log")
            if self.visuals() and self._listening():
                return found
            time.sleep(0.05)
        raise RuntimeError("brltty did not come up: see brltty/brltty.log")

    def _listening(self):
        probe = socket.socket()
        try:
            probe.connect(("127.0.0.1", 4101 + self.port))
            return True
        except OSError:
            return False
        finally:
            probe.close()

    def _serve(self):
        try:
            conn, _ = self.listener.accept()
        except OSError:
            return
        self.conn = conn
        conn.sendall(b"cells %d\n" % CELLS)
        for raw in conn.makefile("rb"):
            m = _VISUAL.match(raw.decode("utf-8", "replace"))
            if m:
                with self.lock:
                    self.lines.append((time.monotonic(), _unescape(m.group(1))))

    def visuals(self):
        """Every text shown so far, in order, without the blank cells after it."""
        with self.lock:
            return [t.rstrip() for _, t in self.lines]

    def timed(self):
        """Every (time.monotonic(), all the cells) shown so far."""
        with self.lock:
            return list(self.lines)

    def shown(self, cells=False):
        """What the display shows now ("" before anything); with cells, every
        cell, blanks included."""
        with self.lock:
            text = self.lines[-1][1] if self.lines else ""
        return text if cells else text.rstrip()

    def wait_for(self, test, timeout=10, since=0):
        """The first Visual text from index `since` on for which test(text) is
        true, waiting up to timeout seconds; None if none came."""
        deadline = time.monotonic() + timeout
        while True:
            for text in self.visuals()[since:]:
                if test(text):
                    return text
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.02)

    def send(self, line):
        """A key line for brltty, as a display sends it ("FwinRt", "Route 3")."""
        self.conn.sendall(line.encode() + b"\n")

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for s in (self.conn, self.listener):
            if s is not None:
                try:
                    s.close()
                except OSError:
                    pass
        if self.thread is not None:
            self.thread.join(5)
