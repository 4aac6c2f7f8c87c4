#!/usr/bin/python3
"""HTTP and HTTPS test servers on 127.0.0.1 for the HTTP tests.

https-test-server.py CERTDIR PORTFILE

Starts plain HTTP servers on 127.0.0.1 and [::1] and one HTTPS server per
certificate (good, expired, cnonly, switch) on free ports, writes "name=port" lines to PORTFILE and
serves until killed. Paths:
  /hello     the text "hello"
  /nul.bin   bytes with NULs in them
  /missing   404
  /host      the Host header the request carried
  /headers   every request header, as received
  /echo      (POST) the request body
  /moved/301, /moved/302  redirect to /hello on the Host the request named
  /moved/mirror  302 to /host on mirror.kestrel.test, same port
  /moved/loop    302 to itself
  /moved/file    302 to a file: URI
  /moved/bodied  302 with a body of its own to /empty, same host
  /empty     200 with an empty body
  /stall/headers  the headers of a 100-byte body, a minute of silence, then the
                  connection closes
  /stall/body     the same with the first 10 bytes of the body
  /auth      401 unless the request carries Basic agent:secret
  /stats     (plain server) "name=count" lines: requests each server read
  /mode/NAME (plain server) the certificate (good, expired, othername) that
             the "switch" server presents from its next handshake on
  /slow/MS   the text "slow", after MS milliseconds
  /together/N/KEY  the text "together", once N requests for KEY have come
             (at most 20 s)
  /big/BYTES BYTES of pattern data, written in 64 KiB pieces
  /files/NAME  the file NAME of the folder KESTREL_TEST_FILES (404 without it),
             in 16 KiB pieces with KESTREL_TEST_FILES_PACE_MS between them
  /trickle/NAME   that file in 16 pieces a quarter second apart
  /nolength/NAME  that file without a Content-Length, ended by closing
"""
import base64
import http.server
import os
import socket
import ssl
import sys
import threading
import time

CERTDIR, PORTFILE = sys.argv[1], sys.argv[2]
NUL_BODY = b"head\x00\x00middle\x00tail" * 64
counts = {}
switch_mode = ["good"]
lock = threading.Lock()
barriers = {}
PATTERN = bytes(range(256)) * 256
FILES = os.environ.get("KESTREL_TEST_FILES", "")
FILE_MODES = ("files", "trickle", "nolength")
FILES_PACE = int(os.environ.get("KESTREL_TEST_FILES_PACE_MS", "0") or 0) / 1000.0


def barrier_for(key, parties):
    with lock:
        if key not in barriers:
            barriers[key] = threading.Barrier(parties, timeout=20)
        return barriers[key]


def handler_for(name):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, body, content_type="application/octet-stream"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def redirect(self, status, location):
            self.send_response(status)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def own_host(self):
            # As a server that builds its redirects from the Host header.
            return self.headers.get("Host") or "127.0.0.1:%d" % self.server.server_address[1]

        def moved(self):
            scheme = "https" if name != "http" and name != "http6" else "http"
            port = self.server.server_address[1]
            targets = {
                "/moved/301": (301, "%s://%s/hello" % (scheme, self.own_host())),
                "/moved/302": (302, "%s://%s/hello" % (scheme, self.own_host())),
                "/moved/mirror": (302, "%s://mirror.kestrel.test:%d/host" % (scheme, port)),
                "/moved/loop": (302, "%s://%s/moved/loop" % (scheme, self.own_host())),
                "/moved/file": (302, "file:///C:/windows/win.ini"),
            }
            if self.path not in targets:
                return False
            self.redirect(*targets[self.path])
            return True

        def count(self):
            with lock:
                counts[name] = counts.get(name, 0) + 1

        def do_GET(self):
            if self.path == "/stats":
                with lock:
                    text = "".join("%s=%d\n" % item for item in sorted(counts.items()))
                return self.reply(200, text.encode(), "text/plain")
            if self.path.startswith("/mode/"):
                switch_mode[0] = self.path[len("/mode/"):]
                return self.reply(200, b"ok", "text/plain")
            self.count()
            if self.moved():
                pass
            elif self.path == "/moved/bodied":
                self.send_response(302)
                self.send_header("Location", "http://%s/empty" % self.own_host())
                body = b"the redirect's own body"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            elif self.path == "/empty":
                self.reply(200, b"")
            elif self.path in ("/stall/headers", "/stall/body"):
                self.send_response(200)
                self.send_header("Content-Length", "100")
                self.end_headers()
                if self.path == "/stall/body":
                    self.wfile.write(b"0123456789")
                self.wfile.flush()
                time.sleep(60)
                self.close_connection = True
            elif self.path == "/auth":
                expected = "Basic " + base64.b64encode(b"agent:secret").decode()
                if self.headers.get("Authorization") == expected:
                    self.reply(200, b"welcome", "text/plain")
                else:
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Basic realm="kestrel"')
                    self.send_header("Content-Length", "0")
                    self.end_headers()
            elif self.path.startswith("/slow/"):
                time.sleep(int(self.path.split("/")[2]) / 1000.0)
                self.reply(200, b"slow", "text/plain")
            elif self.path.startswith("/together/"):
                _, _, parties, key = self.path.split("/", 3)
                try:
                    barrier_for(key, int(parties)).wait()
                except threading.BrokenBarrierError:
                    return self.reply(504, b"alone", "text/plain")
                self.reply(200, b"together", "text/plain")
            elif self.path.startswith("/big/"):
                size = int(self.path.split("/")[2])
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(size))
                self.end_headers()
                try:
                    while size > 0:
                        piece = PATTERN[:min(size, len(PATTERN))]
                        self.wfile.write(piece)
                        size -= len(piece)
                except OSError:
                    pass  # the client stopped reading
            elif FILES and self.path.count("/") == 2 and self.path.split("/")[1] in FILE_MODES:
                self.send_file(*self.path[1:].split("/"))
            elif self.path == "/hello":
                self.reply(200, b"hello", "text/plain")
            elif self.path == "/nul.bin":
                self.reply(200, NUL_BODY)
            elif self.path == "/headers":
                self.reply(200, str(self.headers).encode(), "text/plain")
            elif self.path == "/host":
                self.reply(200, (self.headers.get("Host") or "").encode(), "text/plain")
            else:
                self.reply(404, b"not here", "text/plain")

        def send_file(self, mode, name):
            path = os.path.join(FILES, name)
            if name.startswith(".") or not os.path.isfile(path):
                return self.reply(404, b"not here", "text/plain")
            with open(path, "rb") as f:
                body = f.read()
            piece, pause = 16384, FILES_PACE
            if mode == "trickle":
                piece, pause = max(1, (len(body) + 15) // 16), 0.25
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if mode == "nolength":
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for offset in range(0, len(body), piece):
                    self.wfile.write(body[offset:offset + piece])
                    self.wfile.flush()
                    if pause:
                        time.sleep(pause)
            except OSError:
                pass  # the client stopped reading

        def do_POST(self):
            self.count()
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length)
            self.reply(200, body)

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes are part of the tests


def context_for(certificate):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(CERTDIR, certificate + ".pem"),
                            os.path.join(CERTDIR, certificate + ".key"))
    return context


def switching_context():
    contexts = {name: context_for(name) for name in ("good", "expired", "othername")}

    def choose(sslobj, server_name, context):
        sslobj.context = contexts[switch_mode[0]]

    context = context_for("good")
    context.sni_callback = choose
    return context


class Server6(Server):
    address_family = socket.AF_INET6


def start(name, certificate=None, address="127.0.0.1"):
    server = (Server6 if ":" in address else Server)((address, 0), handler_for(name))
    if certificate:
        context = switching_context() if certificate == "switch" else context_for(certificate)
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


ports = {"http": start("http"), "http6": start("http6", address="::1")}
for name in ("good", "expired", "cnonly", "switch"):
    ports[name] = start(name, name)
with open(PORTFILE + ".tmp", "w") as f:
    f.writelines("%s=%d\n" % item for item in ports.items())
os.rename(PORTFILE + ".tmp", PORTFILE)
threading.Event().wait()
