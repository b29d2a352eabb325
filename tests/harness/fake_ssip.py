"""fake_ssip: a small SSIP server on a unix socket that records what it is told.

It answers the part of the protocol the engine's speech back-end uses (client
name, priority, SPEAK with its dot-terminated data, CANCEL, QUIT) the way the
real daemon does, and appends one line per spoken text or cancel to the log:

    speak<TAB>TEXT     TEXT with backslash, newline, CR and tab escaped as \\ \\n \\r \\t
    cancel

Like the real daemon it refuses text that is not valid UTF-8 ("501 ERR INVALID
ENCODING", nothing recorded) and records empty text if it is ever sent, so
tests can check it never is.

Failure modes, set from Python with set_mode(name) or from a test in the
engine through the control file LOG.mode (one line "SEQ NAME"; the server
writes SEQ to LOG.mode.ack once the mode is in force):

    normal   listen and answer
    silent   accept and read, never answer (a deadlocked daemon); leaving this
             mode closes the connections that were left waiting
    gone     stop listening, remove the socket and drop every connection (the
             daemon died); leaving it listens again on the same path
"""

import os
import socket
import threading
import time

MODES = ("normal", "silent", "gone")


def escape(text):
    return (text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
            .replace("\t", "\\t"))


class FakeSSIP:
    def __init__(self, socket_path, log_path):
        self.socket_path = socket_path
        self.log_path = log_path
        self.control_path = log_path + ".mode"
        self.mode = "normal"
        self.connections_made = 0
        self._lock = threading.Lock()
        self._listener = None
        self._clients = set()
        self._stopping = threading.Event()
        self._thread = None
        self._control_seen = None
        self._next_id = 1
        # (time.monotonic(), "speak" or "cancel", text or None), in order,
        # for tests in this process that ask when something was said.
        self._timed = []

    # -- control --------------------------------------------------------------

    def start(self):
        open(self.log_path, "w").close()
        self._listen()
        self._thread = threading.Thread(target=self._run, name="fake-ssip", daemon=True)
        self._thread.start()

    def stop(self):
        self._stopping.set()
        if self._thread is not None:
            self._thread.join(5)
            self._thread = None
        with self._lock:
            self._close_listener()
            for c in list(self._clients):
                self._drop(c)

    def set_mode(self, mode):
        if mode not in MODES:
            raise ValueError("unknown mode " + mode)
        with self._lock:
            if mode == self.mode:
                return
            old, self.mode = self.mode, mode
            if old == "silent":
                for c in list(self._clients):
                    self._drop(c)
            if mode == "gone":
                self._close_listener()
                for c in list(self._clients):
                    self._drop(c)
            elif old == "gone":
                self._listen()

    def events(self):
        """What was recorded, in order: ("speak", text) or ("cancel", None)."""
        out = []
        with open(self.log_path, "rb") as f:
            for raw in f.read().decode("utf-8").split("\n"):
                if raw == "cancel":
                    out.append(("cancel", None))
                elif raw.startswith("speak\t"):
                    out.append(("speak", unescape(raw[6:])))
        return out

    def timed_events(self):
        """What was recorded since the server started, with the time each came:
        (time.monotonic(), "speak" or "cancel", text or None)."""
        with self._lock:
            return list(self._timed)

    def reset(self):
        open(self.log_path, "w").close()

    # -- serving --------------------------------------------------------------

    def _listen(self):
        if os.path.exists(self.socket_path):
            os.unlink(self.socket_path)
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(self.socket_path)
        s.listen(16)
        s.settimeout(0.05)
        self._listener = s

    def _close_listener(self):
        if self._listener is not None:
            self._listener.close()
            self._listener = None
            try:
                os.unlink(self.socket_path)
            except FileNotFoundError:
                pass

    def _drop(self, conn):
        self._clients.discard(conn)
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()

    def _poll_control(self):
        try:
            with open(self.control_path) as f:
                line = f.read().strip()
        except FileNotFoundError:
            return
        if not line or line == self._control_seen:
            return
        self._control_seen = line
        seq, _, mode = line.partition(" ")
        if mode in MODES:
            self.set_mode(mode)
        with open(self.control_path + ".ack.tmp", "w") as f:
            f.write(seq + "\n")
        os.replace(self.control_path + ".ack.tmp", self.control_path + ".ack")

    def _run(self):
        while not self._stopping.is_set():
            self._poll_control()
            listener = self._listener
            if listener is None:
                self._stopping.wait(0.05)
                continue
            try:
                conn, _ = listener.accept()
            except (socket.timeout, OSError):
                continue
            with self._lock:
                if self._listener is not listener:
                    conn.close()
                    continue
                self._clients.add(conn)
                self.connections_made += 1
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _record(self, line, text=None):
        with self._lock:
            with open(self.log_path, "a", encoding="utf-8") as f:
                f.write(line + "\n")
            self._timed.append((time.monotonic(), line.partition("\t")[0], text))

    def _serve(self, conn):
        reader = _Lines(conn)
        try:
            while True:
                line = reader.next()
                if line is None:
                    return
                reply = self._answer(line, reader)
                if reply is None:
                    return
                with self._lock:
                    if conn not in self._clients:
                        return
                    silent = self.mode == "silent"
                if not silent:
                    conn.sendall(reply.encode())
        except OSError:
            pass
        finally:
            with self._lock:
                if conn in self._clients:
                    self._drop(conn)

    def _answer(self, line, reader):
        words = line.split()
        command = [w.upper() for w in words[:3]]
        if command[:1] == ["SPEAK"]:
            with self._lock:
                silent = self.mode == "silent"
            if silent:
                return ""
            reader.conn.sendall(b"230 OK RECEIVING DATA\r\n")
            data = []
            while True:
                raw = reader.next_bytes()
                if raw is None:
                    return None
                if raw == b".":
                    break
                data.append(raw[1:] if raw.startswith(b"..") else raw)
            try:
                text = b"\r\n".join(data).decode("utf-8")
            except UnicodeDecodeError:
                return "501 ERR INVALID ENCODING\r\n"
            self._record("speak\t" + escape(text), text)
            with self._lock:
                msg_id, self._next_id = self._next_id, self._next_id + 1
            return "225-%d\r\n225 OK MESSAGE QUEUED\r\n" % msg_id
        if command[:1] == ["CANCEL"]:
            self._record("cancel")
            return "213 OK CANCELED\r\n"
        if command[:1] == ["QUIT"]:
            return "231 HAPPY HACKING\r\n"
        if command[:3] == ["SET", "SELF", "CLIENT_NAME"]:
            return "208 OK CLIENT NAME SET\r\n"
        if command[:3] == ["SET", "SELF", "PRIORITY"]:
            return "202 OK PRIORITY SET\r\n"
        if command[:1] == ["SET"]:
            return "203 OK SET\r\n"
        return "500 ERR INVALID COMMAND\r\n"


class _Lines:
    """CRLF-terminated lines from a socket."""

    def __init__(self, conn):
        self.conn = conn
        self.buf = b""

    def next_bytes(self):
        while b"\r\n" not in self.buf:
            chunk = self.conn.recv(65536)
            if not chunk:
                return None
            self.buf += chunk
        line, self.buf = self.buf.split(b"\r\n", 1)
        return line

    def next(self):
        raw = self.next_bytes()
        return None if raw is None else raw.decode("utf-8", "replace")


def unescape(s):
    out = []
    i = 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            out.append({"n": "\n", "r": "\r", "t": "\t"}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)
