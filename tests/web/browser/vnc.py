"""Keys for a program on Qt's "vnc" platform: a minimal RFB 3.3 client that waits for the
first painted screen and presses keys, with no X server. Every read gives up after a
time-out instead of hanging."""

import socket
import struct
import time

TAB, RETURN = 0xFF09, 0xFF0D


class Vnc:
    def __init__(self, port, alive, timeout=60):
        """Connects once the program listens on `port`, while alive() says it runs."""
        end = time.monotonic() + timeout
        while True:
            try:
                self.s = socket.create_connection(("127.0.0.1", port), timeout=2)
                break
            except OSError:
                if not alive() or time.monotonic() >= end:
                    raise AssertionError("nothing listens on VNC port %d" % port)
                time.sleep(0.1)
        self.s.settimeout(timeout)
        version = self.read(12)
        if not version.startswith(b"RFB "):
            raise AssertionError("not a VNC server: %r" % version)
        self.s.sendall(b"RFB 003.003\n")
        if struct.unpack(">I", self.read(4))[0] != 1:  # security: none
            raise AssertionError("the VNC server asks for a password")
        self.s.sendall(b"\x01")  # shared
        self.width, self.height = struct.unpack(">HH", self.read(4))
        self.read(16)  # pixel format
        self.read(struct.unpack(">I", self.read(4))[0])  # desktop name
        # 32-bit pixels, raw encoding only.
        self.s.sendall(struct.pack(">BxxxBBBBHHHBBBxxx", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
        self.s.sendall(struct.pack(">BxHi", 2, 1, 0))

    def read(self, n):
        out = b""
        while len(out) < n:
            got = self.s.recv(n - len(out))
            if not got:
                raise AssertionError("the VNC server closed the connection")
            out += got
        return out

    def wait_for_paint(self):
        """Reads screen updates until one shows something other than black."""
        incremental = 0
        while True:
            self.s.sendall(struct.pack(">BBHHHH", 3, incremental, 0, 0, self.width, self.height))
            incremental = 1
            kind = self.read(1)[0]
            if kind == 2:  # bell
                continue
            if kind == 3:  # cut text
                self.read(struct.unpack(">xxxI", self.read(7))[0])
                continue
            if kind != 0:
                raise AssertionError("unexpected VNC message %d" % kind)
            painted = False
            for _ in range(struct.unpack(">xH", self.read(3))[0]):
                x, y, w, h, enc = struct.unpack(">HHHHi", self.read(12))
                if enc != 0:
                    raise AssertionError("unexpected VNC encoding %d" % enc)
                painted = painted or self.read(4 * w * h).strip(b"\0") != b""
            if painted:
                return

    def press(self, *keysyms):
        for k in keysyms:
            self.s.sendall(struct.pack(">BBxxI", 4, 1, k) + struct.pack(">BBxxI", 4, 0, k))
            time.sleep(0.05)

    def close(self):
        self.s.close()
