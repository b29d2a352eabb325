#!/usr/bin/env python3
"""A save reaches the disk before it takes the old copy's place: traced with
strace, the new copy is written, then flushed (fsync), then renamed over the
file, so a crash or a power cut leaves the old text or the new one, never an
empty file. Each way the game saves: kiv.replace_file, data_files.save and a
settings change."""

import os
import re
import subprocess
import sys

from enginerun import Cases, build_dir, kivtest, write_script

SCRIPT = r"""
lfs = require("lfs")
local how, path = kiv.arg[3], kiv.arg[4]
if how == "replace_file" then
  assert(kiv.replace_file(path, "the new text"))
elseif how == "data_files.save" then
  assert(require("data_files").save(path, "the new text"))
else
  kiv.load_settings(path)
  assert(kiv.set_setting("music_volume", 50))
end
"""

# (what, how the script saves, the file's name)
CASES = [
    ("kiv.replace_file", "replace_file", "best.txt"),
    ("data_files.save", "data_files.save", "house.json"),
    ("a settings change", "setting", "settings.txt"),
]

OPEN = re.compile(r'^\d+ +openat\(AT_FDCWD, "([^"]+)", ([^,)]+).*\) += (\d+)$')
WRITE = re.compile(r"^\d+ +write\((\d+), .*\) += \d+$")
FSYNC = re.compile(r"^\d+ +fsync\((\d+)\) += 0$")
RENAME = re.compile(r'^\d+ +rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)".*\) += 0$')


def steps(trace, path):
    """The save's steps on its new copy, in the order the process made them."""
    found, temporary, fd = [], None, None
    for line in trace.splitlines():
        m = OPEN.match(line)
        if m and m.group(1).startswith(path + ".") and "O_CREAT" in m.group(2):
            temporary, fd = m.group(1), m.group(3)
            found.append("create")
            continue
        m = WRITE.match(line)
        if m and fd is not None and m.group(1) == fd:
            if not found or found[-1] != "write":
                found.append("write")
            continue
        m = FSYNC.match(line)
        if m and fd is not None and m.group(1) == fd:
            found.append("fsync")
            continue
        m = RENAME.match(line)
        if m and temporary is not None and (m.group(1), m.group(2)) == (temporary, path):
            found.append("rename")
            fd = None
    return found


cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")
with kivtest.Session(display=False, audio=False, speech=False) as s:
    script = write_script(s, "save.lua", SCRIPT)
    for what, how, name in CASES:
        path = os.path.join(s.dir, name)
        with open(path, "w") as f:
            f.write("the old text\n")
        trace = os.path.join(s.dir, name + ".trace")
        # LeakSanitizer cannot run under ptrace: a sanitizer build is traced without it.
        rc, out, err = s.run(["strace", "-f", "-qq", "-o", trace, "-e", "trace=openat,write,fsync,rename,renameat,renameat2",
                              kiv_run, script, how, path], timeout=60,
                             extra_env={"ASAN_OPTIONS": kivtest.ASAN_OPTIONS + ":detect_leaks=0"})
        with open(trace) as f:
            order = steps(f.read(), path)
        cases.eq(order, ["create", "write", "fsync", "rename"], what + ": written, flushed, then renamed")
        cases.eq(rc, 0, what + ": the script ran" if rc == 0 else what + ": " + (out + err)[-400:])
sys.exit(cases.finish())
