#!/usr/bin/env python3
"""The real speech-dispatcher with its espeak-ng module, run in the foreground
with a private runtime folder and configuration, speaking into the session's
audio sink: the engine's speech reaches the daemon and is heard."""

import os
import shutil
import subprocess
import time

from enginerun import Cases, build_dir, kivtest, write_script
from audio_measure import measure_file  # noqa: E402 (the harness's folder is on the path now)
from sink_recorder import SinkRecorder  # noqa: E402

CONFIG = """LogLevel 3
LogDir "{logs}"
AudioOutputMethod "pulse"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
"""

SCRIPT = """
local ffi = require("ffi")
ffi.cdef("int usleep(unsigned int usec);")
local sr = kiv.screen_reader()
print(sr:sd_is_available())
print(sr:speak_any("Speech through the daemon, heard in the sink."))
ffi.C.usleep(4000000)
"""


def skip(reason):
    print("SKIPPED: " + reason)
    print("0 passed, 0 failed, 1 skipped")
    raise SystemExit(0)


def start_daemon(session):
    """Starts speech-dispatcher; returns (process, socket path) or skips."""
    binary = shutil.which("speech-dispatcher")
    if binary is None:
        skip("speech-dispatcher is not installed")
    conf = os.path.join(session.dir, "speechd-conf")
    os.makedirs(os.path.join(conf, "modules"))
    with open(os.path.join(conf, "speechd.conf"), "w") as f:
        f.write(CONFIG.format(logs=session.dir))
    open(os.path.join(conf, "modules", "espeak-ng.conf"), "w").close()
    sock = os.path.join(session.dir, "speechd.sock")
    runtime = os.path.join(session.dir, "speechd-runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(session.env, XDG_RUNTIME_DIR=runtime)
    proc = subprocess.Popen(
        [binary, "-s", "-t", "0", "-C", conf, "-c", "unix_socket", "-S", sock,
         "-P", os.path.join(runtime, "speechd.pid")],
        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(session.dir, "speechd.out"), "w"))
    deadline = time.monotonic() + 15
    while not os.path.exists(sock):
        if proc.poll() is not None or time.monotonic() > deadline:
            stop(proc)
            with open(os.path.join(session.dir, "speechd.out")) as f:
                detail = f.read().strip().splitlines()[-1:] or ["no output"]
            skip("speech-dispatcher did not start: " + detail[0])
        time.sleep(0.02)
    return proc, sock


def active_seconds(path, threshold_db=-50.0):
    """Seconds of 10 ms windows whose louder channel is above the threshold."""
    limit = 10 ** (threshold_db / 20.0)
    return sum(0.01 for w in measure_file(path)["windows"] if max(w["left"], w["right"]) > limit)


stop = kivtest.stop_process


cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

with kivtest.Session(display=False, speech=False) as s:
    daemon, sock = start_daemon(s)
    try:
        rec = SinkRecorder(s)
        script = write_script(s, "daemon.lua", SCRIPT)
        # Nothing else may take the text: no other daemon can be spawned.
        rc, out, err = s.run([kiv_run, script], timeout=60, extra_env={
            "SPEECHD_ADDRESS": "unix_socket:" + sock,
            "SPEECHD_CMD": os.path.join(s.dir, "no-speech-dispatcher")})
        rec.stop(tail=0)
        log = s.errors_log() or ""
        alive = daemon.poll() is None
    finally:
        stop(daemon)
    out_lines = out.split("\n")
    cases.eq(rc, 0, "the run ends normally")
    cases.check("ERR: " not in log, "no script error", log + err)
    cases.eq(out_lines[:2], ["true", "true"], "the daemon is reached")
    cases.check(alive, "the daemon is still running")

    active = active_seconds(rec.path)
    cases.check(active > 1.0, "speech heard in the sink", "active for %.2f s" % active)

raise SystemExit(cases.finish())
