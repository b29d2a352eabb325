"""private_engine: a copy of kiv-run in a folder of its own.

The engine's resources folder is the folder of its executable, so a test that
needs files there ("manual.txt", "credits.txt") runs a private copy and
writes them beside it, without touching the build folder other tests share.
"""

import os
import shutil
import tempfile


def copy_engine(build_dir):
    """Returns (folder, path of the copied kiv-run); remove folder when done."""
    folder = tempfile.mkdtemp(prefix="kiv-resources-")
    engine = os.path.join(folder, "kiv-run")
    shutil.copy2(os.path.join(build_dir, "kiv-run"), engine)
    return folder, engine


def recording_opener(folder, record):
    """A stand-in xdg-open (the platform's edge) that notes each address it is
    given; returns the folder to put first on PATH."""
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % record)
    os.chmod(opener, 0o755)
    return bin_dir


def remove(folder):
    shutil.rmtree(folder, ignore_errors=True)
