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


# A desktop reader's side of BrlAPI, as Orca uses it: it takes the display on
# the tty its environment names (WINDOWPATH or XDG_VTNR under X, else the
# root), writes its own texts and reads the keys brltty gives it. Lines on
# stdin: "write TEXT", "quit"; lines on stdout: "ready", "wrote 0" (or -1),
# "key FwinRt", "key FwinLt", "key Route N", "key 0x..." for any other key,
# and "error ..." before it exits.
_READER_C = r"""
#include <brlapi.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void BRLAPI_STDCALL on_exception(int error, brlapi_packetType_t type, const void *packet, size_t size) {
    (void)type; (void)packet; (void)size;
    printf("error exception %d\n", error);
    fflush(stdout);
}

static void drain_keys(void) {
    brlapi_keyCode_t code;
    while (brlapi_readKeyWithTimeout(0, &code) > 0) {
        brlapi_keyCode_t cmd = code & (BRLAPI_KEY_TYPE_MASK | BRLAPI_KEY_CMD_BLK_MASK | BRLAPI_KEY_CMD_ARG_MASK);
        if (cmd == (BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINRT))
            printf("key FwinRt\n");
        else if (cmd == (BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINLT))
            printf("key FwinLt\n");
        else if ((code & BRLAPI_KEY_TYPE_MASK) == BRLAPI_KEY_TYPE_CMD &&
                 (code & BRLAPI_KEY_CMD_BLK_MASK) == BRLAPI_KEY_CMD_ROUTE)
            printf("key Route %u\n", (unsigned)(code & BRLAPI_KEY_CMD_ARG_MASK));
        else
            printf("key 0x%llx\n", (unsigned long long)code);
        fflush(stdout);
    }
}

int main(void) {
    char line[512];
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (brlapi_openConnection(NULL, NULL) < 0) {
        printf("error open: %s\n", brlapi_strerror(&brlapi_error));
        return 1;
    }
    brlapi_setExceptionHandler(on_exception);
    if (brlapi_enterTtyModeWithPath(NULL, 0, NULL) < 0) {
        printf("error tty: %s\n", brlapi_strerror(&brlapi_error));
        return 1;
    }
    printf("ready\n");
    for (;;) {
        struct pollfd in = {0, POLLIN, 0};
        if (poll(&in, 1, 20) > 0) {
            if (!fgets(line, sizeof line, stdin) || strncmp(line, "quit", 4) == 0)
                break;
            line[strcspn(line, "\n")] = 0;
            if (strncmp(line, "write ", 6) == 0)
                printf("wrote %d\n", brlapi_writeText(BRLAPI_CURSOR_OFF, line + 6));
        }
        drain_keys();
    }
    brlapi_leaveTtyMode();
    brlapi_closeConnection();
    return 0;
}
"""


class DesktopReader:
    """Another BrlAPI client beside the game: a tiny program built against
    libbrlapi in `folder`, run with the session's environment (its
    BRLAPI_HOST), holding the display until stop()."""

    def __init__(self, folder, env):
        self.folder = os.path.join(folder, "desktop-reader")
        os.makedirs(self.folder, exist_ok=True)
        self.env = dict(env)
        self.proc = None
        self.lines = []
        self.lock = threading.Lock()
        self.thread = None

    def start(self, timeout=20):
        """Builds and starts it; true once it holds the display."""
        source = os.path.join(self.folder, "reader.c")
        program = os.path.join(self.folder, "reader")
        with open(source, "w") as f:
            f.write(_READER_C)
        subprocess.run(["cc", "-o", program, source, "-lbrlapi"], check=True, cwd=self.folder,
                       capture_output=True, timeout=120)
        self.proc = subprocess.Popen([program], env=self.env, cwd=self.folder, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        return self._wait(lambda line: line == "ready" or line.startswith("error"), 0, timeout) == "ready"

    def _read(self):
        for raw in self.proc.stdout:
            with self.lock:
                self.lines.append(raw.rstrip("\n"))

    def said(self):
        with self.lock:
            return list(self.lines)

    def _wait(self, test, since, timeout):
        deadline = time.monotonic() + timeout
        while True:
            for line in self.said()[since:]:
                if test(line):
                    return line
            if time.monotonic() >= deadline or (self.proc.poll() is not None and not self.thread.is_alive()):
                return None
            time.sleep(0.02)

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def write(self, text, timeout=10):
        """Writes text on its own window; true when the library sent it."""
        if not self.alive():
            return False
        since = len(self.said())
        try:
            self.proc.stdin.write("write %s\n" % text)
            self.proc.stdin.flush()
        except OSError:
            return False
        return self._wait(lambda line: line.startswith("wrote "), since, timeout) == "wrote 0"

    def keys(self, since=0):
        """The key lines it read, from line `since` on ("FwinRt", "Route 3")."""
        return [line[4:] for line in self.said()[since:] if line.startswith("key ")]

    def wait_key(self, name, since=0, timeout=10):
        return self._wait(lambda line: line == "key " + name, since, timeout) is not None

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
                self.proc.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        if self.thread is not None:
            self.thread.join(5)
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except OSError:
                pass
