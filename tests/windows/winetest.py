"""winetest: builds small Windows programs with mingw, for the Windows tests
that run them in a winrun.WineSession.

The programs are built from the engine's own sources and the stand-ins here,
once per content of those files, into ~/.cache/kiv-win-tests/.
"""

import hashlib
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
ROOT = os.path.dirname(TESTS)

CACHE = os.path.join(os.path.expanduser("~"), ".cache", "kiv-win-tests")
CXX = "i686-w64-mingw32-g++-posix"
CC = "i686-w64-mingw32-gcc-posix"
SPEECH = os.path.join(ROOT, "game-kit", "screen-reader")

SPEECH_SOURCES = [os.path.join(SPEECH, f) for f in (
    "screen_reader.cpp", "speech_text.cpp", "com_windows.cpp", "client_library_windows.cpp",
    "jaws_windows.cpp", "nvda_windows.cpp", "sa_windows.cpp", "dolphin_windows.cpp",
    "wineyes_windows.cpp", "sapi_windows.cpp", "not_running_backends_windows.cpp",
    "speech_worker.cpp", "speech_worker_windows.cpp", "braille_display_windows.cpp")]
STATIC = ["-static", "-static-libgcc", "-static-libstdc++"]

# NVDA's controller interface, whose RPC stubs widl makes: the client's for
# the engine's NVDA back-end, the server's for the stand-in NVDA.
WIDL = "i686-w64-mingw32-widl"
NVDA_IDL = os.path.join(SPEECH, "nvda_controller.idl")
NVDA_ACF = os.path.join(SPEECH, "nvda_controller.acf")
STUB_OPTIONS = {"client": ["--prefix-client=nvda_rpc_", "-c", "-C"],
                "server": ["--prefix-server=standin_", "-s", "-S"]}

# name -> (compiler, sources, extra flags, libraries[, the RPC stub it needs])
PROGRAMS = {
    "speech_probe.exe": (CXX, [os.path.join(HERE, "speech_probe.cpp")] + SPEECH_SOURCES,
                         ["-std=c++17", "-I" + ROOT] + STATIC, ["-lole32", "-loleaut32", "-luuid", "-lrpcrt4"],
                         "client"),
    "url_probe.exe": (CXX, [os.path.join(HERE, "url_probe.cpp")] + [
        os.path.join(ROOT, "game-kit", f) for f in (os.path.join("platform", "url_checks.cpp"),
                                                    os.path.join("misc", "file_checks.cpp"),
                                                    os.path.join("platform", "url_opener_windows.cpp"))],
                      ["-std=c++17", "-I" + ROOT] + STATIC, ["-lshell32"]),
    "data_folder_probe.exe": (CXX, [os.path.join(HERE, "data_folder_probe.cpp"),
                                    os.path.join(ROOT, "game-kit", "platform", "user_data_folder_windows.cpp")],
                              ["-std=c++17", "-I" + ROOT] + STATIC, ["-lshell32"]),
    "nvda_standin.exe": (CC, [os.path.join(HERE, "nvda_standin.c")], [], ["-lrpcrt4"], "server"),
    "SAAPI32.dll": (CC, [os.path.join(HERE, "sa_standin.c")], ["-shared", "-Wl,--kill-at"], []),
    "dolapi.dll": (CC, [os.path.join(HERE, "dolphin_standin.c")], ["-shared", "-Wl,--kill-at"], []),
    "window_standin.exe": (CC, [os.path.join(HERE, "window_standin.c")], [], []),
    "com_standin.dll": (CC, [os.path.join(HERE, "com_standin.c")], ["-shared", "-Wl,--kill-at"],
                        ["-lole32", "-luuid"]),
}


def require_tools():
    """Ends the test, failed, when this machine lacks what it needs."""
    for tool in (CXX, CC, WIDL, "wine", "wineserver"):
        if shutil.which(tool) is None:
            print("FAILED %s is not installed (tools/install-deps.sh --test)" % tool)
            sys.exit(1)


def _headers(sources):
    folders = {os.path.dirname(s) for s in sources} | {os.path.join(ROOT, "game-kit", "misc"),
                                                       os.path.join(ROOT, "game-kit", "platform"), HERE}
    return sorted(os.path.join(d, f) for d in folders for f in os.listdir(d) if f.endswith(".h"))


def _rpc_stub(side):
    """NVDA's controller stub for side ("client" or "server"), made and
    compiled once per content of the definition: (its header's folder, the
    object). The client's header is named as the engine's sources include it."""
    digest = hashlib.sha256(side.encode())
    for path in (NVDA_IDL, NVDA_ACF):
        with open(path, "rb") as f:
            digest.update(f.read())
    folder = os.path.join(CACHE, "build", "nvda_controller-%s-%s" % (side, digest.hexdigest()[:16]))
    headers = os.path.join(folder, "include")
    header_dir = os.path.join(headers, "game-kit", "screen-reader")
    stub = os.path.join(folder, "nvda_controller_%s.c" % side)
    target = os.path.join(folder, "nvda_controller_%s.o" % side)
    if not os.path.exists(target):
        os.makedirs(header_dir, exist_ok=True)
        cmd = [WIDL, "-m32", "-Oif", "--acf=" + NVDA_ACF, "-h", "-H",
               os.path.join(header_dir, "nvda_controller.h")] + STUB_OPTIONS[side] + [stub, NVDA_IDL]
        partial = target + ".part%d" % os.getpid()
        for step in (cmd, [CC, "-O1", "-c", "-o", partial, "-I" + header_dir, stub]):
            proc = subprocess.run(step, capture_output=True, text=True)
            if proc.returncode != 0:
                raise RuntimeError("making NVDA's %s stub failed:\n%s" % (side, proc.stderr))
        os.replace(partial, target)
    include = headers if side == "client" else header_dir
    return include, target


def build(names):
    """Builds the named programs (once per content); returns {name: path}."""
    built = {}
    for name in names:
        compiler, sources, flags, libs = PROGRAMS[name][:4]
        extra = []
        if len(PROGRAMS[name]) > 4:
            include, stub = _rpc_stub(PROGRAMS[name][4])
            flags = flags + ["-I" + include]
            extra = [stub]
        digest = hashlib.sha256(" ".join([compiler] + flags + libs).encode())
        for path in sorted(sources) + _headers(sources) + extra:
            with open(path, "rb") as f:
                digest.update(path.encode() + b"\0" + f.read())
        folder = os.path.join(CACHE, "build", name + "-" + digest.hexdigest()[:16])
        target = os.path.join(folder, name)
        if not os.path.exists(target):
            os.makedirs(folder, exist_ok=True)
            partial = target + ".part%d" % os.getpid()
            cmd = [compiler, "-O1", "-Wall", "-Wextra", "-o", partial] + flags + sources + extra + libs
            proc = subprocess.run(cmd, capture_output=True, text=True)
            if proc.returncode != 0:
                raise RuntimeError("building %s failed:\n%s" % (name, proc.stderr))
            os.replace(partial, target)
        built[name] = target
    return built


# What the stand-ins record of a braille display.
BRAILLE_CALLS = ("nvda brailleMessage", "sa BrlShowTextA")


def as_wanted(got, wanted):
    """got without the braille lines when wanted has none: speaking also shows
    each text on the reader's display, which only the braille cases check."""
    if any(line.startswith(BRAILLE_CALLS) for line in wanted):
        return got
    return [line for line in got if not line.startswith(BRAILLE_CALLS)]


def read_log(path):
    """The stand-ins' lines, oldest first; [] when none was written."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="backslashreplace").splitlines()
