"""winrun: the harness's private desktop with 32-bit Wine on top, for the
Windows game folder (tools/windows/build.sh's build-win32/).

Every Windows test takes that folder as argv[1] and prints ok/FAILED lines
and the closing "N passed, M failed" of enginerun.Cases.

Every Windows test runs its programs in a WineSession. The Wine prefix is
$KIV_WINEPREFIX when set (tools/windows/test.sh makes one for the whole suite,
since a new prefix costs seconds), held by one session at a time: its windows
are shared by every program it runs, and a screen reader's window left by one
test would be found by another. Else it is one of the session's own. The
game's data folder in it is emptied before each session.

Scripts run by kiv-run.exe shell out with io.popen and os.execute, which
Windows hands to %ComSpec% /c: in these prefixes ComSpec is unix_shell.exe
(unix_shell.c), which runs the command with the Unix shell and waits for it, so
the Linux Lua tests' shell commands (parec, xdotool, sleep) work unchanged.

    python3 winrun.py prefix DIR
makes such a prefix in DIR.
    python3 winrun.py lua BUILD_WIN32 TEST.lua [ARGS...]
runs one Lua test with kiv-run.exe under Wine and passes as kivtest.py lua does.
"""

import fcntl
import os
import select
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "process"))

from enginerun import Cases, kivtest  # noqa: E402,F401
from sink_recorder import SinkRecorder  # noqa: E402,F401

DATA_FOLDER = os.path.join("VKT Solutions", "Creepstead")


def game_dir():
    return os.path.abspath(sys.argv[1])


def windows_path(path):
    """A Unix path as Windows programs under Wine name it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


WINE_ENV = {"WINEARCH": "win32", "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
ENVIRONMENT_KEY = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"


def make_prefix(prefix, env=None):
    """A new 32-bit prefix whose command interpreter is a Unix shell."""
    env = dict(env or os.environ, WINEPREFIX=prefix, **WINE_ENV)
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=240, check=True)
    # unix_shell.exe (unix_shell.c) runs commands with the Unix shell.
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-Wall", "-o", os.path.join(prefix, "unix_shell.exe"),
                    os.path.join(HERE, "unix_shell.c")], check=True, timeout=120)
    runner = os.path.join(prefix, "unix_shell-run.sh")
    with open(runner, "w") as f:
        f.write('#!/bin/sh\nsh "$1.sh" >"$1.out" 2>"$1.err" </dev/null\n'
                'echo $? >"$1.status.part"\nmv "$1.status.part" "$1.status"\n')
    os.chmod(runner, 0o755)
    # The registry's ComSpec overrides the environment's.
    subprocess.run(["wine", "reg", "add", ENVIRONMENT_KEY, "/v", "ComSpec", "/d",
                    windows_path(os.path.join(prefix, "unix_shell.exe")), "/f"],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
    subprocess.run(["wineserver", "-w"], env=env, timeout=60)


# The classes com_standin.dll serves (tests/windows/com_standin.c): JAWS's
# under its ProgID, and Window-Eyes's application object under its own
# identifier.
JAWS_PROG_ID = "freedomsci.jawsapi"
JAWS_STANDIN_CLASS = "{5C1E0001-6B1D-4E55-9A10-4B4956545354}"
WINEYES_CLASS = "{76D4F4E6-3E5D-43E8-B9D9-FC58684A6B8C}"
CLASSES = "HKEY_LOCAL_MACHINE\\Software\\Classes"


class WineSession(kivtest.Session):
    """A kivtest Session whose programs are Windows ones, run by Wine."""

    def __init__(self, display=True, audio=True, speech=True):
        super().__init__(display=display, audio=audio, speech=speech)
        self._lock = None
        self._registered = None

    def start(self):
        super().start()
        prefix = os.environ.get("KIV_WINEPREFIX")
        if prefix:
            # Held until the session ends: see the module's note.
            self._lock = open(os.path.abspath(prefix).rstrip("/") + ".lock", "w")
            fcntl.flock(self._lock, fcntl.LOCK_EX)
        else:
            prefix = os.path.join(self.dir, "wineprefix")
            make_prefix(prefix, self.env)
        self.env.update(WINEPREFIX=prefix, KIV_COMSPEC_DIR=self.dir, **WINE_ENV)
        # A server left from an earlier session may hold windows of an old display.
        self.stop_server()
        shutil.rmtree(self.appdata_game_folder(), ignore_errors=True)

    def appdata_game_folder(self):
        users = os.path.join(self.env["WINEPREFIX"], "drive_c", "users")
        user = os.environ.get("USER") or "root"
        return os.path.join(users, user, "AppData", "Roaming", DATA_FOLDER)

    def wine(self, exe, args=(), cwd=None, timeout=120, extra_env=None):
        """Runs a Windows program; returns (returncode, stdout, stderr), with
        the line ends of Windows' text mode made "\\n"."""
        rc, out, err = self.run(["wine", exe] + list(args), cwd=cwd, timeout=timeout, extra_env=extra_env)
        return rc, out.replace("\r\n", "\n"), err.replace("\r\n", "\n")

    def popen(self, exe, args=(), cwd=None, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        return subprocess.Popen(["wine", exe] + list(args), cwd=cwd or self.work, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def popen_ready(self, exe, args=(), cwd=None, extra_env=None):
        """Starts a Windows program that prints "ready" once it is set up."""
        env = dict(self.env)
        env.update(extra_env or {})
        proc = subprocess.Popen(["wine", exe] + list(args), cwd=cwd or self.work, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = proc.stdout.readline().decode(errors="replace").strip()
        if line != "ready":
            kivtest.stop_process(proc)
            raise RuntimeError("%s did not start: %r" % (exe, line))
        return proc

    def wait_all(self):
        """Waits until every program of the prefix has ended (the programs'
        own children included)."""
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True, timeout=120)

    def stop_server(self):
        """Ends every program of the prefix, and its wineserver."""
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True, timeout=60)

    def register_classes(self, dll, jaws, wineyes, threading="Apartment"):
        """Serves the JAWS and Window-Eyes classes chosen from dll in the
        prefix, in the threading model given; the others are unregistered.
        The session takes them out again when it ends."""
        if self._registered == (dll, jaws, wineyes, threading):
            return
        server = windows_path(dll)
        lines = ["REGEDIT4", ""]
        for wanted, keys in ((jaws, ["%s\\%s" % (CLASSES, JAWS_PROG_ID),
                                     "%s\\CLSID\\%s" % (CLASSES, JAWS_STANDIN_CLASS)]),
                             (wineyes, ["%s\\CLSID\\%s" % (CLASSES, WINEYES_CLASS)])):
            for key in keys:
                lines += ["[-%s]" % key, ""]
            if not wanted:
                continue
            if keys[0].endswith(JAWS_PROG_ID):
                lines += ["[%s\\CLSID]" % keys[0], '@="%s"' % JAWS_STANDIN_CLASS, ""]
            lines += ["[%s\\InprocServer32]" % keys[-1],
                      '@="%s"' % server.replace("\\", "\\\\"), '"ThreadingModel"="%s"' % threading, ""]
        reg = os.path.join(self.dir, "classes.reg")
        with open(reg, "w") as f:
            f.write("\r\n".join(lines))
        rc, out, err = self.wine("regedit", ["/S", reg], cwd=self.dir)
        if rc != 0:
            raise RuntimeError("regedit failed: " + err)
        self._registered = (dll, jaws, wineyes, threading)

    def stop(self):
        # A shared prefix keeps no class of this session's; then what the
        # session started there ends, with its wineserver.
        try:
            if self.env.get("WINEPREFIX"):
                try:
                    if self._registered is not None:
                        self.register_classes("", False, False)
                finally:
                    self.stop_server()
        finally:
            if self._lock is not None:
                self._lock.close()
                self._lock = None
            super().stop()


def tone(path, seconds, freq=440):
    subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "1", path, "synth", str(seconds),
                    "sine", str(freq)], check=True, capture_output=True)
    return path


def xdo(session, *args):
    return subprocess.run(["xdotool"] + list(args), env=session.env, capture_output=True,
                          text=True, timeout=30).stdout


def find_window(session, title, proc, timeout=60):
    """The window's id once it shows, focused; None if the program ends first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and proc.poll() is None:
        out = xdo(session, "search", "--limit", "1", "--name", "^%s$" % title).split()
        if out:
            xdo(session, "windowfocus", "--sync", out[0])
            return out[0]
        time.sleep(0.05)
    return None


class LineReader:
    """A running program's standard output, a line at a time, with a time-out."""

    def __init__(self, proc):
        self.proc = proc
        self.buffer = b""

    def line(self, timeout=60):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode(errors="replace").rstrip("\r")


def run_lua_test(game, script, args=()):
    kiv_run = os.path.join(os.path.abspath(game), "kiv-run.exe")
    script = os.path.abspath(script)
    name = os.path.basename(script)
    with WineSession() as s:
        rc, out, err = s.wine(kiv_run, [script] + list(args), timeout=280)
        log = s.errors_log()
    return kivtest.lua_verdict(name + " under Wine", "kiv-run.exe", rc, out, err, log)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "prefix":
        make_prefix(os.path.abspath(sys.argv[2]))
        sys.exit(0)
    if len(sys.argv) >= 4 and sys.argv[1] == "lua":
        sys.exit(run_lua_test(sys.argv[2], sys.argv[3], sys.argv[4:]))
    print(__doc__)
    sys.exit(2)
