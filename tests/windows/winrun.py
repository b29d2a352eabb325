"""winrun: the harness's private desktop with 32-bit Wine on top, for the
Windows game folder (tools/windows/build.sh's build-win32/).

Every Windows test takes that folder as argv[1] and prints ok/FAILED lines
and the closing "N passed, M failed" of enginerun.Cases.

The Wine prefix is $KIV_WINEPREFIX when set (tools/windows/test.sh makes one
for the whole suite, since a new prefix costs seconds), else one of the
session's own. The game's data folder in it is emptied before each session.

Scripts run by kiv-run.exe shell out with io.popen and os.execute, which
Windows hands to %ComSpec% /c: in these prefixes ComSpec is unix_shell.exe
(unix_shell.c), which runs the command with the Unix shell and waits for it, so
the Linux Lua tests' shell commands (parec, xdotool, sleep) work unchanged.

    python3 winrun.py prefix DIR
makes such a prefix in DIR.
    python3 winrun.py lua BUILD_WIN32 TEST.lua [ARGS...]
runs one Lua test with kiv-run.exe under Wine and passes as kivtest.py lua does.
"""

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


class WineSession(kivtest.Session):
    """A kivtest Session whose programs are Windows ones, run by Wine."""

    def start(self):
        super().start()
        prefix = os.environ.get("KIV_WINEPREFIX")
        if not prefix:
            prefix = os.path.join(self.dir, "wineprefix")
            make_prefix(prefix, self.env)
        self.env.update(WINEPREFIX=prefix, KIV_COMSPEC_DIR=self.dir, **WINE_ENV)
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

    def stop(self):
        # Ends what this session started in the prefix, and its wineserver.
        if self.env.get("WINEPREFIX"):
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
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
