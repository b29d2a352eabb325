#!/usr/bin/env python3
"""Sounds load when the engine's own voice brought audio up before them.

With no speech server reachable, the first speech opens the audio output for
the built-in voice; a sound made afterwards, with no game window, must still
find the audio codecs.
"""

import os
import subprocess
import sys

from enginerun import Cases, build_dir, kivtest, write_script

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

with kivtest.Session(speech=False) as s:
    tone = os.path.join(s.dir, "tone.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "1", tone, "synth", "0.2", "sine", "440"],
                   check=True)
    script = write_script(s, "voice_then_sound.lua", """
        local sr = kiv.screen_reader()
        print(sr:speak_any("hello"))
        local snd = kiv.sound()
        print(snd:load(kiv.arg[3], ""))
    """)
    rc, out, err = s.run([kiv_run, script, tone],
                         extra_env={"SPEECHD_ADDRESS": "unix_socket:" + os.path.join(s.dir, "nobody.sock"),
                                    "SPEECHD_CMD": os.path.join(s.dir, "no-daemon")})
    cases.eq(rc, 0, "exit status")
    cases.eq(out.split(), ["true", "true"], "the built-in voice spoke, then the sound loaded")

sys.exit(cases.finish())
