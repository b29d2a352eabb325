#!/usr/bin/env python3
"""bench_lesson_cpu: the CPU the whole process takes while a sound of the sound
lesson (kiv.learn_sounds) plays, over 5 s, against a plain kiv.sound playing
the same file while the script rests. Goal: the lesson at most the plain
sound's figure. Run inside a test session (kivtest.py run)."""

import os
import statistics
import subprocess
import sys
import time

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.environ.get("KIV_TEST_DIR", "/tmp")
SPEECH_LOG = os.environ["KIV_SPEECH_LOG"]
SECONDS = float(os.environ.get("KIV_BENCH_LESSON_SECONDS", "5"))
TICKS = os.sysconf("SC_CLK_TCK")
TITLE = "lesson cpu"
RUNS = int(os.environ.get("KIV_BENCH_RUNS", "5"))


def lua_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# The lesson's sound is started by Enter on its item, "long tone"; the plain
# script says "playing" once its sound has started.
def lesson_script(folder):
    return "kiv.game_window(%s, true)\nkiv.learn_sounds(%s)\n" % (lua_string(TITLE), lua_string(folder))


def plain_script(tone, seconds):
    return ("kiv.game_window(%s, true)\nlocal s = kiv.sound()\ns:load(%s, \"default\")\ns:play()\n"
            "kiv.screen_reader():speak_any(\"playing\")\nkiv.rest(%g)\n") % (lua_string(TITLE), lua_string(tone),
                                                                            seconds)


def cpu_seconds(stat_path):
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def said(text, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(SPEECH_LOG) as f:
            if ("speak\t" + text + "\n") in f.read():
                return True
        time.sleep(0.02)
    return False


def keys(*names):
    subprocess.run(["xdotool", "search", "--sync", "--limit", "1", "--name", "^%s$" % TITLE, "windowfocus",
                    "--sync"], capture_output=True, timeout=20)
    subprocess.run(["xdotool", "key", "--delay", "100"] + list(names), capture_output=True, timeout=20)


# The whole process's share of one core, and its main thread's (the one that
# waits for keys; the others are the audio output's and the speech's).
def share_while(proc):
    whole, main_thread = "/proc/%d/stat" % proc.pid, "/proc/%d/task/%d/stat" % (proc.pid, proc.pid)
    before, main_before, start = cpu_seconds(whole), cpu_seconds(main_thread), time.monotonic()
    time.sleep(SECONDS)
    spent = time.monotonic() - start
    return (100.0 * (cpu_seconds(whole) - before) / spent, 100.0 * (cpu_seconds(main_thread) - main_before) / spent)


def run(script, start_text, start_keys, end_keys):
    path = os.path.join(WORK, "lesson_cpu.lua")
    with open(path, "w") as f:
        f.write(script)
    open(SPEECH_LOG, "w").close()
    proc = subprocess.Popen([os.path.join(BUILD, "kiv-run"), path], cwd=WORK, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    share = None
    try:
        if said(start_text):
            if start_keys:
                keys(*start_keys)
                time.sleep(0.2)
            time.sleep(0.5)  # the sound under way
            share = share_while(proc)
        if end_keys:
            keys(*end_keys)
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return share


def main():
    folder = os.path.join(WORK, "lesson")
    os.makedirs(folder, exist_ok=True)
    tone = os.path.join(folder, "long-tone.wav")
    length = SECONDS + 5
    subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "1", tone, "synth", str(length), "sine", "440",
                    "vol", "0.5"], check=True, capture_output=True)
    # Interleaved, so that what else the machine does weighs on both alike.
    plain, lesson = [], []
    for _ in range(RUNS):
        plain.append(run(plain_script(tone, length), "playing", None, None))
        lesson.append(run(lesson_script(folder), "long tone", ["Return"], ["Escape"]))
    if None in plain or None in lesson:
        print("bench_lesson_cpu: a run did not start its sound (plain %r, lesson %r)" % (plain, lesson))
        return 1
    p, l = statistics.median(v[0] for v in plain), statistics.median(v[0] for v in lesson)
    for name, runs, median in (("plain kiv.sound playing", plain, p), ("sound lesson, same file", lesson, l)):
        print("%-24s over %.0f s: median %.2f %% of one core (%s); main thread median %.2f %%" %
              (name, SECONDS, median, ", ".join("%.2f" % v[0] for v in runs), statistics.median(v[1] for v in runs)))
    # Within a point: the audio output's threads, the same in both, vary by
    # that much from run to run (and /proc counts in ticks of 0.2 points).
    print("goal: the lesson at most the plain sound (within 1 point): %s" % ("met" if l <= p + 1.0 else "MISSED"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
