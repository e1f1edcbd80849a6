#!/usr/bin/env python3
"""A stand-in for the station's website on loopback: a player page, an endless MP3 stream paced at
real time, a page with cacheable assets, and counters that a soak run reads back.

Usage: station.py --port N [--stream mp3|wav] [--kbps 32|128] [--cert FILE --key FILE]
                  [--latency-ms N] [--report-every S] [--lifetime S] [--tone-dir DIR]

  /                 the player: a click anywhere starts the stream (a bare engine lets no page start
                    unmuted sound by itself); it reports the player's time to /played every --report-every seconds
  /stream.mp3       the endless MP3 stream (--kbps), sent no-store and kept 2 s ahead like a live server
  /stream.wav       the same as 96 kHz stereo PCM, 3072 kbit/s: a stream that moves 24 times the bytes
                    of a 128 kbit/s one, for a check that must see minutes of stream in seconds
  /cached/          a page with a script, a stylesheet and images, all cacheable for a day
  /stats            JSON: requests per path (and "304" for revalidations), the player's last time,
                    bytes streamed

--latency-ms delays every answer but the stream's, as a far server would.

The server ends by itself after --lifetime seconds, so a run that dies leaves no traffic behind."""
import argparse
import hashlib
import math
import struct
import http.server
import json
import os
import ssl
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))

PLAYER = b"""<!doctype html><html><head><meta charset=utf-8><title>player</title></head>
<body style="margin:0;height:100vh;cursor:pointer"><h1>stream</h1>
<audio id=a preload=none src="/stream.%s"></audio>
<script>
const a = document.getElementById('a');
let note = 'loaded';
document.addEventListener('click', () => a.play().then(() => note = 'playing', e => note = 'refused ' + e.name));
a.addEventListener('error', () => note = 'error ' + (a.error && a.error.code));
function report() {
  document.title = 't=' + Math.round(a.currentTime);
  fetch('/played?t=' + a.currentTime.toFixed(1) + '&note=' + encodeURIComponent(note), {cache: 'no-store'}).catch(() => {});
}
report();
setInterval(report, %d);
</script></body></html>"""

# Enough cacheable weight that a second start fetched from the cache differs from one fetched
# anew: a script, a stylesheet and images, the mix a station's page is made of.
ASSETS = {
    "/cached/app.js": ("text/javascript", b"window.filler=" + json.dumps("x" * 400_000).encode() + b";\n"),
    "/cached/app.css": ("text/css", b"body{font-family:sans-serif}\n" + b".c{color:#123456}\n" * 20_000),
}
for i in range(12):
    ASSETS["/cached/img%d.svg" % i] = (
        "image/svg+xml",
        b'<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><!--'
        + os.urandom(40_000).hex().encode() + b'--><rect width="64" height="64" fill="#%02x4060"/></svg>' % (i * 20))
CACHED_PAGE = (b"""<!doctype html><html><head><meta charset=utf-8><title>cached</title>
<link rel=stylesheet href="/cached/app.css"><script src="/cached/app.js"></script></head><body class=c>"""
               + b"".join(b'<img src="/cached/img%d.svg">' % i for i in range(12)) + b"</body></html>")

WAV_RATE, WAV_CHANNELS = 96000, 2


def wav_stream():
    """A WAV header that announces the longest data a WAV can hold, and one second of a tone."""
    byte_rate = WAV_RATE * WAV_CHANNELS * 2
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 0xFFFFFFFF, b"WAVE", b"fmt ", 16, 1, WAV_CHANNELS, WAV_RATE,
                         byte_rate, WAV_CHANNELS * 2, 16, b"data", 0xFFFFFFFF - 36)
    second = b"".join(struct.pack("<hh", v, v) for v in
                      (int(8000 * math.sin(2 * math.pi * 440 * i / WAV_RATE)) for i in range(WAV_RATE)))
    return header, second, byte_rate
ETAGS = {path: '"%s"' % hashlib.sha1(body).hexdigest()[:16] for path, (_, body) in ASSETS.items()}


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.requests = {}
        self.played = 0.0
        self.note = ""
        self.streamed = 0

    def count(self, path):
        with self.lock:
            self.requests[path] = self.requests.get(path, 0) + 1


def make_handler(state, streams, latency_s, player):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, content_type, body, headers=()):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def do_HEAD(self):
            self.do_GET()

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            state.count(url.path)
            if url.path in streams:
                return self.stream(*streams[url.path])
            if latency_s:
                time.sleep(latency_s)
            if url.path == "/played":
                query = urllib.parse.parse_qs(url.query)
                with state.lock:
                    state.played = float(query.get("t", ["0"])[0])
                    state.note = query.get("note", [""])[0]
                return self.reply(204, "text/plain", b"", [("Cache-Control", "no-store")])
            if url.path == "/stats":
                with state.lock:
                    body = json.dumps({"requests": state.requests, "played": state.played,
                                       "note": state.note, "streamed": state.streamed}).encode()
                return self.reply(200, "application/json", body, [("Cache-Control", "no-store")])
            if url.path in ("/cached", "/cached/"):
                return self.reply(200, "text/html; charset=utf-8", CACHED_PAGE, [("Cache-Control", "no-cache")])
            if url.path in ASSETS:
                if self.headers.get("If-None-Match") == ETAGS[url.path]:
                    state.count("304")
                    return self.reply(304, ASSETS[url.path][0], b"", [("ETag", ETAGS[url.path])])
                content_type, body = ASSETS[url.path]
                return self.reply(200, content_type, body,
                                  [("Cache-Control", "public, max-age=86400"), ("ETag", ETAGS[url.path])])
            if url.path == "/":
                return self.reply(200, "text/html; charset=utf-8", player, [("Cache-Control", "no-cache")])
            return self.reply(404, "text/plain", b"not here")

        def stream(self, content_type, header, body, bytes_per_s):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            offset, sent, start = 0, 0, time.monotonic()
            chunk_size = max(4000, bytes_per_s // 32)
            try:
                self.wfile.write(header)
                while True:
                    chunk = body[offset:offset + chunk_size] or body[:chunk_size]
                    offset = (offset + len(chunk)) % len(body)
                    self.wfile.write(chunk)
                    sent += len(chunk)
                    with state.lock:
                        state.streamed += len(chunk)
                    ahead = sent / bytes_per_s - (time.monotonic() - start) - 2.0
                    if ahead > 0:
                        time.sleep(ahead)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--stream", choices=("mp3", "wav"), default="mp3", help="what the player plays")
    parser.add_argument("--kbps", type=int, default=128, choices=(32, 128), help="the MP3 stream's bitrate")
    parser.add_argument("--latency-ms", type=float, default=0)
    parser.add_argument("--report-every", type=float, default=10, help="seconds between the player's reports")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=3 * 3600)
    parser.add_argument("--tone-dir", default=os.path.join(HERE, "..", "..", "..", "shared", "tools", "soak"))
    args = parser.parse_args()

    # The PCM stream is made here; only the MP3 stream needs the tone files.
    mp3 = b""
    if args.stream == "mp3":
        with open(os.path.join(args.tone_dir, "tone%d.mp3" % args.kbps), "rb") as f:
            mp3 = f.read()
    wav_header, wav_second, wav_rate = wav_stream()
    streams = {"/stream.mp3": ("audio/mpeg", b"", mp3, args.kbps * 1000 // 8),
               "/stream.wav": ("audio/wav", wav_header, wav_second, wav_rate)}
    state = State()
    handler = make_handler(state, streams, args.latency_ms / 1000, PLAYER % (args.stream.encode(), int(args.report_every * 1000)))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Timer(args.lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
