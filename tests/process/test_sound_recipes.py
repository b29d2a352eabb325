#!/usr/bin/env python3
"""tools/sounds/make_sounds.py on recipes with a mistake: each is told in words
that name the recipe, the sound and the fix, with status 1 and no traceback.
A recording of the author's own beside the recipe, as docs/authoring.md
section 3 shows it (its example recipe, read from the guide), builds.

The recipes are tiny (one sound of a fraction of a second), and everything
they name lives in this test's own folder."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from enginerun import Cases

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAKE_SOUNDS = os.path.join(ROOT, "tools", "sounds", "make_sounds.py")
GUIDE = os.path.join(ROOT, "docs", "authoring.md")
SYNTH = {"package": "sox", "file": "(synthesized by make_sounds.py)", "author": "VKT Games",
         "license": "CC0-1.0"}


def tone(path, seconds=0.3, freq=1000):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "1", "-b", "16", path, "synth", str(seconds), "sine",
                    str(freq)], check=True, capture_output=True)


def recipe(layers, name="bell.opus", **fields):
    sound = {"name": name, "channels": 1, "length": 0.2, "peak_db": -6, "layers": layers}
    sound.update(fields)
    return {"sources": {"synth": SYNTH, "knock": {"recording": "recordings/knock.wav"}}, "sounds": [sound]}


def with_source(kind, path):
    r = recipe([{"source": "mine"}])
    r["sources"]["mine"] = {kind: path, "author": "A. Tester", "license": "CC0-1.0"}
    return r


def make(recipe_path, out, tmp):
    """(status, standard output, standard error) of make_sounds.py; its own
    scratch files in tmp, and the whole process group ended if it hangs."""
    env = dict(os.environ, TMPDIR=tmp)
    proc = subprocess.Popen([sys.executable, MAKE_SOUNDS, recipe_path, out], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                            start_new_session=True)
    try:
        out, err = proc.communicate(timeout=120)
        return proc.returncode, out, err
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, err = proc.communicate()
        return "timed out", out, err


def guide_recording_example():
    """The ```json block of the guide's section 3 that uses a recording."""
    with open(GUIDE, encoding="utf-8") as f:
        text = f.read()
    for block in re.findall(r"```json\n(.*?)```", text, re.S):
        if '"recording"' in block:
            return block
    return None


cases = Cases()
scratch = tempfile.mkdtemp(prefix="kiv-recipes-")
try:
    tmp = os.path.join(scratch, "tmp")
    os.makedirs(tmp)
    folder = os.path.join(scratch, "games")
    tone(os.path.join(folder, "recordings", "knock.wav"))
    tone(os.path.join(scratch, "outside.wav"))  # beside the recipe's folder, not in it
    os.symlink(os.path.join(scratch, "outside.wav"), os.path.join(folder, "recordings", "link.wav"))
    os.mkfifo(os.path.join(folder, "recordings", "pipe.wav"))

    # (what, recipe, the sound named, texts the message holds: what is wrong and the fix)
    table = [
        ("a misspelt sox word", recipe([{"sox": "synth 0.2 sinee 440"}]), "bell.opus",
         ['sox could not run "synth 0.2 sinee 440": sox FAIL synth: no type given.',
          "See the sox words in docs/authoring.md section 3."]),
        ("an unknown source", recipe([{"source": "doorr"}], name="door.opus"), "door.opus",
         ['no source "doorr"; the sources are: synth, knock.']),
        ("an absolute path", with_source("recording", os.path.join(folder, "recordings", "knock.wav")),
         "bell.opus", ['the source "mine" names "%s", an absolute path'
                       % os.path.join(folder, "recordings", "knock.wav"),
                       "name your own recording from the recipe's folder"]),
        ("a path through ..", with_source("recording", "../outside.wav"), "bell.opus",
         ['the source "mine" names "../outside.wav", which leaves the recipe\'s folder',
          "keep your own recordings in the recipe's folder"]),
        ("a link that leads out", with_source("recording", "recordings/link.wav"), "bell.opus",
         ['the source "mine" names "recordings/link.wav", a link that leads out of the recipe\'s folder']),
        ("a missing own file", with_source("recording", "recordings/none.wav"), "bell.opus",
         ['the source "mine" names "recordings/none.wav", which is not there',
          "put the file beside the recipe, or correct the name"]),
        ("a pipe for a recording", with_source("recording", "recordings/pipe.wav"), "bell.opus",
         ['the source "mine" names "recordings/pipe.wav", which is not a regular file']),
        ("a missing package file", with_source("package", "sox"), "bell.opus",
         ['the source "mine" has neither "recording"']),
        ("a sound written outside its folder", recipe([{"sox": "synth 0.2 sine 440"}], name="../up.opus"),
         "../up.opus", ['"name" is "../up.opus": give the file it makes, a plain name ending in .opus']),
        ("a misspelt filter", recipe([{"sox": "synth 0.2 sine 440", "filter": "lowpas=f=300"}]), "bell.opus",
         ["ffmpeg could not mix it: No such filter: 'lowpas'.", 'Check its "filter"']),
        ("a length too long", recipe([{"sox": "synth 0.2 sine 440"}], length=400), "bell.opus",
         ['"length" is 400: give a number from 0.01 to 300.']),
    ]
    for what, content, sound, texts in table:
        path = os.path.join(folder, "bad.json")
        with open(path, "w") as f:
            json.dump(content, f)
        out = os.path.join(scratch, "out")
        status, _, err = make(path, out, tmp)
        cases.eq(status, 1, "%s: status 1" % what)
        cases.check("Traceback" not in err, "%s: no traceback" % what, err[-2000:])
        head = "make_sounds: %s, sound %s: " % (path, json.dumps(sound))
        cases.check(err.startswith(head), "%s: the message names the recipe and the sound" % what, err[-2000:])
        for text in texts:
            cases.check(text in err, "%s: the message says %r" % (what, text), err[-2000:])
        cases.check(not os.path.exists(os.path.join(scratch, "up.opus")), "%s: nothing made outside" % what)
        shutil.rmtree(out, ignore_errors=True)

    # The guide's own example, its recording where the guide says it goes.
    example = guide_recording_example()
    cases.check(example is not None, "docs/authoring.md shows a recipe with a recording")
    if example:
        tools = os.path.join(scratch, "tools", "sounds", "games")
        recording = re.search(r'"recording": "([^"]+)"', example).group(1)
        tone(os.path.join(tools, recording), seconds=0.6)
        path = os.path.join(tools, "my_game.json")
        with open(path, "w") as f:
            f.write(example)
        out = os.path.join(scratch, "made")
        status, made_out, err = make(path, out, tmp)
        cases.eq(status, 0, "the guide's recipe with an own recording builds")
        name = json.loads(example)["sounds"][0]["name"]
        result = os.path.join(out, name)
        cases.check(os.path.isfile(result), "it makes " + name, made_out + err[-2000:])
        if os.path.isfile(result):
            # Before the thud at 0.4 s only the recording plays.
            probe = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", result, "-af",
                                    "atrim=0.05:0.3,volumedetect", "-f", "null", "-"],
                                   capture_output=True, text=True)
            m = re.search(r"max_volume: (-?[\d.]+) dB", probe.stderr)
            cases.check(m is not None and float(m.group(1)) > -30, "the recording is heard in it",
                        probe.stderr[-1000:])
finally:
    shutil.rmtree(scratch, ignore_errors=True)
sys.exit(cases.finish())
