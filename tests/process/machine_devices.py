#!/usr/bin/env python3
"""The machine's own devices are as the suite found them: run first and last
around the whole suite (the CTest fixture "machine"). Tests run as root, where
a rename over /dev/zero succeeds and breaks whatever reads it afterwards; a
test that damages one of these fails the run here, naming it.

    machine_devices.py before|after
"""

import os
import stat
import sys

# (path, major, minor) of Linux's memory devices.
DEVICES = [("/dev/null", 1, 3), ("/dev/zero", 1, 5), ("/dev/urandom", 1, 9)]


def problems():
    found = []
    for path, major, minor in DEVICES:
        try:
            st = os.lstat(path)
        except OSError as e:
            found.append("%s: %s" % (path, e.strerror))
            continue
        if not stat.S_ISCHR(st.st_mode):
            found.append("%s is no longer a character device (mode %o, %d bytes)" % (path, st.st_mode, st.st_size))
        elif (os.major(st.st_rdev), os.minor(st.st_rdev)) != (major, minor):
            found.append("%s is device %d,%d, not %d,%d" % (path, os.major(st.st_rdev), os.minor(st.st_rdev),
                                                           major, minor))
    return found


def main(argv):
    when = argv[1] if len(argv) > 1 else "now"
    found = problems()
    for line in found:
        print("%s the suite: %s" % (when, line))
    print("machine devices %s the suite: %s" % (when, "FAILED" if found else "ok"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
