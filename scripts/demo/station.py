#!/usr/bin/env python3
# A small demo station on loopback for scripts/run.sh --demo: its page over HTTPS with a generated
# tone, a greeting through the bridge and a link for the user's browser, and the reference's example
# page, where every page command can be tried.
#   station.py PORT CERT KEY
import http.server
import io
import math
import ssl
import struct
import sys
import wave
from pathlib import Path

HERE = Path(__file__).resolve().parent
PAGE = (HERE / "index.html").read_bytes()
EXAMPLE = HERE.parent.parent / "docs" / "example-station.html"


def tone(seconds=4, rate=22050, pitch=440.0):
    """A quiet sine tone as a WAV file, long enough to loop without a click."""
    frames = b"".join(struct.pack("<h", int(6000 * math.sin(2 * math.pi * pitch * i / rate)))
                      for i in range(seconds * rate))
    out = io.BytesIO()
    with wave.open(out, "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(rate)
        wav.writeframes(frames)
    return out.getvalue()


TONE = tone()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/":
            return self.send(200, PAGE, "text/html; charset=utf-8")
        if path == "/example-station.html":
            # Read at each request, so that an edited example is tried without a restart.
            return self.send(200, EXAMPLE.read_bytes(), "text/html; charset=utf-8")
        if path == "/tone.wav":
            return self.send(200, TONE, "audio/wav")
        self.send(404, b"The demo station has only its front page and the example page.", "text/plain")

    def send(self, status, body, kind):
        ranged = self.headers.get("Range", "")
        if status == 200 and ranged.startswith("bytes="):
            first, _, last = ranged[6:].split(",")[0].partition("-")
            start = int(first or 0)
            end = min(int(last) if last else len(body) - 1, len(body) - 1)
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{end}/{len(body)}")
            body = body[start:end + 1]
        else:
            self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        self.wfile.write(body)


def main():
    port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"Demo station on https://localhost:{port}/", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
