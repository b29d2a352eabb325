"""winetest: builds small Windows programs with mingw and runs them under Wine
inside a harness session (its Xvfb display), for the Windows tests.

The programs are built from the engine's own sources and the stand-ins here,
once per content of those files, into ~/.cache/kiv-win-tests/. Wine uses one
32-bit prefix there, created on first use (about 10 s), or the run's one
prefix $KIV_WINEPREFIX when tools/windows/test.sh made it; either is held by
one test at a time: its windows are shared by every program it runs, and a screen
reader's window left by one test would be found by another.
"""

import fcntl
import hashlib
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
ROOT = os.path.dirname(TESTS)
sys.path.insert(0, os.path.join(TESTS, "process"))

from enginerun import Cases, kivtest  # noqa: E402,F401
from winrun import WINE_ENV  # noqa: E402

CACHE = os.path.join(os.path.expanduser("~"), ".cache", "kiv-win-tests")
CXX = "i686-w64-mingw32-g++-posix"
CC = "i686-w64-mingw32-gcc-posix"
SPEECH = os.path.join(ROOT, "game-kit", "screen-reader")

SPEECH_SOURCES = [os.path.join(SPEECH, f) for f in (
    "screen_reader.cpp", "speech_text.cpp", "com_windows.cpp", "client_library_windows.cpp",
    "jaws_windows.cpp", "nvda_windows.cpp", "sa_windows.cpp", "dolphin_windows.cpp",
    "wineyes_windows.cpp", "sapi_windows.cpp", "not_running_backends_windows.cpp",
    "speech_worker.cpp", "speech_worker_windows.cpp")]
STATIC = ["-static", "-static-libgcc", "-static-libstdc++"]

# name -> (compiler, sources, extra flags, libraries)
PROGRAMS = {
    "speech_probe.exe": (CXX, [os.path.join(HERE, "speech_probe.cpp")] + SPEECH_SOURCES,
                         ["-std=c++17", "-I" + ROOT] + STATIC, ["-lole32", "-loleaut32", "-luuid"]),
    "url_probe.exe": (CXX, [os.path.join(HERE, "url_probe.cpp")] + [
        os.path.join(ROOT, "game-kit", f) for f in (os.path.join("platform", "url_checks.cpp"),
                                                    os.path.join("misc", "file_checks.cpp"),
                                                    os.path.join("platform", "url_opener_windows.cpp"))],
                      ["-std=c++17", "-I" + ROOT] + STATIC, ["-lshell32"]),
    "data_folder_probe.exe": (CXX, [os.path.join(HERE, "data_folder_probe.cpp"),
                                    os.path.join(ROOT, "game-kit", "platform", "user_data_folder_windows.cpp")],
                              ["-std=c++17", "-I" + ROOT] + STATIC, ["-lshell32"]),
    "nvdaControllerClient32.dll": (CC, [os.path.join(HERE, "nvda_standin.c")],
                                   ["-shared", "-Wl,--kill-at"], []),
    "SAAPI32.dll": (CC, [os.path.join(HERE, "sa_standin.c")], ["-shared", "-Wl,--kill-at"], []),
    "dolapi.dll": (CC, [os.path.join(HERE, "dolphin_standin.c")], ["-shared", "-Wl,--kill-at"], []),
    "window_standin.exe": (CC, [os.path.join(HERE, "window_standin.c")], [], []),
    "com_standin.dll": (CC, [os.path.join(HERE, "com_standin.c")], ["-shared", "-Wl,--kill-at"],
                        ["-lole32", "-luuid"]),
}

# The classes com_standin.dll serves: JAWS's under its ProgID, and
# Window-Eyes's application object under its own identifier.
JAWS_PROG_ID = "freedomsci.jawsapi"
JAWS_STANDIN_CLASS = "{5C1E0001-6B1D-4E55-9A10-4B4956545354}"
WINEYES_CLASS = "{76D4F4E6-3E5D-43E8-B9D9-FC58684A6B8C}"
CLASSES = "HKEY_LOCAL_MACHINE\\Software\\Classes"


def require_tools():
    """Ends the test, failed, when this machine lacks what it needs."""
    for tool in (CXX, CC, "wine", "wineserver"):
        if shutil.which(tool) is None:
            print("FAILED %s is not installed (tools/install-deps.sh --test)" % tool)
            sys.exit(1)


def _headers(sources):
    folders = {os.path.dirname(s) for s in sources} | {os.path.join(ROOT, "game-kit", "misc"),
                                                       os.path.join(ROOT, "game-kit", "platform"), HERE}
    return sorted(os.path.join(d, f) for d in folders for f in os.listdir(d) if f.endswith(".h"))


def build(names):
    """Builds the named programs (once per content); returns {name: path}."""
    built = {}
    for name in names:
        compiler, sources, flags, libs = PROGRAMS[name]
        digest = hashlib.sha256(" ".join([compiler] + flags + libs).encode())
        for path in sorted(sources) + _headers(sources):
            with open(path, "rb") as f:
                digest.update(path.encode() + b"\0" + f.read())
        folder = os.path.join(CACHE, "build", name + "-" + digest.hexdigest()[:16])
        target = os.path.join(folder, name)
        if not os.path.exists(target):
            os.makedirs(folder, exist_ok=True)
            partial = target + ".part%d" % os.getpid()
            cmd = [compiler, "-O1", "-Wall", "-Wextra", "-o", partial] + flags + sources + libs
            proc = subprocess.run(cmd, capture_output=True, text=True)
            if proc.returncode != 0:
                raise RuntimeError("building %s failed:\n%s" % (name, proc.stderr))
            os.replace(partial, target)
        built[name] = target
    return built


class Wine:
    """The tests' Wine prefix, held for the life of the object."""

    def __init__(self, session):
        self.session = session
        self._registered = None
        # The run's one prefix when tools/windows/test.sh made it
        # ($KIV_WINEPREFIX), else the tests' own, kept between runs.
        self.prefix = os.environ.get("KIV_WINEPREFIX") or os.path.join(CACHE, "prefix-win32")
        os.makedirs(CACHE, exist_ok=True)
        self._lock = open(os.path.abspath(self.prefix).rstrip("/") + ".lock", "w")
        fcntl.flock(self._lock, fcntl.LOCK_EX)
        self.env = dict(session.env)
        self.env.update(WINEPREFIX=self.prefix, **WINE_ENV)
        # A server left from an earlier run may hold windows of an old display.
        self.stop_server()

    def wait_all(self):
        """Waits until every program of the prefix has ended (the probes'
        own children included)."""
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True)

    def stop_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True)

    def run(self, argv, cwd, extra_env=None, timeout=120):
        """Runs a Windows program; returns (returncode, stdout lines, stderr)."""
        env = dict(self.env)
        env.update(extra_env or {})
        try:
            proc = subprocess.run(["wine"] + argv, cwd=cwd, env=env, timeout=timeout,
                                  stdin=subprocess.DEVNULL, capture_output=True)
        except subprocess.TimeoutExpired:
            return -1, [], "[timed out]"
        out = proc.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
        return proc.returncode, out.splitlines(), proc.stderr.decode(errors="replace")

    def start(self, argv, cwd):
        """Starts a Windows program that prints "ready" once it is set up."""
        proc = subprocess.Popen(["wine"] + argv, cwd=cwd, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = proc.stdout.readline().decode(errors="replace").strip()
        if line != "ready":
            kivtest.stop_process(proc)
            raise RuntimeError("%s did not start: %r" % (argv[0], line))
        return proc

    def register_classes(self, dll, jaws, wineyes, threading="Apartment"):
        """Serves the JAWS and Window-Eyes classes chosen from dll in the
        prefix, in the threading model given; the others are unregistered."""
        if self._registered == (dll, jaws, wineyes, threading):
            return
        server = "Z:" + os.path.abspath(dll).replace("/", "\\")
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
        reg = os.path.join(self.session.dir, "classes.reg")
        with open(reg, "w") as f:
            f.write("\r\n".join(lines))
        rc, out, err = self.run(["regedit", "/S", reg], cwd=self.session.dir)
        if rc != 0:
            raise RuntimeError("regedit failed: " + err)
        self._registered = (dll, jaws, wineyes, threading)

    def close(self):
        if self._registered is not None:
            self.register_classes("", False, False)
        self.stop_server()
        self._lock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def read_log(path):
    """The stand-ins' lines, oldest first; [] when none was written."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="backslashreplace").splitlines()
