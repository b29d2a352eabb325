"""game_start: what the start benchmarks share: a Space tapper on the X
display, the game's own folder as staged, and one timed start of the game
to its main menu's prompt."""

import ctypes
import os
import subprocess
import threading
import time

PROMPT = "speak\tCreepstead. Main menu. Select an option from the menu by pressing enter.\n"
XK_SPACE = 0x20


def ms(seconds):
    return seconds * 1000.0


class SpaceTapper:
    """One sender for the whole bench: a thread of this process that taps
    Space through XTest (held 20 ms, then 5 ms up) while it is on. Starting
    xdotool for every tap would load the machine the bench measures. There is
    no window manager: the keys go to the window under the pointer, which the
    game's window covers (the screen's middle) as soon as it is mapped."""

    def __init__(self):
        x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.keycode = x11.XKeysymToKeycode(self.display, XK_SPACE)
        self.on = threading.Event()
        self.quit = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _key(self, down):
        self.xtst.XTestFakeKeyEvent(self.display, self.keycode, 1 if down else 0, 0)
        self.x11.XFlush(self.display)

    def _run(self):
        while not self.quit:
            if not self.on.wait(0.1):
                continue
            self._key(True)
            time.sleep(0.02)
            self._key(False)
            time.sleep(0.005)

    def close(self):
        self.on.clear()
        self.quit = True
        self.thread.join()
        self.x11.XCloseDisplay(self.display)


def game_folder(build):
    """The game's own folder, as staged: its sounds and texts beside it (linked
    from the build), so that its log and files stay in the session."""
    folder = os.path.join(os.environ.get("KIV_TEST_DIR", "/tmp"), "startup-game")
    os.makedirs(folder, exist_ok=True)
    for name in ("sounds", "extras", "README", "credits.txt", "manual.txt"):
        link = os.path.join(folder, name)
        if os.path.exists(os.path.join(build, name)) and not os.path.lexists(link):
            os.symlink(os.path.join(build, name), link)
    return folder


def spoken(text):
    with open(os.environ["KIV_SPEECH_LOG"]) as f:
        return text in f.read()


def peak_memory_kb(pid):
    """The process's peak resident memory so far (VmHWM), in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def game_run(build, tapper, url, folder):
    """One start of the game with Space tapped from the start: the time to the
    main menu's prompt (ms) and the peak memory by then (KiB), or None, None."""
    open(os.environ["KIV_SPEECH_LOG"], "w").close()
    tapper.on.set()
    start = time.monotonic()
    p = subprocess.Popen([os.path.join(build, "game"), "--house-url=" + url], cwd=folder,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = start + 60
    prompt_at = peak = None
    while time.monotonic() < deadline and p.poll() is None:
        if spoken(PROMPT):
            prompt_at = time.monotonic()
            peak = peak_memory_kb(p.pid)
            break
        time.sleep(0.001)
    tapper.on.clear()
    p.terminate()
    p.wait()
    return (ms(prompt_at - start), peak) if prompt_at else (None, None)
