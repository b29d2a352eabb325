#!/usr/bin/env python3
"""kivtest: runs the real engine in a private desktop for tests.

A Session gives each test its own folder with HOME and XDG folders, its own
X server (Xvfb), its own PulseAudio server with one null sink (kiv_sink, whose
monitor can be recorded with parec), and its own speech server (the fake SSIP
server of fake_ssip.py, reached through SPEECHD_ADDRESS). Asked for, it also
has a braille display: a real brltty with its Virtual driver and the display
of braille_fixture.py, reached through BRLAPI_HOST; without one BRLAPI_HOST
names a loopback port nothing listens on. Nothing of the machine's own
desktop, sound, speech or braille is touched.

Command line:
    kivtest.py lua KIV_RUN TEST.lua [ARGS...]
runs one Lua test file with kiv-run inside a session and passes when the
script printed "N passed, 0 failed", kiv-run exited with 0 and errors.log
holds no "ERR: " line.
    kivtest.py run COMMAND [ARGS...]
runs any command inside a session (benchmarks use it) and exits with its status.
"""

import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, HERE)

SINK = "kiv_sink"
# Read only by sanitizer builds. Allegro's WAV loader asks for SIZE_MAX on a
# truncated file, which must fail as a load, not end the process.
ASAN_OPTIONS = "detect_odr_violation=0:allocator_may_return_null=1"


def _wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise RuntimeError("timed out waiting for " + what)


def stop_process(proc):
    """Ends a process we started: politely, then for good after 5 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Session:
    """A private desktop: X server, audio server and speech server."""

    def __init__(self, display=True, audio=True, speech=True, braille=False):
        self.want_display = display
        self.want_audio = audio
        self.want_speech = speech
        self.want_braille = braille
        self.procs = []
        self.speech = None
        self.braille = None
        self.dir = tempfile.mkdtemp(prefix="kivtest-")
        self.work = os.path.join(self.dir, "work")
        self.env = {}

    # -- set-up -------------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        for d in (self.work, home, runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = {
            k: v
            for k, v in os.environ.items()
            if not k.startswith(("DISPLAY", "PULSE", "SPEECHD", "XDG_", "WAYLAND", "BRLAPI_", "WINDOWPATH"))
        }
        env.update(
            HOME=home,
            XDG_DATA_HOME=os.path.join(home, ".local", "share"),
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            XDG_RUNTIME_DIR=runtime,
            KIV_TEST_DIR=self.dir,
            KIV_TESTS=TESTS,
            LUA_PATH=os.path.join(TESTS, "lua", "?.lua") + ";;",
            # Only read by sanitizer builds: the system's GL and X libraries keep
            # state until exit (see lsan.supp and sanitizer_env()).
            ASAN_OPTIONS=ASAN_OPTIONS,
            LSAN_OPTIONS="suppressions=%s:print_suppressions=0" % os.path.join(TESTS, "lsan.supp"),
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1",
        )
        self.env = env
        if self.want_display:
            self._start_xvfb()
        if self.want_audio:
            self._start_pulse()
        if self.want_speech:
            self._start_speech()
        self._start_braille()

    def _start_xvfb(self):
        # A display number drawn at random, not the lowest free one: whatever
        # an ended session left sending keys to its display must never reach
        # the next session's window.
        for _ in range(20):
            number = self._try_xvfb(":%d" % random.randint(1000, 30000))
            if number:
                self.env["DISPLAY"] = ":" + number
                return
        raise RuntimeError("Xvfb did not start: see xvfb.log")

    def _try_xvfb(self, display):
        """Starts Xvfb on display; its number once it listens, or None."""
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", display, "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset", "-ardelay", "300", "-arinterval", "40"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.dir, "xvfb.log"), "a"))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            stop_process(proc)  # taken by another server, or failed
            return None
        self.procs.append(proc)
        return number.decode().strip()

    def _start_pulse(self):
        sock = os.path.join(self.dir, "pulse.sock")
        proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--disallow-exit", "--use-pid-file=no", "--disable-shm=yes",
             "-L", "module-null-sink sink_name=%s rate=44100 channels=2" % SINK,
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % sock],
            env=self.env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.dir, "pulse.log"), "w"))
        self.procs.append(proc)
        self.env["PULSE_SERVER"] = "unix:" + sock
        self.env["PULSE_SINK"] = SINK
        self.env["KIV_SINK"] = SINK

        def ready():
            if proc.poll() is not None:
                raise RuntimeError("pulseaudio exited: see pulse.log")
            return subprocess.run(["pactl", "info"], env=self.env,
                                  stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
        _wait_for(ready, 20, "pulseaudio")

    def _start_speech(self):
        try:
            import fake_ssip
        except ImportError:
            return
        self.speech = fake_ssip.FakeSSIP(os.path.join(self.dir, "ssip.sock"),
                                         os.path.join(self.dir, "speech.log"))
        self.speech.start()
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + self.speech.socket_path
        self.env["SPEECHD_CMD"] = os.path.join(self.dir, "no-speech-dispatcher")
        self.env["KIV_SPEECH_LOG"] = self.speech.log_path

    def _start_braille(self):
        import braille_fixture
        if not self.want_braille:
            self.env.update(BRLAPI_HOST="127.0.0.1:%d" % braille_fixture.free_brlapi_port(), BRLAPI_AUTH="none")
            return
        self.braille = braille_fixture.BrailleDisplay(self.dir)
        self.env.update(self.braille.start(self.env))
        self.procs.append(self.braille.proc)

    def stop(self):
        self._end_leftovers()
        if self.speech is not None:
            self.speech.stop()
            self.speech = None
        if self.braille is not None:
            self.braille.stop()
            self.braille = None
        for proc in reversed(self.procs):
            stop_process(proc)
        self.procs = []
        if os.environ.get("KIV_KEEP_TEST_DIR"):
            print("test folder kept:", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    def _end_leftovers(self):
        """Kills what the test left running in this session, found by the
        session's own KIV_TEST_DIR in its environment. A background shell still
        waiting to send keys would otherwise type into the next session, whose
        X server may get the same display number."""
        marker = b"\0KIV_TEST_DIR=" + self.dir.encode() + b"\0"
        own = {p.pid for p in self.procs} | {os.getpid()}
        for _ in range(3):  # a shell may start another child while we look
            found = False
            for entry in os.listdir("/proc"):
                if not entry.isdigit() or int(entry) in own:
                    continue
                try:
                    with open("/proc/%s/environ" % entry, "rb") as f:
                        environ = b"\0" + f.read()
                    if marker in environ:
                        os.kill(int(entry), signal.SIGKILL)
                        found = True
                except OSError:
                    pass
            if not found:
                break

    # -- running ------------------------------------------------------------

    def run(self, argv, timeout=120, cwd=None, extra_env=None):
        """Runs argv in the session; returns (returncode, stdout, stderr)."""
        env = dict(self.env)
        env.update(sanitizer_env(argv[0]))
        if extra_env:
            env.update(extra_env)
        try:
            proc = subprocess.run(argv, cwd=cwd or self.work, env=env, timeout=timeout,
                                  stdin=subprocess.DEVNULL, capture_output=True)
        except subprocess.TimeoutExpired as e:
            return (-1, (e.stdout or b"").decode(errors="replace"),
                    (e.stderr or b"").decode(errors="replace") + "\n[timed out]")
        return (proc.returncode, proc.stdout.decode(errors="replace"),
                proc.stderr.decode(errors="replace"))

    def errors_log(self, cwd=None):
        path = os.path.join(cwd or self.work, "errors.log")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read().decode("latin-1")


_SANITIZED = {}
DRI_DRIVER = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"


def sanitizer_env(program):
    """Extra environment for an AddressSanitizer build of our programs.

    Mesa's software GL driver is unloaded when the window closes, and the
    allocations it keeps until exit then have no module LeakSanitizer could
    match against lsan.supp. Preloaded, it stays and is recognised.
    """
    if program not in _SANITIZED:
        try:
            out = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
        except OSError:
            out = ""
        _SANITIZED[program] = "libasan" in out
    if not _SANITIZED[program] or not os.path.exists(DRI_DRIVER):
        return {}
    return {"LD_PRELOAD": DRI_DRIVER,
            "ASAN_OPTIONS": ASAN_OPTIONS + ":verify_asan_link_order=0"}


SUMMARY = re.compile(r"^(?:\w+: )?(\d+) passed, (\d+) failed(?:, \d+ skipped)?$", re.M)


def run_lua_test(kiv_run, script, args=()):
    kiv_run, script = os.path.abspath(kiv_run), os.path.abspath(script)
    name = os.path.basename(script)
    with Session() as s:
        rc, out, err = s.run([kiv_run, script] + list(args), timeout=280)
        log = s.errors_log()
    return lua_verdict(name, "kiv-run", rc, out, err, log)


def lua_verdict(name, program, rc, out, err, log):
    """Prints a Lua test's output and its verdict: passed only with status 0,
    a summary line with no failure and no "ERR: " line in errors.log."""
    sys.stdout.write(out)
    if err.strip():
        sys.stdout.write("--- stderr ---\n" + err)
    problems = []
    if rc != 0:
        problems.append("%s exited with %d" % (program, rc))
    found = SUMMARY.findall(out)
    if not found:
        problems.append("no summary line")
    elif int(found[-1][1]) != 0:
        problems.append("%s failed case(s)" % found[-1][1])
    if log and "ERR: " in log:
        problems.append("errors.log: " + log.strip())
    if problems:
        print("%s: FAILED (%s)" % (name, "; ".join(problems)))
        return 1
    print("%s: ok" % name)
    return 0


def run_command(argv):
    if os.path.exists(argv[0]):
        argv = [os.path.abspath(argv[0])] + argv[1:]
    with Session() as s:
        env = dict(s.env)
        env.update(sanitizer_env(argv[0]))
        return subprocess.run(argv, cwd=s.work, env=env, stdin=subprocess.DEVNULL).returncode


def main(argv):
    if len(argv) >= 3 and argv[0] == "lua":
        return run_lua_test(argv[1], argv[2], argv[3:])
    if len(argv) >= 2 and argv[0] == "run":
        return run_command(argv[1:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(1))
    sys.exit(main(sys.argv[1:]))
