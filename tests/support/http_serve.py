"""Serves one folder over HTTP on the given address and port until stopped.

Usage: http_serve.py ADDRESS PORT FOLDER

Prints "ready" on its own line once the socket listens, so the starter knows that requests will be
answered; a failed bind ends the program with a message on stderr and exit status 2.
"""
import functools
import http.server
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 1
    address, port, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    handler = functools.partial(QuietHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer((address, port), handler)
    except OSError as error:
        print(f"cannot listen on {address}:{port}: {error}", file=sys.stderr)
        return 2
    print("ready", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
