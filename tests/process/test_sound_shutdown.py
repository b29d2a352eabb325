#!/usr/bin/env python3
"""Sounds still playing when the engine ends: the background sounds stop at
the shutdown (not when their files end), script-owned sounds and pools go with
the script state, and nothing is logged or crashes on the way out."""

import os
import subprocess
import sys

from enginerun import Cases, build_dir, kivtest, write_script
from audio_measure import measure_file  # noqa: E402 (the harness's folder is on the path now)
from sink_recorder import SinkRecorder  # noqa: E402

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")


def recorded_run(session, script):
    rec = SinkRecorder(session)
    rc, out, err = session.run([kiv_run, script])
    rec.stop(tail=0.5)
    return rc, out, err, measure_file(rec.path)


# (name, script body run after the tone fixtures exist)
CASES = [
    ("background sounds alone",
     'kiv.game_window("t", false) kiv.play_sound("long.wav") kiv.play_sound("long.wav") kiv.rest(0.6)'),
    ("background sounds beside script-owned sounds and a pool",
     'kiv.game_window("t", false) kiv.play_sound("long.wav") '
     's = kiv.sound() s:load("long.wav", "music") s.loops = true s:play() '
     'p = kiv.sound_pool(4) p:play_2d("long.wav", 0, 0, 0, 1, 1, true) p:play_stationary("long.wav", false) '
     'kiv.rest(0.6)'),
    ("a script error while everything plays",
     'kiv.game_window("t", false) kiv.play_sound("long.wav") '
     'p = kiv.sound_pool(2) p:play_stationary("long.wav", true) kiv.rest(0.6) error("stop here")'),
    ("an engine-owned menu's sound outlives the audio add-on",
     'kiv.game_window("t", false) m = kiv.create_menu({"one"}, {}) kiv.play_sound("long.wav") kiv.rest(0.6)'),
    ("sounds made before any window",
     's = kiv.sound() s:load("long.wav", "") s:play() kiv.play_sound("long.wav") kiv.rest(0.6)'),
]

with kivtest.Session(display=True, audio=True, speech=False) as s:
    long_wav = os.path.join(s.work, "long.wav")
    subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "1", long_wav, "synth", "6", "sine", "440",
                    "vol", "0.5"], check=True)
    for name, body in CASES:
        script = write_script(s, "script.lua", body)
        rc, out, err, m = recorded_run(s, script)
        log = s.errors_log() or ""
        cases.eq(rc, 1 if "error(" in body else 0, name + ": exit status")
        cases.check(m["active_duration"] > 0.3, name + ": heard while the script ran", repr(m))
        cases.check(m["active_duration"] < 3,
                    name + ": silent soon after the end, long before the files end", repr(m))
        expected_log = "ERR: %s:1: stop here\n" % script if "error(" in body else ""
        cases.eq(log, expected_log, name + ": log")
        cases.check(err.strip() == "" if "error(" not in body
                    else err.startswith("%s:1: stop here\nstack traceback:" % script), name + ": nothing on stderr but the error", err)

sys.exit(cases.finish())
