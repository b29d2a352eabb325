#!/usr/bin/env python3
"""Runs a program whose name lookups never get an answer, without the
network: run as `unshare -rmn python3 silent_resolver.py PROGRAM ARGS...`, in
a network namespace of its own (only loopback, brought up here) and a mount
namespace where /etc/resolv.conf names a name server on loopback that takes
every query and never answers. Exits with the program's status; 97 when the
namespaces could not be set up."""

import fcntl
import socket
import struct
import subprocess
import sys
import tempfile
import threading

SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8913, 0x8914, 0x1


def loopback_up():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    request = struct.pack("16sH14x", b"lo", 0)
    flags = struct.unpack("16sH14x", fcntl.ioctl(s, SIOCGIFFLAGS, request))[1]
    fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH14x", b"lo", flags | IFF_UP))


def silent_name_server():
    """Takes queries by UDP and TCP on port 53 and answers none."""
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 53))
    tcp = socket.socket()
    tcp.bind(("127.0.0.1", 53))
    tcp.listen(16)
    taken = []

    def take():
        while True:
            taken.append(tcp.accept()[0])

    threading.Thread(target=take, daemon=True).start()
    return udp, tcp, taken


def main(argv):
    try:
        loopback_up()
        server = silent_name_server()
        conf = tempfile.NamedTemporaryFile("w", suffix=".conf")
        conf.write("nameserver 127.0.0.1\n")
        conf.flush()
        subprocess.run(["mount", "--bind", conf.name, "/etc/resolv.conf"], check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print("silent_resolver: %s" % e, file=sys.stderr)
        return 97
    rc = subprocess.run(argv).returncode
    del server
    return rc


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
