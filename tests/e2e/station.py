# A stand-in for the station's website on loopback: HTTPS on the station's port, plain HTTP on a
# second port for "some other site", fixture pages, generated media, and a /report endpoint through
# which pages tell the test what they saw.
import errno
import http.server
import json
import mimetypes
import socket
import ssl
import struct
import sys
import threading
import time
from pathlib import Path
from urllib.parse import urlsplit

FIXTURES = Path(__file__).resolve().parent / "fixtures"

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mp3": "audio/mpeg",
         ".opus": "audio/ogg", ".ogg": "audio/ogg", ".css": "text/css", ".ts": "video/mp2t"}
# The interval of an endless stream's ICY metadata (icy-metaint) when a listener asks for it.
ICY_METAINT = 8000


class Station:
    """Both servers and what they saw. `root` is the fixture served for "/" (the station's front page)."""

    def __init__(self, root, cert, key, https_port=47443, http_port=0, hold_root=False, headers=None,
                 fixtures=None):
        self.root = root
        self.fixtures = Path(fixtures or FIXTURES)
        self.headers = dict(headers or {})  # sent with every answer
        self.documents = {}                 # path -> JSON value a test publishes for its pages
        self.media_dir = None               # a folder served under /media/, when a test makes one
        self.requests = []                  # (scheme, host header, method, path) in arrival order
        self.request_headers = []           # the headers of each of those requests, in the same order
        self.reports = []                   # JSON bodies POSTed to /report, in arrival order
        self.stream_audio = None            # (MP3 bytes, bytes per second) looped for /stream/NAME.mp3
        self.streams = []                   # a StreamConnection for each stream served, in arrival order
        self.hls = None                     # the live HLS stream under /hls/, when a test serves one
        self.hls_requests = []              # (monotonic time, path) of each request under /hls/
        self.cond = threading.Condition()
        # While set, the first answer for "/" waits, so the test can look at the start page.
        self.root_gate = threading.Event()
        if not hold_root:
            self.root_gate.set()
        self._https = (https_port, cert, key)
        self._servers = [self._serve(https_port, self._tls(cert, key)), self._serve(http_port, None)]
        self.http_port = self._servers[1].server_address[1]  # the "other site": any free port

    # --- what tests use -------------------------------------------------------------------------

    def wait_report(self, kind, timeout, count=1):
        """Waits until `count` reports of `kind` have arrived; returns them all (raises on time-out)."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                found = [r for r in self.reports if r.get("kind") == kind]
                if len(found) >= count:
                    return found
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no report {kind!r} (x{count}) within {timeout}s; "
                                       f"reports: {self.reports}; requests: {self.requests}")
                self.cond.wait(left)

    def wait_request(self, path, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while not any(r[3] == path for r in self.requests):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no request for {path} within {timeout}s; requests: {self.requests}")
                self.cond.wait(left)

    def publish(self, path, value, kind="application/json", headers=None):
        """Serves `value` at `path`: as JSON, or, with another `kind`, as the text it is, with any
        further `headers`."""
        body = json.dumps(value).encode() if kind == "application/json" else value.encode()
        self.documents[path] = (body, kind, headers or {})

    def paths(self):
        with self.cond:
            return [r[3] for r in self.requests]

    def close_https(self):
        """Closes the station's port: connections to it are refused until `open_https`, and those
        open are cut (the engine would otherwise send its next request over one kept alive)."""
        server = self._servers[0]
        server.shutdown()
        server.server_close()
        for connection in list(server.live):
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def open_https(self):
        port, cert, key = self._https
        self._servers[0] = self._serve(port, self._tls(cert, key))

    def https_connections(self):
        """Connections the HTTPS port accepted, handshakes that failed included."""
        return self._servers[0].connections

    # --- an endless stream, as a radio station's server sends it --------------------------------

    def serve_stream(self, mp3, bytes_per_second):
        """Serves `mp3` looped for ever under /stream/NAME.mp3, paced at `bytes_per_second`."""
        self.stream_audio = (Path(mp3).read_bytes(), bytes_per_second)

    def serve_live_hls(self, folder):
        """Serves the segments of `folder`'s HLS playlist (index.m3u8, a few seconds each) as a
        live sliding-window stream under /hls/live.m3u8: a window of segments that moves on with
        the clock from now, as a live encoder publishes them."""
        self.hls = LiveHls(Path(folder))

    def end_hls(self):
        """The live HLS stream ends cleanly: its playlist stops moving and gains its end tag."""
        self.hls.ended = time.monotonic()

    def hls_segments_since(self, since):
        """When each segment request after `since` arrived."""
        with self.cond:
            return [at for at, path in self.hls_requests if at > since and path.endswith(".ts")]

    def end_streams(self, abort=False):
        """Ends every stream being served: cleanly (the station's encoder restarting), or with a
        reset as a server that went away leaves its listeners."""
        with self.cond:
            for stream in self.streams:
                if stream.closed is None:
                    stream.ending = "abort" if abort else "clean"

    def flowing(self, name, since, timeout, seconds=3.0):
        """Waits for a stream of `name` opened after `since` (monotonic) that went on reading for
        `seconds` of audio beyond its head start; returns it."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for stream in self.streams:
                    if stream.name == name and stream.opened > since and stream.seconds_read() >= seconds:
                        return stream
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no stream {name!r} flowing within {timeout}s; streams: {self.streams}")
                self.cond.wait(min(left, 0.2))

    def connections(self, name):
        with self.cond:
            return [stream for stream in self.streams if stream.name == name]

    def close(self):
        self.root_gate.set()
        for server in self._servers:
            server.shutdown()
            server.server_close()

    # --- plumbing -------------------------------------------------------------------------------

    @staticmethod
    def _tls(cert, key):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        return context

    def _serve(self, port, tls):
        station = self

        class Handler(_Handler):
            pass

        Handler.station = station
        Handler.scheme = "https" if tls else "http"
        # The station's port is fixed by the build; on a shared machine another run may hold it for
        # a while, so wait for it rather than fail at once.
        deadline = time.monotonic() + 120
        while True:
            try:
                server = _Server(("127.0.0.1", port), Handler)
                break
            except OSError as error:
                if error.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise
                time.sleep(1)
        server.tls = tls
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server

    def _note(self, scheme, handler):
        with self.cond:
            self.requests.append((scheme, handler.headers.get("Host", ""), handler.command,
                                  urlsplit(handler.path).path))
            self.request_headers.append({name.lower(): value for name, value in handler.headers.items()})
            self.cond.notify_all()

    def _add_report(self, body):
        with self.cond:
            self.reports.append(body)
            self.cond.notify_all()


class LiveHls:
    """A live sliding-window HLS stream over a finite set of segments made beforehand."""
    WINDOW = 4  # segments in each playlist, as live encoders keep a few

    def __init__(self, folder):
        self.folder = folder
        self.segments = []  # (duration, file name)
        duration = None
        for line in (folder / "index.m3u8").read_text().splitlines():
            if line.startswith("#EXTINF:"):
                duration = float(line[len("#EXTINF:"):].split(",")[0])
            elif line and not line.startswith("#") and duration is not None:
                self.segments.append((duration, line))
                duration = None
        self.started = time.monotonic()
        self.ended = None

    def playlist(self):
        # The live edge: the segments published by now (a window's worth at once, so playback starts).
        now = self.ended or time.monotonic()
        published, elapsed = self.WINDOW, 0.0
        for duration, _ in self.segments[self.WINDOW:]:
            elapsed += duration
            if elapsed > now - self.started:
                break
            published += 1
        published = min(published, len(self.segments))
        first = max(0, published - self.WINDOW)
        target = max(1, round(max(d for d, _ in self.segments)))
        lines = ["#EXTM3U", "#EXT-X-VERSION:3", f"#EXT-X-TARGETDURATION:{target}", f"#EXT-X-MEDIA-SEQUENCE:{first}"]
        for duration, name in self.segments[first:published]:
            lines += [f"#EXTINF:{duration:.3f},", name]
        if self.ended is not None:
            lines.append("#EXT-X-ENDLIST")
        return ("\n".join(lines) + "\n").encode()


class StreamConnection:
    """One listener's connection to a stream, as the station's server saw it."""
    HEAD_START = 2.0  # seconds of audio sent at once, as streaming servers do, so playback starts

    def __init__(self, name, rate):
        self.name = name
        self.rate = rate
        self.opened = time.monotonic()
        self.closed = None
        self.sent = 0
        self.ending = None  # "clean" or "abort" once the test ends it

    def seconds_read(self):
        return self.sent / self.rate - self.HEAD_START

    def __repr__(self):
        return (f"<{self.name} opened {self.opened:.1f} closed {self.closed and round(self.closed, 1)} "
                f"read {self.seconds_read():.1f}s>")


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    tls = None
    connections = 0

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.live = set()  # the connections being served

    def finish_request(self, request, client_address):
        self.connections += 1
        # Answers leave in two writes (the headers, then the body). With Nagle's algorithm on, the
        # body waits for the client's delayed acknowledgement of the headers, up to 40 ms on Linux,
        # a stall that web servers turn off (tcp(7), TCP_NODELAY) and that would be timed as ours.
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # The handshake happens here, on the connection's own thread, so a stalled client cannot
        # hold up the accept loop.
        if self.tls:
            request = self.tls.wrap_socket(request, server_side=True)
        self.live.add(request)
        try:
            super().finish_request(request, client_address)
        finally:
            self.live.discard(request)

    def handle_error(self, request, client_address):
        # Engines drop connections freely (media readers above all); anything else is our fault.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError, TimeoutError)):
            super().handle_error(request, client_address)


class _Handler(http.server.BaseHTTPRequestHandler):
    station: Station
    scheme: str
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, ssl.SSLError):
            self.close_connection = True

    def do_POST(self):
        self.station._note(self.scheme, self)
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length)
        if urlsplit(self.path).path != "/report":
            return self._send(404, b"not found", "text/plain")
        try:
            report = json.loads(body)
        except ValueError:
            report = {"kind": "unreadable", "body": body.decode(errors="replace")}
        report["_scheme"] = self.scheme
        self.station._add_report(report)
        self._send(204, b"", "text/plain")

    def do_GET(self):
        self.station._note(self.scheme, self)
        path = urlsplit(self.path).path
        if path == "/":
            self.station.root_gate.wait(30)
            return self._file(self.station.fixtures / self.station.root)
        if path in self.station.documents:
            return self._send(200, *self.station.documents[path])
        if path.startswith("/fixtures/"):
            return self._file(self.station.fixtures / path[len("/fixtures/"):])
        if path.startswith("/hls/") and self.station.hls:
            with self.station.cond:
                self.station.hls_requests.append((time.monotonic(), path))
            if path == "/hls/live.m3u8":
                return self._send(200, self.station.hls.playlist(), "application/vnd.apple.mpegurl")
            return self._file(self.station.hls.folder / path[len("/hls/"):])
        if path.startswith("/stream/") and path.endswith(".mp3") and self.station.stream_audio:
            return self._stream(path[len("/stream/"):-len(".mp3")])
        if path.startswith("/media/") and self.station.media_dir:
            return self._file(self.station.media_dir / path[len("/media/"):])
        self._send(404, b"not found", "text/plain")

    def _file(self, file):
        file = Path(file)
        if ".." in file.parts or not file.is_file():
            return self._send(404, b"not found", "text/plain")
        data = file.read_bytes()
        kind = TYPES.get(file.suffix) or mimetypes.guess_type(file.name)[0] or "application/octet-stream"
        # The engine's media player reads with ranges; answer them so playback sees a seekable file.
        ranged = self.headers.get("Range", "")
        if ranged.startswith("bytes=") and data:
            first, _, last = ranged[6:].split(",")[0].partition("-")
            start = int(first) if first else max(0, len(data) - int(last))
            end = int(last) if first and last else len(data) - 1
            end = min(end, len(data) - 1)
            if start > end:
                return self._send(416, b"", "text/plain", {"Content-Range": f"bytes */{len(data)}"})
            return self._send(206, data[start:end + 1], kind,
                              {"Content-Range": f"bytes {start}-{end}/{len(data)}"})
        self._send(200, data, kind)

    def _stream(self, name):
        """An endless MP3 at real time, with no length, as a radio station's server sends it. A
        listener that stops reading stops the writes: what was sent is what was read, give or take
        the sockets' buffers."""
        data, rate = self.station.stream_audio
        stream = StreamConnection(name, rate)
        with self.station.cond:
            self.station.streams.append(stream)
            self.station.cond.notify_all()
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Connection", "close")
        # Icecast's now-playing metadata, for a listener that asks for it: a block after every
        # icy-metaint bytes of audio (a length byte in 16-byte units, then the padded text).
        icy = self.headers.get("Icy-MetaData", "") == "1"
        if icy:
            self.send_header("icy-metaint", str(ICY_METAINT))
            self.send_header("icy-name", "Velmora")
            self.send_header("Access-Control-Expose-Headers", "icy-metaint")
        self.end_headers()
        chunk = rate // 10
        icy = icy and ICY_METAINT % chunk == 0
        title = f"StreamTitle='{name}';".encode()
        block = bytes([-(-len(title) // 16)]) + title.ljust(-(-len(title) // 16) * 16, b"\0")
        position = 0
        try:
            while stream.ending is None:
                due = stream.opened + stream.sent / rate - StreamConnection.HEAD_START
                if due > time.monotonic():
                    time.sleep(min(due - time.monotonic(), 0.1))
                    continue
                piece = data[position:position + chunk]
                piece += data[:chunk - len(piece)]
                position = (position + chunk) % len(data)
                self.wfile.write(piece)
                if icy and (stream.sent + len(piece)) % ICY_METAINT == 0:
                    self.wfile.write(block)
                with self.station.cond:
                    stream.sent += len(piece)
                    self.station.cond.notify_all()
            if stream.ending == "abort":
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
            elif isinstance(self.connection, ssl.SSLSocket):
                self.wfile.flush()
                self.connection.unwrap()
        except (OSError, ValueError):
            pass
        finally:
            with self.station.cond:
                stream.closed = time.monotonic()
                self.station.cond.notify_all()

    def _send(self, status, body, kind, extra=None):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("Accept-Ranges", "bytes")
        for name, value in {**self.station.headers, **(extra or {})}.items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    do_HEAD = do_GET
