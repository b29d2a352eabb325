#!/usr/bin/env python3
"""Every command block (```sh) of docs/authoring.md, run exactly as written.

The blocks are read from the guide itself and run one after another, in the
guide's order, by bash -e from the top of a private copy of the repository
whose build/ is a private copy of the build folder this test is given (its
kiv-run, sounds, extras and texts), so that a block that needs an earlier
step finds it done, as the author would, and nothing outside the copy is
written. A block passes when it exits with 0.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from enginerun import Cases, build_dir

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GUIDE = os.path.join(ROOT, "docs", "authoring.md")
# What the guide's commands read or write, from the top of the repository.
SOURCE_PARTS = ["docs", "resources", "templates", "tools", os.path.join("tests", "process"),
                os.path.join("tests", "harness")]
BUILD_FILES = ["kiv-run", "README", "credits.txt", "manual.txt"]
BUILD_FOLDERS = ["sounds", "extras"]


def command_blocks(text):
    """(line number, commands) of each ```sh block, its fence's indent taken off."""
    blocks, current, indent, start = [], None, "", 0
    for number, line in enumerate(text.splitlines(), 1):
        if current is None:
            m = re.match(r"^(\s*)```sh\s*$", line)
            if m:
                current, indent, start = [], m.group(1), number
        elif re.match(r"^\s*```\s*$", line):
            blocks.append((start, "\n".join(current) + "\n"))
            current = None
        else:
            current.append(line[len(indent):] if line.startswith(indent) else line.lstrip())
    return blocks


def private_copy(scratch):
    """The repository's parts and the build folder, copied: no link leads back."""
    ignore = shutil.ignore_patterns("__pycache__")
    for part in SOURCE_PARTS:
        shutil.copytree(os.path.join(ROOT, part), os.path.join(scratch, part), symlinks=False, ignore=ignore)
    build = os.path.join(scratch, "build")
    os.makedirs(build)
    for name in BUILD_FILES:
        if os.path.isfile(os.path.join(build_dir(), name)):
            shutil.copy2(os.path.join(build_dir(), name), os.path.join(build, name))
    for name in BUILD_FOLDERS:
        shutil.copytree(os.path.join(build_dir(), name), os.path.join(build, name), symlinks=False)


cases = Cases()
with open(GUIDE, encoding="utf-8") as f:
    blocks = command_blocks(f.read())
cases.check(len(blocks) > 0, "docs/authoring.md has command blocks")

scratch = tempfile.mkdtemp(prefix="kiv-authoring-")
try:
    private_copy(scratch)
    for line, commands in blocks:
        first = commands.splitlines()[0] if commands.strip() else "(empty)"
        try:
            ran = subprocess.run(["bash", "-e", "-c", commands], cwd=scratch, stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=600)
            status, out = ran.returncode, ran.stdout + ran.stderr
        except subprocess.TimeoutExpired as e:
            status, out = "timed out", str(e.stdout or "") + str(e.stderr or "")
        print("".join("  | " + l + "\n" for l in out[-1500:].splitlines()), end="")
        cases.check(status == 0, "the block at docs/authoring.md line %d runs as written (%s)" % (line, first),
                    "status %s:\n%s" % (status, out[-3000:]))
finally:
    shutil.rmtree(scratch, ignore_errors=True)
sys.exit(cases.finish())
