"""A small FTP server for tests: serves one folder read-only to one user on a loopback address.

Prints "READY" once it listens and "CMD <command>" for every command it receives (the password is
never printed). --drop-after N closes the connection after N bytes of a download; --rate N sends
downloads at no more than N bytes a second; --hide-size refuses to tell a file's size before the
transfer; --hold-first PATH answers the first RETR only once a file exists at PATH (at most a
minute), so a test can act while the client waits for its first download; --silent accepts
connections and never answers.
"""
import argparse
import os
import socket
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class DroppingFile:
    """Hands out the first `limit` bytes of a file, then drops the client's connections."""

    def __init__(self, real, limit, cmd_channel):
        self._real = real
        self._left = limit
        self._cmd_channel = cmd_channel
        self.name = real.name
        self.closed = False

    def read(self, size=-1):
        if self._left <= 0:
            self._cmd_channel.close()
            return b""
        chunk = self._real.read(min(size if size > 0 else self._left, self._left))
        self._left -= len(chunk)
        return chunk

    def seek(self, *args):
        return self._real.seek(*args)

    def close(self):
        self.closed = True
        self._real.close()


def make_handler(drop_after, rate, hide_size, hold_first):
    class Filesystem(AbstractedFS):
        def open(self, filename, mode):
            real = super().open(filename, mode)
            if drop_after is not None and "r" in mode:
                return DroppingFile(real, drop_after, self.cmd_channel)
            return real

    class Trickle(ThrottledDTPHandler):
        write_limit = rate or 0

    class Handler(FTPHandler):
        abstracted_fs = Filesystem
        auth_failed_timeout = 0.1
        if rate:
            dtp_handler = Trickle

        def ftp_SIZE(self, path):
            if hide_size:
                self.respond("502 Size not told.")
            else:
                super().ftp_SIZE(path)

        held = [hold_first is None]

        def ftp_RETR(self, file):
            if not self.held[0]:
                self.held[0] = True
                deadline = time.monotonic() + 60
                while not os.path.exists(hold_first) and time.monotonic() < deadline:
                    time.sleep(0.02)
            return super().ftp_RETR(file)

        def pre_process_command(self, line, cmd, arg):
            say("CMD " + (cmd if cmd == "PASS" else line))
            return super().pre_process_command(line, cmd, arg)

    return Handler


def run_silent(host, port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((host, port))
    listener.listen(8)
    say("READY")
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)  # never answered, never closed
        time.sleep(0.01)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--port", type=int, default=21)
    parser.add_argument("--root")
    parser.add_argument("--user")
    parser.add_argument("--password-file", help="file holding the password, so it stays off the command line")
    parser.add_argument("--drop-after", type=int)
    parser.add_argument("--rate", type=int)
    parser.add_argument("--hide-size", action="store_true")
    parser.add_argument("--hold-first")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()

    if args.silent:
        run_silent(args.host, args.port)
        return

    with open(args.password_file, encoding="utf-8") as f:
        password = f.read()
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.root, perm="elr")
    handler = make_handler(args.drop_after, args.rate, args.hide_size, args.hold_first)
    handler.authorizer = authorizer
    handler.banner = "test server ready"
    server = FTPServer((args.host, args.port), handler)
    say("READY")
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
