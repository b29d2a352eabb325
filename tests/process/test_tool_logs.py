#!/usr/bin/env python3
"""What the folder listing and the bars write to errors.log, read after the
engine has ended (the log reaches the disk at exit)."""

import os
import sys

from enginerun import Cases, build_dir, kivtest, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")
resources = build_dir() + "/"


def quoted(text):
    """As log_quoted writes outside text: control characters as \\xNN."""
    return "".join("\\x%02x" % ord(c) if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)


def lua_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


SCRIPT = """
kiv.game_window("kiv tool logs", false)
print(#kiv.get_dir_children("no-such-folder", 0))
print(kiv.power_bar("missing.wav", 60, 50, 150, 0.01))
print(kiv.direction_bar("missing.wav", 20, -50, 50, 0.01))
"""

with kivtest.Session(display=False, speech=False) as s:
    script = write_script(s, "logs.lua", SCRIPT)
    rc, out, err = s.run([kiv_run, script])
    cases.eq(out.split(), ["0", "-100", "-100"], "results")
    cases.eq(s.errors_log(), "".join([
        "Could not open directory " + resources + "no-such-folder!\n",
        "Could not load sound file missing.wav: missing.\n",  # kiv-run logs every failed load
        "Could not load power bar sound.\n",
        "Could not load sound file missing.wav: missing.\n",
        "Could not load direction bar sound.\n",
    ]), "log lines, in order")

    # A name from outside holding a line break never starts a line of its own.
    forged = "missing.wav\nERR: forged by the house document"
    script = write_script(s, "forged.lua", 'kiv.game_window("kiv tool logs", false)\n'
                          'kiv.play_sound_wait(%r)\nrequire("requires")' % forged)
    rc, out, err = s.run([kiv_run, script, "--store-url=https://x.example/\nERR: forged by the store address",
                          "--house-url=http://127.0.0.1:9/\nERR: forged by the house address"])
    log = s.errors_log() or ""
    cases.eq([l for l in log.splitlines() if l.startswith("ERR: forged")], [], "no forged line")
    cases.check("Could not load sound missing.wav\\x0aERR: forged by the house document.\n" in log,
                "the sound's name is logged with its line break escaped", log)
    cases.check("https://x.example/\\x0aERR: forged by the store address" in log,
                "the store address is logged with its line break escaped", log)

    # Every path in a log line is quoted as other outside text is: a folder or
    # file name holding a line break never starts a line of its own.
    data_home = os.path.join(s.dir, "data\nERR: forged by the data folder")
    settings = os.path.join(data_home, "VKT Solutions", "Creepstead", "settings.txt")
    os.makedirs(os.path.dirname(settings))
    with open(settings, "w") as f:
        f.write("music_volume=abc\n")
    folder = "none\nERR: forged by a folder name"
    PATH_LINES = [
        ("the settings file, in a data folder whose name holds a line break",
         'kiv.load_settings(kiv.get_data_path("VKT Solutions", "Creepstead") .. "settings.txt")',
         {"XDG_DATA_HOME": data_home},
         "The settings file " + quoted(settings) + " could not be read; the defaults replace it.\n"),
        ("a folder to list whose name holds a line break",
         "kiv.get_dir_children(%s, 0)" % lua_string(folder), {},
         "Could not open directory " + quoted(resources + folder) + "!\n"),
    ]
    for what, call, env, line in PATH_LINES:
        script = write_script(s, "path_line.lua", 'kiv.game_window("kiv tool logs", false)\n' + call)
        rc, out, err = s.run([kiv_run, script], extra_env=env)
        log = s.errors_log() or ""
        cases.eq([l for l in log.splitlines() if l.startswith("ERR: ")], [], what + ": no forged line")
        cases.check(line in log, what + ": the path is logged with its line break escaped", log)

sys.exit(cases.finish())
