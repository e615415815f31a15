#!/usr/bin/env python3
"""serial_peer.py PROGRAM [ARGS...]: the far end of a pseudo-terminal that Wine maps to COM9,
for a Windows test program of the serial line. Run it inside tests/wine/serial-under-wine, never
on its own: that runner hides the machine's serial devices before any Wine process starts.

It makes the pseudo-terminal, maps it to COM9 in the prefix's registry, restarts the prefix's
wineserver so that Wine's mount manager links dosdevices/com9 to it, checks that every COM port of
the prefix leads to the pseudo-terminal or to the null device, then runs PROGRAM through wine-run
with DEDADO_TEST_COM_PORT=COM9 and answers its one-byte requests:
  'W' and the 256 byte values in order -> the 256 values in reverse order, only if every byte
      came exactly;
  'T' -> 1 2 3 4;
  'P' -> 600 bytes of 0x55.
Its exit status is PROGRAM's, or 1 when PROGRAM passed but the peer saw a byte it did not expect.

The peer leaves the terminal's settings as they are at its creation (canonical input, echo, line
end translation): only the line's own set-up through Wine makes it carry bytes unchanged.
"""

import os
import pty
import select
import stat
import subprocess
import sys
import time

PORT = "COM9"
PATTERN = bytes(range(256))
FLOOD = b"\x55" * 600
HERE = os.path.dirname(os.path.abspath(__file__))
WINE_TIMEOUT = ["timeout", "-k", "10", "60"]


def fail(message):
    print(f"serial_peer: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


def quiet(command):
    return subprocess.run(WINE_TIMEOUT + command, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def map_port(device):
    """COM9 -> device in the registry. Wine's mount manager reads the ports when the prefix's
    services start, so the wineserver is restarted, detached as tests/wine/with-wine starts it."""
    if quiet(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v", PORT, "/d", device,
              "/f"]) != 0:
        fail("wine reg add failed")
    quiet(["wineserver", "-k"])
    quiet(["wineserver", "-w"])
    subprocess.Popen(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, start_new_session=True)
    quiet(["wine", "cmd", "/c", "exit"])


def check_ports(device):
    """Every COM link of the prefix leads to the pseudo-terminal or to the null device; looked at
    with stat, which opens nothing."""
    dosdevices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    link = os.path.join(dosdevices, PORT.lower())
    if not os.path.islink(link) or os.readlink(link) != device:
        fail(f"dosdevices/{PORT.lower()} does not lead to {device}")
    null = os.stat("/dev/null").st_rdev
    for name in sorted(os.listdir(dosdevices)):
        if not name.startswith("com"):
            continue
        path = os.path.join(dosdevices, name)
        target = os.readlink(path)
        if target == device:
            continue
        try:
            status = os.stat(path)
        except FileNotFoundError:
            continue  # leads nowhere: opens nothing
        if not (stat.S_ISCHR(status.st_mode) and status.st_rdev == null):
            fail(f"{name} -> {target} is neither the test's terminal nor hidden")


class Peer:
    def __init__(self, far):
        self.far = far
        self.pending = b""
        self.faults = []

    def take(self, data):
        self.pending += data
        while self.pending:
            request = self.pending[0:1]
            if request == b"W":
                if len(self.pending) < 1 + len(PATTERN):
                    return
                came = self.pending[1:1 + len(PATTERN)]
                self.pending = self.pending[1 + len(PATTERN):]
                if came == PATTERN:
                    os.write(self.far, PATTERN[::-1])
                else:
                    self.faults.append(f"W: the 256 values came as {came.hex()}")
            elif request == b"T":
                self.pending = self.pending[1:]
                os.write(self.far, b"\x01\x02\x03\x04")
            elif request == b"P":
                self.pending = self.pending[1:]
                os.write(self.far, FLOOD)
            else:
                self.faults.append(f"unexpected bytes {self.pending.hex()}")
                self.pending = b""

    def serve(self, program):
        while True:
            ready, _, _ = select.select([self.far], [], [], 0.05)
            if ready:
                self.take(os.read(self.far, 4096))
            elif program.poll() is not None:
                break
        if self.pending:
            self.faults.append(f"an unfinished request: {self.pending.hex()}")


def main():
    if len(sys.argv) < 2:
        fail("usage: serial_peer.py PROGRAM [ARGS...]")
    far, near = pty.openpty()  # `near` stays open here, so the far end never sees a hang-up
    device = os.ttyname(near)
    map_port(device)
    check_ports(device)
    print(f"serial_peer: {PORT} is {device}", flush=True)

    environment = dict(os.environ, DEDADO_TEST_COM_PORT=PORT)
    program = subprocess.Popen([os.path.join(HERE, "wine-run")] + sys.argv[1:],
                               stdin=subprocess.DEVNULL, env=environment)
    peer = Peer(far)
    peer.serve(program)
    for fault in peer.faults:
        print(f"serial_peer: {fault}", file=sys.stderr, flush=True)
    if program.returncode != 0:
        sys.exit(program.returncode)
    sys.exit(1 if peer.faults else 0)


if __name__ == "__main__":
    main()
