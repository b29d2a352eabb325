"""frontend: helpers for tests of the game's front-end scripts.

A HouseServer is a real HTTP server on loopback that serves the house
description (or misbehaves on request). A game folder is a private copy of
the engine with an extras folder, run from that folder like the staged game.
A Player drives a running engine with real keys, each sent when the speech
server has heard a given text.
"""

import http.server
import os
import re
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time

from enginerun import kivtest

# Each menu's prompt names it first.
MAIN_PROMPT = "Creepstead. Main menu. Select an option from the menu by pressing enter."
ROOM_PROMPT = "Rooms of the house. Select a room of the house"
SETTINGS_PROMPT = "Settings."


def games_prompt(room):
    """The game list's prompt in a room, by its spoken name."""
    return room + ". Select a game from this room..."


def options_prompt(game):
    """A game's options' prompt, by its spoken name."""
    return game + ". Select an option from the menu"


class HouseServer:
    """Serves `body` (bytes) with `status` at every path. mode "hang" accepts
    and never answers; "normal" answers."""

    def __init__(self, certificate=None):
        self.body = b"[]"
        self.status = 200
        self.mode = "normal"
        self.requests = 0
        self._release = threading.Event()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.requests += 1
                if outer.mode == "hang":
                    outer._release.wait(60)
                    return
                self.send_response(outer.status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(outer.body)))
                self.end_headers()
                try:
                    self.wfile.write(outer.body)
                except OSError:
                    pass

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        scheme = "http"
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
            scheme = "https"
        self.url = "%s://127.0.0.1:%d/creepstead.json" % (scheme, self.port)
        self._thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._release.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        return False


class RawServer:
    """A TCP server on loopback that runs behaviour(connection, server) on a
    thread of its own for each connection: for replies no HTTP server would
    send. `released` is set when the server closes, so a behaviour that waits
    or sends for ever stops then; `url` is an http address of it."""

    def __init__(self, behaviour):
        self.behaviour = behaviour
        self.released = threading.Event()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.url = "http://127.0.0.1:%d/creepstead.json" % self.port
        self._thread = threading.Thread(target=self._accept, daemon=True)

    def _accept(self):
        while not self.released.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        try:
            with connection:
                self.behaviour(connection, self)
        except OSError:
            pass

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self.released.set()
        try:
            self.listener.shutdown(socket.SHUT_RDWR)  # wakes the accept
        except OSError:
            pass
        self.listener.close()
        return False


def closed_port_url():
    """An address on loopback where nothing listens."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return "http://127.0.0.1:%d/creepstead.json" % port


def certificate(folder, names):
    """A self-signed certificate for names ("IP:127.0.0.1", "DNS:localhost"),
    made with openssl; returns (certificate file, key file)."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=kivtest",
                    "-addext", "subjectAltName=" + ",".join(names)], check=True, capture_output=True)
    return cert, key


def game_folder(build_dir, programs=("kiv-run",)):
    """A private folder holding copies of the programs and an empty extras
    folder; returns its path. Remove it with shutil.rmtree when done. The
    engine's resources folder is the folder of its executable, so a test that
    writes files there ("manual.txt", "credits.txt") does so in such a copy,
    never in the build folder other tests share."""
    folder = tempfile.mkdtemp(prefix="kiv-game-")
    for p in programs:
        shutil.copy2(os.path.join(build_dir, p), os.path.join(folder, p))
    os.makedirs(os.path.join(folder, "extras"))
    return folder


def write_minigame(folder, identifier, body):
    """A mini-game module `identifier` in folder/extras, whose entry function
    runs `body` (Lua)."""
    name = identifier.replace(" ", "_")
    with open(os.path.join(folder, "extras", name), "w") as f:
        f.write("function run_game_%s()\n%s\nend\n" % (name, body))


def sound_file(path, seconds=0.05):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "1", path, "synth", str(seconds),
                    "sine", "440"], check=True, capture_output=True)


def data_folder(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "VKT Solutions", "Creepstead")


def cache_file(session):
    return os.path.join(data_folder(session), "house.json")


def where_stuck(pid):
    """The threads' stacks of a program that did not end, for the failure
    message (empty when gdb cannot attach)."""
    try:
        return subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt 12"],
                              capture_output=True, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return b""


# What carries state in the games' speech: lives, scores and results.
STATE_TEXT = (r"\b\d+ (lives?|life)\b|^One life|\bScore:? -?\d|You won|You lost|You escaped|caught you|Time is up"
              r"|is over|best score")


def cut_off(session, pattern, within=0.5):
    """The texts matching the regular expression `pattern` (searched) that a
    cancel stopped within `within` seconds of their being spoken: state the
    player never heard whole."""
    rx = re.compile(pattern)
    events = session.speech.timed_events()
    cut = []
    for i, (when, kind, text) in enumerate(events):
        if kind != "speak" or not rx.search(text):
            continue
        for later, later_kind, _ in events[i + 1:]:
            if later - when > within:
                break
            if later_kind == "cancel":
                cut.append(text)
                break
    return cut


class Player:
    """Runs argv in the session and plays it with real keys."""

    def __init__(self, session, argv, cwd, title, extra_env=None):
        self.session = session
        self.title = title
        env = dict(session.env)
        env.update(kivtest.sanitizer_env(argv[0]))
        env.update(extra_env or {})
        self.env = env
        self.cwd = cwd
        session.speech.reset()
        self.heard = 0
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.wid = None
        # The first text that never came. A play is a chain of steps, so once
        # one is missed the rest are not waited for: the report names the
        # step that failed, not a run that timed out.
        self.missed = None

    def xdo(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=30).stdout

    def _poll(self, test, timeout, every=0.02):
        """The first true test() within timeout seconds, asked every `every`
        seconds; None when the time is up or the program ended first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = test()
            if found:
                return found
            if self.proc.poll() is not None:
                return None
            time.sleep(every)
        return None

    def _press_until(self, press, timeout, answered):
        """press() again and again until answered(deadline), which waits for
        the answer to one press, returns something true; that, or None when
        the time is up or the program ended."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.proc.poll() is None:
            press()
            found = answered(deadline)
            if found:
                return found
        return None

    def focus(self, timeout=60):
        def window():
            return self.xdo("search", "--limit", "1", "--name", "^%s$" % self.title).split()
        found = self._poll(window, timeout)
        if not found:
            return False
        self.wid = found[0]
        self.xdo("windowfocus", "--sync", self.wid)
        return True

    def hold(self, key, seconds=0.15):
        """A key held long enough for a polling loop to see it."""
        self.xdo("keydown", key, "sleep", str(seconds), "keyup", key)

    def skip_logo(self, key="space", prompt=MAIN_PROMPT, timeout=60):
        """Holds key until the main menu speaks: the logo reads the keyboard
        only once the house has loaded. True when the menu came."""
        return self.hold_until(key, prompt, timeout)

    def hold_until(self, key, text, timeout=60, first_wait=0.0, every=0.5):
        """Holds key again and again, `every` seconds, until `text` is spoken:
        for a game that reads the key only once it is ready for it. With
        first_wait, waits that long for the text before the first key, in case
        it comes by itself. True when it came."""
        if self.missed is not None:
            return False
        if first_wait and self._wait_for(text, first_wait):
            return True
        if self._press_until(lambda: self.hold(key), timeout, lambda deadline: self._wait_for(text, every)):
            return True
        self.missed = text
        return False

    def press_until_like(self, key, pattern, timeout=20, every=1.5, seconds=0.15):
        """Holds key, again every `every` seconds, until a text that matches
        the regular expression `pattern` whole is spoken after what was heard:
        for a key that a polling loop can miss while it draws or speaks, and
        whose repeat does no harm (Space reads a message again). Returns the
        match, or None (and it counts as missed)."""
        if self.missed is not None:
            return None
        rx = re.compile(pattern)

        def answered(deadline):
            return self._poll(lambda: self._next_said(rx.fullmatch), min(deadline - time.monotonic(), every))
        m = self._press_until(lambda: self.hold(key, seconds), timeout, answered)
        if m:
            return m
        self.missed = pattern
        return None

    def press_until_exit(self, key, timeout=20, every=1.5, seconds=0.15):
        """Holds key, again every `every` seconds, until the program ends: for
        the key that closes a game's last message. True when it ended."""
        def ended(deadline):
            try:
                self.proc.wait(timeout=every)
                return True
            except subprocess.TimeoutExpired:
                return False
        self._press_until(lambda: self.hold(key, seconds), timeout, ended)
        return self.proc.poll() is not None

    def keys(self, *names):
        """Each key held 0.12 s, then 0.06 s before the next. A loop that polls
        key_pressed loses a tap whose press and release both come between two
        of its polls, as they do on a loaded machine; a menu reading events
        sees one press either way."""
        steps = []
        for name in names:
            steps += ["keydown", name, "sleep", "0.12", "keyup", name, "sleep", "0.06"]
        self.xdo(*steps)

    def texts(self):
        return [t for kind, t in self.session.speech.events() if kind == "speak"]

    def hear(self, text, timeout=60):
        """Waits until `text` is spoken after what was heard before; True if so.
        False at once after a text was missed."""
        if self.missed is not None:
            return False
        if self._wait_for(text, timeout):
            return True
        self.missed = text
        return False

    def _next_said(self, test):
        """The first true test(text) of the texts spoken after those heard;
        that text then counts as heard. None when no text passes yet."""
        said = self.texts()
        for i in range(self.heard, len(said)):
            found = test(said[i])
            if found:
                self.heard = i + 1
                return found
        return None

    def _wait_for(self, text, timeout):
        if not self._poll(lambda: self._next_said(lambda t: t == text), timeout):
            return False
        # A menu speaks before it listens: give it a moment.
        time.sleep(0.25)
        return True

    def hear_like(self, pattern, timeout=60, note=True):
        """Waits for a text that matches the regular expression `pattern`
        whole, after what was heard before; returns the match, or None (and it
        counts as missed unless note is false)."""
        if self.missed is not None:
            return None
        rx = re.compile(pattern)
        m = self._poll(lambda: self._next_said(rx.fullmatch), timeout)
        if m:
            return m
        if note:
            self.missed = pattern
        return None

    def hear_starting(self, prefix, timeout=60):
        """Waits for a text beginning with `prefix` after what was heard
        before; returns the whole text, or None (and it counts as missed)."""
        if self.missed is not None:
            return None
        text = self._poll(lambda: self._next_said(lambda t: t if t.startswith(prefix) else None), timeout)
        if text:
            return text
        self.missed = prefix + "..."
        return None

    def open_game(self, room, game, first_text=None, skip_walk_in=True, timeout=60):
        """From the main menu (after skip_logo, or when a run or the menus
        have brought it back), plays `game` of `room`, both named as the menus
        say them ("back yard", "chime hunt"): "Single game play", the room, its
        walk-in sound (cut short with Space, or waited out), the game, "Play".
        No key goes to a menu before its prompt is heard, and an item is found
        by its first letter (Down for one that starts with no free letter)
        until the menu says it, so the room's place in the house and the
        length of its walk-in do not matter. True once a text starting with
        `first_text` (the game's first, e.g. its title) is heard, or without
        it once Play is chosen; else False, and report() names the step."""
        if self.missed is not None:
            return False
        place = re.compile(r"\d+ of \d+")  # said after an item when the player asked for places
        # Menus take I, K and Q for moving and leaving; the other letters find items.
        free_letters = set("abcdefghjlmnoprstuvwxyz")
        # Presses of one key before the item counts as absent: more items
        # than any menu of the house holds starting with one letter.
        most_presses = 100

        def reached(prompt, already):
            """Marks the prompt heard: said after what was heard, or, when
            `already`, among the last two texts heard before."""
            said = self.texts()
            if already:
                for i in range(len(said) - 1, max(0, self.heard - 2) - 1, -1):
                    if said[i] == prompt:
                        self.heard = i + 1
                        return True
            return self._wait_for(prompt, timeout)

        def item_said(wait):
            """The last item text said after what was heard (the menu's
            current item), waiting up to `wait` seconds for one; all of it
            then counts as heard."""
            def latest():
                said = self.texts()
                items = [t for t in said[self.heard:] if not place.fullmatch(t)]
                if items:
                    self.heard = len(said)
                    return items[-1]
                return None
            found = self._poll(latest, wait)
            if found:
                # A second text the menu was still saying.
                time.sleep(0.1)
                return latest() or found
            return None

        def choose(prompt, item, already=False, walk_in=False):
            step = "the item %r after %r" % (item, prompt)
            if walk_in and skip_walk_in:
                # Space cuts the walk-in short; in the list it only stops an item's sound.
                ok = self._press_until(lambda: self.hold("space"), timeout,
                                       lambda deadline: self._wait_for(prompt, 1.0))
            else:
                ok = reached(prompt, already)
            if not ok:
                self.missed = prompt
                return False
            current = item_said(timeout)
            first = item.lstrip()[:1].lower()
            key = first if first in free_letters else "Down"
            for _ in range(most_presses):
                if current == item or current is None:
                    break
                self.keys(key)
                current = item_said(10)
            if current != item:
                self.missed = step
                return False
            self.keys("Return")
            return True

        if not (choose(MAIN_PROMPT, "Single game play", already=True) and choose(ROOM_PROMPT, room)
                and choose(games_prompt(room), game, walk_in=True) and choose(options_prompt(game), "Play")):
            return False
        return first_text is None or self.hear_starting(first_text, timeout) is not None

    def report(self, last=8):
        """What a failed step shows: the missed text and the last ones heard."""
        return "missed %r; heard last: %r" % (self.missed, self.texts()[-last:])

    def finish(self, timeout=60):
        """Waits for the end; returns (status, stdout, stderr, errors.log).
        After a missed text the game is not waited for long: it is stuck."""
        if self.missed is not None:
            timeout = min(timeout, 5)
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            stacks = where_stuck(self.proc.pid)
            kivtest.stop_process(self.proc)
            out, err = self.proc.communicate()
            err += b"\n[timed out]\n" + stacks
        log = self.session.errors_log(self.cwd) or ""
        return self.proc.returncode, out.decode(errors="replace"), err.decode(errors="replace"), log



# Mini-games that misbehave on the way out: (identifier, what it does, a
# regular expression for each line errors.log must hold after "The mini-game
# <identifier> "; none for a game that breaks nothing). Each first notes its
# name in runs.txt. Whatever the error value, and whatever the game did to
# the front end's globals, the menus and runs go on.
def _stopped(text):
    return re.escape("stopped because of an error: " + text) + "$"


def _changed(names):
    return re.escape("changed globals of the front end, now put back: " + names) + "$"


BAD_TOSTRING = 'error(setmetatable({}, {__tostring = function() error("x") end}))'
TOSTRING_FAILED = "(an error value of type table whose __tostring failed)"
BAD_GAMES = [
    ("tostring_fails", BAD_TOSTRING, [_stopped(TOSTRING_FAILED)]),
    ("tostring_table", 'error(setmetatable({}, {__tostring = function() return {} end}))',
     [_stopped("(an error value of type table whose __tostring gave a table)")]),
    ("nil_error", "error(nil)", [_stopped("nil")]),
    ("keyboard_number", "kb = 5\nreturn false", [_changed("kb")]),
    ("keyboard_number_error", "kb = 5\n" + BAD_TOSTRING, [_stopped(TOSTRING_FAILED), _changed("kb")]),
    ("no_reader", 'sr = nil\nerror("no reader")', [r"stopped because of an error: .*extras/no_reader:\d+: no reader$",
                                                   _changed("sr")]),
    ("select_text", 'select = "x"\nreturn false', [_changed("select")]),
    ("music_false", 'music = false\nerror("no music")', [r"stopped because of an error: .*: no music$",
                                                         _changed("music")]),
    ("no_json", "json = nil\nshow_message = nil\nreturn false", [_changed("json, show_message")]),
    ("main_choice", "choice = 7\nmain_menu = 5\nreturn false", [_changed("choice, main_menu")]),
    ("huge_message", 'error(string.rep("m", 64 * 1024 * 1024), 0)',
     [_stopped("m" * 4096 + "... [cut: 67108864 bytes in all]")]),
    # What the library lets a game leave: its keyboard, its next diagonal
    # axis, and globals of its own, which stay from one play to the next.
    ("fair_play", 'kb = kiv.keyboard()\nnext_diagonal = "y"\nfair_plays = (fair_plays or 0) + 1\n'
     'kiv.log("fair_play played " .. fair_plays .. "\\n")\nreturn false', []),
]


def write_bad_games(folder):
    for identifier, misbehaviour, _ in BAD_GAMES:
        write_minigame(folder, identifier, 'local f = io.open("runs.txt", "a") f:write("%s\\n") f:close()\n%s'
                       % (identifier, misbehaviour))


def bad_games_logged(cases, what, log, times=1):
    """Checks that log names each bad game and its problem, `times` times
    each, and that no line passes the error bound by more than its frame."""
    lines = log.splitlines()
    for identifier, _, said in BAD_GAMES:
        prefix = "The mini-game %s " % identifier
        mine = [l[len(prefix):] for l in lines if l.startswith(prefix)]
        found = [sum(1 for l in mine if re.match(rx, l)) for rx in said]
        cases.check(found == [times] * len(said) and len(mine) == len(said) * times,
                    "%s, %s: errors.log names the game and its problem" % (what, identifier),
                    [l[:200] for l in mine])
    longest = max((len(l) for l in lines), default=0)
    cases.check(longest < 4096 + 200, "%s: no line of errors.log much longer than the error bound" % what, longest)
