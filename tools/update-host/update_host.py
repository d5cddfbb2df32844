"""A loopback update host for the demo and for tests.

Serves a folder over HTTP (the version pages under /wexdal/Kvo/ and AD.htm) on the address and port
given to it, until it is stopped (SIGTERM or SIGINT).

Usage: update_host.py --address 127.x.y.z --http-port 80 --web-root FOLDER [--hold-connections]
                      [--ftp-root FOLDER --ftp-user NAME --ftp-password-file FILE [--ftp-port 21]]

With --hold-connections it answers as HTTP/1.1 with each answer's length and keeps every connection
open until the client closes it, whatever the request asked for: a host that keeps its connections.

With --ftp-root it also serves that folder read-only over FTP (the signed components under
/Quorlen/Update/KVO/) to the one user given; the password is read from a file so that it stays off
the command line.

A port of 0 takes any free port. Once every server listens, the host prints one line per server,
"HTTP <address>:<port>" (and "FTP <address>:<port>"), and then "READY", each on its own line; if a server cannot listen, it prints
the reason on stderr and ends with status 2.
"""
import argparse
import functools
import http.server
import signal
import sys
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


class HoldingHandler(QuietHandler):
    protocol_version = "HTTP/1.1"

    def parse_request(self):
        parsed = super().parse_request()
        # Neither HTTP/1.0 nor "Connection: close" ends the connection; only the client's close does.
        self.close_connection = False
        return parsed


def start_http(address, port, web_root, hold_connections=False):
    handler = functools.partial(HoldingHandler if hold_connections else QuietHandler, directory=web_root)
    server = http.server.ThreadingHTTPServer((address, port), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def start_ftp(address, port, root, user, password_file):
    # Debian's python3-pyftpdlib, imported only when FTP is asked for.
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    with open(password_file, encoding="utf-8") as f:
        password = f.read().strip()
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = type("DemoFtpHandler", (FTPHandler,), {"authorizer": authorizer, "banner": "Kvo demo update host"})
    server = FTPServer((address, port), handler)
    thread = threading.Thread(target=server.serve_forever, kwargs={"handle_exit": False}, daemon=True)
    thread.start()
    return server


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Loopback update host for the Kvo demo and tests.")
    parser.add_argument("--address", default="127.0.0.1", help="loopback address to listen on")
    parser.add_argument("--http-port", type=int, default=80, help="HTTP port (0: any free port)")
    parser.add_argument("--web-root", required=True, help="folder served over HTTP")
    parser.add_argument("--hold-connections", action="store_true",
                        help="keep every HTTP connection open until the client closes it")
    parser.add_argument("--ftp-root", help="folder served read-only over FTP")
    parser.add_argument("--ftp-port", type=int, default=21, help="FTP port (0: any free port)")
    parser.add_argument("--ftp-user", default="kvo", help="the FTP user")
    parser.add_argument("--ftp-password-file", help="file holding the FTP user's password")
    return parser.parse_args(argv)


def main(argv):
    args = parse_arguments(argv)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    servers = []
    try:
        http_server = start_http(args.address, args.http_port, args.web_root, args.hold_connections)
        servers.append(http_server)
        print(f"HTTP {args.address}:{http_server.server_address[1]}", flush=True)
        if args.ftp_root:
            ftp_server = start_ftp(args.address, args.ftp_port, args.ftp_root, args.ftp_user, args.ftp_password_file)
            print(f"FTP {args.address}:{ftp_server.address[1]}", flush=True)
    except OSError as error:
        print(f"update host cannot listen on {args.address}: {error}", file=sys.stderr)
        for server in servers:
            server.shutdown()
        return 2

    print("READY", flush=True)
    while not stop.wait(0.5):
        pass
    for server in servers:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
