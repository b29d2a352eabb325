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


def remove(folder):
    shutil.rmtree(folder, ignore_errors=True)
