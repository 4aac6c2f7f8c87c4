#!/usr/bin/python3
"""File server on 127.0.0.1 for the check program's tests.

assay-file-server.py DIR PORTFILE

Serves the files of DIR on a free port, writes "file=PORT" to PORTFILE and
serves until killed. Paths:
  /file/NAME      the file, with its Content-Length
  /trickle/NAME   the file in 16 pieces a quarter second apart
  /nolength/NAME  the file without a Content-Length, ended by closing
"""
import http.server
import os
import socketserver
import sys
import time

DIR, PORTFILE = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.split("/", 2)
        if len(parts) != 3 or parts[1] not in ("file", "trickle", "nolength"):
            self.send_error(404)
            return
        path = os.path.join(DIR, os.path.basename(parts[2]))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        mode = parts[1]
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode == "nolength":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "trickle":
            step = max(1, (len(body) + 15) // 16)
            for start in range(0, len(body), step):
                self.wfile.write(body[start:start + step])
                self.wfile.flush()
                time.sleep(0.25)
        else:
            self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
with open(PORTFILE + ".tmp", "w") as f:
    f.write("file=%d\n" % server.server_address[1])
os.rename(PORTFILE + ".tmp", PORTFILE)
server.serve_forever()
