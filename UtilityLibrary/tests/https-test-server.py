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
  /stats     (plain server) "name=count" lines: requests each server read
  /mode/NAME (plain server) the certificate (good, expired, othername) that
             the "switch" server presents from its next handshake on
"""
import http.server
import os
import socket
import ssl
import sys
import threading

CERTDIR, PORTFILE = sys.argv[1], sys.argv[2]
NUL_BODY = b"head\x00\x00middle\x00tail" * 64
counts = {}
switch_mode = ["good"]
lock = threading.Lock()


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
            if self.path == "/hello":
                self.reply(200, b"hello", "text/plain")
            elif self.path == "/nul.bin":
                self.reply(200, NUL_BODY)
            elif self.path == "/headers":
                self.reply(200, str(self.headers).encode(), "text/plain")
            elif self.path == "/host":
                self.reply(200, (self.headers.get("Host") or "").encode(), "text/plain")
            else:
                self.reply(404, b"not here", "text/plain")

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
