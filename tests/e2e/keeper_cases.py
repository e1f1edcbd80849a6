# The stream keeper's end-to-end cases: a page with no reconnect logic of its own keeps playing
# through what takes a station's stream away, judged by what the station's server sees.
import os
import re
import subprocess
import time
from pathlib import Path

from harness import WINDOW_TITLE
from cases import (LOAD, STATION, SessionBus, case, check, minimize_window, mpris_players, start_window_manager,
                   xdotool)

# Outages in these cases last a few seconds, not the minutes of a real one: the keeper tries every
# five seconds for the first two minutes, so a longer outage only adds tries that fail the same way
# (the schedule's longer outages are unit-tested).
OUTAGE = 8
# Flowing again within this after the cause ended: the keeper's turn (5 s), the engine's connect,
# and a busy machine. The figures go to bench/README.md; this only bounds a broken run.
BACK_WITHIN = 20


def make_stream(run):
    """Ten seconds of a quiet tone as 64 kbit/s MP3, which the station loops for ever at 8000 B/s."""
    mp3 = run.dir / "tone.mp3"
    subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "volume=0.1", "num-buffers=430", "!",
                    "audio/x-raw,rate=44100,channels=1", "!", "audioconvert", "!", "lamemp3enc",
                    "target=bitrate", "bitrate=64", "cbr=true", "!", "filesink", f"location={mp3}"],
                   check=True, timeout=60, stdout=subprocess.DEVNULL)
    run.station.serve_stream(mp3, 8000)


def back_after(run, names, since):
    """Waits until each stream in `names` flows again on a connection opened after `since`;
    returns the seconds from `since` to each one's opening."""
    return {name: round(run.station.flowing(name, since, BACK_WITHIN + 5).opened - since, 2) for name in names}


def never_two_at_once(run, name):
    """No two connections of one stream read side by side: the one before always closed first
    (give or take the moment the server takes to notice a closed connection)."""
    streams = run.station.connections(name)
    for before, after in zip(streams, streams[1:]):
        closed = before.closed if before.closed is not None else time.monotonic()
        check(closed - after.opened < 1.0, f"two {name} streams at once: {before} and {after}")


def station_away(run, seconds):
    """The station's server goes away for `seconds`: its port closes and its streams are cut off."""
    run.station.end_streams(abort=True)
    run.station.close_https()
    time.sleep(seconds)
    run.station.open_https()
    return time.monotonic()


def keeper_lines(run):
    return [line for line in run.log().splitlines() if re.match(r"velmora-radio: (the stream|a stream|the )", line)]


@case
def stream_keeper(ctx):
    """A stream that ends cleanly and a station that goes away and comes back: the bare player and
    a player that is never in the document play again by themselves, a page that reconnects by
    itself does so alone, another site's frame gets no keeper, and the page is never loaded again."""
    run = ctx.run("keeper.html")
    make_stream(run)
    run.station.publish("/keeper.json", {
        "foreign": STATION.replace("localhost", "127.0.0.1") + "fixtures/keeper-foreign.html"})
    run.start()
    check(run.station.wait_report("keeper", LOAD)[0]["kept"], "the station's page has no keeper")
    check(not run.station.wait_report("foreign", LOAD)[0]["kept"], "another site's frame got the keeper")
    kept = ("main", "detached", "own")
    for name in (*kept, "foreign"):
        run.station.flowing(name, 0, LOAD)

    run.station.end_streams()
    ended = time.monotonic()
    after_end = back_after(run, kept, ended)

    back = station_away(run, OUTAGE)
    after_outage = back_after(run, kept, back)

    for name in kept:
        never_two_at_once(run, name)
    check(len(run.station.connections("foreign")) == 1,
          f"another site's player was brought back: {run.station.connections('foreign')}")
    check(run.station.paths().count("/") == 1, f"the page was loaded again: {run.station.paths()}")
    lines = keeper_lines(run)
    check(any("dropped (ended)" in line for line in lines), f"no line for the ended stream: {lines}")
    check(any("plays again" in line for line in lines), f"no line for a recovery: {lines}")
    check(not any("/stream/" in line for line in lines), f"a page's address reached the log: {lines}")
    print(f"figure: stream ended to flowing again, seconds {after_end}; "
          f"station back after {OUTAGE} s away to flowing again, seconds {after_outage}")


def mpris(bus, player, method):
    bus.gdbus("--dest", player, "--object-path", "/org/mpris/MediaPlayer2", "--method",
              f"org.mpris.MediaPlayer2.Player.{method}")


@case
def stream_keeper_listener(ctx):
    """With the window minimized the stream comes back as quickly; paused through the desktop's
    media controls it stays paused through an outage, and plays again when the listener presses
    play."""
    run = ctx.run("listening.html")
    make_stream(run)
    bus = SessionBus(run)
    manager = start_window_manager(run)
    try:
        run.start()
        run.station.flowing("main", 0, LOAD)
        window = minimize_window(run)
        minimized = back_after(run, ["main"], station_away(run, OUTAGE))["main"]

        deadline = time.monotonic() + LOAD
        while not mpris_players(bus):
            check(time.monotonic() < deadline, f"no media player on the bus: {bus.names()}")
            time.sleep(0.5)
        player = mpris_players(bus)[0]
        pauses = len(run.station.wait_report("pause", 0, count=0))
        mpris(bus, player, "Pause")
        run.station.wait_report("pause", LOAD, count=pauses + 1)
        # The listener's pause comes a while before the outage, as in life: at the very moment of a
        # pause the engine has not yet shown whether its stream is still there.
        time.sleep(2)
        paused_at = time.monotonic()
        station_away(run, OUTAGE)
        time.sleep(BACK_WITHIN / 2)
        check(not [s for s in run.station.connections("main") if s.opened > paused_at],
              f"the paused stream was brought back: {run.station.connections('main')}")
        # The engine gives up its media player when the paused stream's source fails, so the
        # listener plays it again on the page, with its play key.
        xdotool(run, "windowactivate", "--sync", window)
        pressed = time.monotonic()
        xdotool(run, "key", "p")
        played = back_after(run, ["main"], pressed)["main"]
        never_two_at_once(run, "main")
        check(run.station.paths().count("/") == 1, f"the page was loaded again: {run.station.paths()}")
        print(f"figure: minimized, station back to flowing again {minimized} s; "
              f"after the listener's pause, play to flowing again {played} s")
    finally:
        manager.terminate()
        bus.close()


class StationOverALink:
    """Runs the program in a network namespace of its own whose only way to the station is a veth
    link the test can take down: the station's address there (localhost) leads through a forwarder
    in the namespace, over the link, to a forwarder beside the station."""

    def __init__(self, run):
        tag = os.getpid() % 100000
        self.name = f"velmora-e2e-{tag}"
        self.host_side, self.inner_side = f"vk{tag}h", f"vk{tag}p"
        subnet = f"10.231.{tag % 250}"
        self.host_address, self.inner_address = f"{subnet}.1", f"{subnet}.2"
        self.forwarders = []
        self._ip("netns", "add", self.name)
        try:
            self._ip("link", "add", self.host_side, "type", "veth", "peer", "name", self.inner_side,
                     "netns", self.name)
            self._ip("addr", "add", f"{self.host_address}/24", "dev", self.host_side)
            self._ip("link", "set", self.host_side, "up")
            self._ip("-n", self.name, "link", "set", "lo", "up")
            self._ip("-n", self.name, "addr", "add", f"{self.inner_address}/24", "dev", self.inner_side)
            self.link_up()
            forward = str(Path(__file__).resolve().parent / "forward.py")
            port = STATION.split(":")[2].rstrip("/")
            self._forwarder(["python3", forward, self.host_address, port, "127.0.0.1", port])
            self._forwarder(["ip", "netns", "exec", self.name, "python3", forward, "127.0.0.1", port,
                             self.host_address, port])
        except BaseException:
            self.close()
            raise
        # The program starts inside; it is its own process (ip execs it), so its group is its own.
        run.args = ["netns", "exec", self.name, str(run.program), *run.args]
        run.program = "ip"

    def _ip(self, *args):
        done = subprocess.run(["ip", *args], capture_output=True, text=True, timeout=30)
        check(done.returncode == 0, f"ip {' '.join(args)}: {done.stderr.strip()}")

    def _forwarder(self, command):
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.forwarders.append(proc)
        check(proc.stdout.readline().strip() == "ready", f"the forwarder {command} did not start")

    def link_down(self):
        self._ip("-n", self.name, "link", "set", self.inner_side, "down")

    def link_up(self):
        self._ip("-n", self.name, "link", "set", self.inner_side, "up")
        # The default route makes the network "available" to the desktop's network monitor.
        self._ip("-n", self.name, "route", "replace", "default", "via", self.host_address)

    def close(self):
        for proc in self.forwarders:
            proc.kill()
            proc.wait(5)
        subprocess.run(["ip", "link", "del", self.host_side], capture_output=True, timeout=30)
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True, timeout=30)


class StandInLogind:
    """python3-dbusmock's logind on a private system bus for the program alone."""

    def __init__(self, run):
        socket_path = run.dir / "system_bus"
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                     f"--address=unix:path={socket_path}"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus.stdout.readline().strip()
        check(self.address, "the system bus printed no address")
        self.env = {**os.environ, "DBUS_SYSTEM_BUS_ADDRESS": self.address}
        run.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.address
        # The Debian package's module, for the system's own interpreter.
        self.logind = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"],
                                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while subprocess.run(["gdbus", "introspect", "--system", "--dest", "org.freedesktop.login1",
                              "--object-path", "/org/freedesktop/login1"], env=self.env,
                             capture_output=True).returncode != 0:
            check(time.monotonic() < deadline, "the stand-in logind did not come up")
            time.sleep(0.2)

    def prepare_for_sleep(self, going):
        done = subprocess.run(
            ["gdbus", "call", "--system", "--dest", "org.freedesktop.login1", "--object-path",
             "/org/freedesktop/login1", "--method", "org.freedesktop.DBus.Mock.EmitSignal",
             "org.freedesktop.login1.Manager", "PrepareForSleep", "b", f"[<{'true' if going else 'false'}>]"],
            env=self.env, capture_output=True, text=True, timeout=30)
        check(done.returncode == 0, f"PrepareForSleep: {done.stderr.strip()}")

    def close(self):
        for proc in (self.logind, self.bus):
            proc.terminate()
            proc.wait(5)


def wait_line(run, text, after, timeout=LOAD):
    """Waits for the `after`+1-th line of the program's output that contains `text`."""
    deadline = time.monotonic() + timeout
    while len([line for line in run.log().splitlines() if text in line]) <= after:
        check(time.monotonic() < deadline,
              f"the program never said {text!r}: {keeper_lines(run)}; streams {run.station.streams}")
        time.sleep(0.2)


def count_lines(run, text):
    return len([line for line in run.log().splitlines() if text in line])


@case
def stream_keeper_wakes(ctx):
    """The network goes away and comes back (the link down and up), and the machine sleeps and
    wakes (logind's PrepareForSleep): the dropped stream is tried at once, not at the next turn."""
    run = ctx.run("listening.html")
    make_stream(run)
    link = StationOverALink(run)
    logind = None
    try:
        logind = StandInLogind(run)
        run.start()
        run.station.flowing("main", 0, LOAD)

        # Going to sleep, the station drops its listener; the program wakes to a dropped stream
        # whose first try failed.
        logind.prepare_for_sleep(True)
        drops = count_lines(run, " dropped (")
        run.station.end_streams(abort=True)
        run.station.close_https()
        wait_line(run, " dropped (", drops)
        time.sleep(2)
        run.station.open_https()
        woke = time.monotonic()
        logind.prepare_for_sleep(False)
        resumed = back_after(run, ["main"], woke)["main"]
        wait_line(run, "the system woke from sleep", 0, timeout=5)

        # The link goes down under a playing stream: it stalls, and the tries fail until it is back.
        drops = count_lines(run, " dropped (")
        link.link_down()
        wait_line(run, " dropped (", drops)
        time.sleep(OUTAGE)
        said = count_lines(run, "the network is back")
        link.link_up()
        up = time.monotonic()
        network = back_after(run, ["main"], up)["main"]
        wait_line(run, "the network is back", said, timeout=5)
        never_two_at_once(run, "main")
        check(run.station.paths().count("/") == 1, f"the page was loaded again: {run.station.paths()}")
        print(f"figure: link up to flowing again {network} s; resume to flowing again {resumed} s")
    finally:
        if logind:
            logind.close()
        run.stop_program()
        link.close()


# The station's players as sites make them (fixtures/players.html): the hand-written reconnect,
# a player whose Pause drops its connection, and real libraries' distributed files.
PLAYERS = ("naive", "stopper", "howler", "mejs")
# Outages of the library cases: a few seconds are enough to drop every player and fail a try.
SHORT_OUTAGE = 4


def most_at_once(run, name, moment=1.0):
    """The most connections of one stream open side by side for longer than `moment`."""
    ends = []
    for stream in run.station.connections(name):
        closed = stream.closed if stream.closed is not None else time.monotonic()
        if closed - moment > stream.opened:
            ends += [(stream.opened, 1), (closed - moment, -1)]
    most = now = 0
    for _, step in sorted(ends):
        now += step
        most = max(most, now)
    return most


def opened_between(run, name, since, until):
    return len([s for s in run.station.connections(name) if since < s.opened <= until])


def the_listener_presses(run, window, state, names=PLAYERS):
    """The listener presses each player's own play/pause button (a key the page maps to it); the
    page says what the player became."""
    xdotool(run, "windowactivate", "--sync", window)
    for name in names:
        seen = len(run.station.wait_report("player", 0, count=0))
        xdotool(run, "key", str(PLAYERS.index(name) + 1))
        found = [r for r in run.station.wait_report("player", LOAD, count=seen + 1)[seen:]
                 if r.get("state") != "retry"]
        check(found and found[-1].get("name") == name and found[-1].get("state") == state,
              f"{name} did not become {state}: {found}")


@case
def stream_keeper_players(ctx):
    """With the players station sites use, each comes back after an outage and after a clean end,
    never two streams of one at once and the page never loaded again; paused through its own
    control, none comes back through an outage."""
    run = ctx.run("players.html")
    make_stream(run)
    manager = start_window_manager(run)
    try:
        run.start()
        for name in PLAYERS:
            run.station.flowing(name, 0, LOAD)
        run.window()
        window = xdotool(run, "search", "--sync", "--name", f"^{WINDOW_TITLE}$").splitlines()[0]

        # Paused through its own button a while before an outage, as in life, no player comes back.
        # (First: once the keeper brought a player back from its end, howler.js believes it
        # stopped, and its pause() does nothing.)
        the_listener_presses(run, window, "paused")
        time.sleep(2)
        paused_at = time.monotonic()
        retries_before = len([r for r in run.station.wait_report("player", 0, count=0) if r.get("state") == "retry"])
        station_away(run, SHORT_OUTAGE)
        time.sleep(BACK_WITHIN / 2)
        # The hand-written reconnect resumes its player on any error, paused or not: that is the
        # page's own doing, which the keeper leaves to it; only tries beyond the page's count.
        page_tries = len([r for r in run.station.wait_report("player", 0, count=0)
                          if r.get("state") == "retry"]) - retries_before
        for name in PLAYERS:
            again = [s for s in run.station.connections(name) if s.opened > paused_at]
            allowed = page_tries if name == "naive" else 0
            check(len(again) <= allowed,
                  f"{name} was brought back after the listener's pause: {run.station.connections(name)}")
        played = time.monotonic()
        # (The hand-written reconnect already played its own again, if it tried.)
        pressed = [n for n in PLAYERS if n != "naive" or not page_tries]
        the_listener_presses(run, window, "playing", pressed)
        after_play = back_after(run, pressed, played)

        back = station_away(run, SHORT_OUTAGE)
        after_outage = back_after(run, PLAYERS, back)
        seen_outage = {name: opened_between(run, name, back - 0.01, time.monotonic()) for name in PLAYERS}

        # A clean end, after which a library that tidies up in its end handler stops itself.
        run.station.end_streams()
        ended = time.monotonic()
        after_end = back_after(run, PLAYERS, ended)
        seen_end = {name: opened_between(run, name, ended, time.monotonic()) for name in PLAYERS}
        for name in PLAYERS:
            never_two_at_once(run, name)
        check(run.station.paths().count("/") == 1, f"the page was loaded again: {run.station.paths()}")
        print(f"figure: players, station back after {SHORT_OUTAGE} s away to flowing again, seconds "
              f"{after_outage}, connections {seen_outage}; the listener's play after a paused outage to flowing "
              f"again, seconds {after_play}; stream ended to flowing again, seconds {after_end}, "
              f"connections {seen_end}; most at once for over 1 s "
              f"{ {name: most_at_once(run, name) for name in PLAYERS} }; page loads {run.station.paths().count('/')}")
    finally:
        manager.terminate()


def peak_resident_mib(pid):
    """The process's peak resident memory (VmHWM) in MiB."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    raise AssertionError(f"no VmHWM for process {pid}")


@case
def stream_keeper_hostile_frame(ctx):
    """Another site's frame in the station's page talks to the keeper's host by every door it
    finds: it keeps 32 waits and 32 stall checks asked, forges drops and recoveries every 300 ms
    naming a host of its own, and sends one report of 256 MiB. The station's stream still comes
    back after it ends, tried no more often than without the frame; nothing the frame said
    reaches the log; the window's process stays small."""
    run = ctx.run("keeper-hostile.html")
    make_stream(run)
    run.station.publish("/keeper.json", {
        "ad": STATION.replace("localhost", "127.0.0.1") + "fixtures/keeper-hostile-frame.html"})
    run.start()
    check(run.station.wait_report("keeper", LOAD)[0]["kept"], "the station's page has no keeper")
    run.station.flowing("main", 0, LOAD)
    doors = run.station.wait_report("hostile-keeper", LOAD)[0]
    # The frame's flood is under way, its huge report sent: give the host a moment to take it all.
    time.sleep(3)

    run.station.end_streams()
    ended = time.monotonic()
    back = back_after(run, ["main"], ended)["main"]
    # The frame goes on for a while: the stream, back, is not tried again because of it.
    time.sleep(15)
    tries = [s for s in run.station.connections("main") if s.opened > ended]
    check(len(tries) <= 3, f"the station's stream was tried {len(tries)} times after one end: {tries}")
    lines = keeper_lines(run)
    check(not any("attacker.example" in line or "xxxx" in line for line in lines),
          f"the frame's words reached the log: {lines[:5]}")
    check(len(lines) <= 4, f"{len(lines)} keeper lines for one drop: {lines[:10]}")
    peak = peak_resident_mib(run.proc.pid)
    check(peak < 300, f"the window's process peaked at {peak:.0f} MiB")
    never_two_at_once(run, "main")
    print(f"figure: beside a hostile frame (doors {doors}), ended to flowing again {back} s; "
          f"{len(tries)} tries; {len(lines)} keeper lines; window's process peak {peak:.0f} MiB")


# The station's MediaSource players (fixtures/mse_players.html): hls.js with a live sliding-window
# HLS stream, icecast-metadata-player with the endless stream and its ICY metadata. Neither comes
# back by itself in this engine; the keeper's last resort is one reload of the page per drop.
MSE_PLAYERS = ("hls", "icecast")


def make_live_hls(run):
    """Two and a half minutes of a quiet tone as one-second AAC segments in MPEG-TS, which the
    station publishes as a live stream from now on."""
    folder = run.dir / "hls"
    folder.mkdir()
    command = ["gst-launch-1.0", "-q", "audiotestsrc", "volume=0.1", "samplesperbuffer=1024",
                    f"num-buffers={44100 * 150 // 1024}", "!", "audio/x-raw,rate=44100,channels=1", "!",
                    "audioconvert", "!", "avenc_aac", "bitrate=32000", "!", "aacparse", "!", "hlssink2",
                    f"location={folder}/seg%05d.ts", f"playlist-location={folder}/index.m3u8", "target-duration=1",
                    "max-files=0", "playlist-length=0"]
    # It takes 2-3 s; once in a few runs on a busy machine hlssink2 never finished, so a run that
    # hangs is made again.
    for attempt in range(3):
        try:
            subprocess.run(command, check=True, timeout=30, stdout=subprocess.DEVNULL)
            break
        except subprocess.TimeoutExpired:
            if attempt == 2:
                raise
    run.station.serve_live_hls(folder)


def hls_flowing(run, since, timeout, segments=3):
    """Waits until the live HLS stream flows on requests made after `since`: `segments` segments
    fetched in a row; returns when the first of them was asked for."""
    deadline = time.monotonic() + timeout
    while True:
        asked = run.station.hls_segments_since(since)
        if len(asked) >= segments:
            return asked[0]
        if time.monotonic() > deadline:
            raise TimeoutError(f"no HLS segments flowing within {timeout}s: {run.station.hls_requests[-10:]}")
        time.sleep(0.2)


def page_loads(run):
    """The page's loads by the engine (a navigation asks for HTML; the keeper's question to the
    station about the document is a fetch, which asks for anything)."""
    with run.station.cond:
        return len([1 for request, headers in zip(run.station.requests, run.station.request_headers)
                    if request[3] == "/" and headers.get("accept", "").startswith("text/html")])


def mse_back_after(run, since):
    return {"hls": round(hls_flowing(run, since, BACK_WITHIN + 5) - since, 2),
            "icecast": round(run.station.flowing("icecast", since, BACK_WITHIN + 5).opened - since, 2)}


def the_listener_presses_mse(run, window, state):
    xdotool(run, "windowactivate", "--sync", window)
    for index, name in enumerate(MSE_PLAYERS):
        seen = len(run.station.wait_report("player", 0, count=0))
        xdotool(run, "key", str(index + 1))
        found = [r for r in run.station.wait_report("player", LOAD, count=seen + 1)[seen:]
                 if r.get("name") == name and not r.get("state", "").startswith("metadata")]
        check(found and found[-1].get("state") == state, f"{name} did not become {state}: {found}")


@case
def stream_keeper_mse_players(ctx):
    """MediaSource players come back after an outage and after a clean end with one reload of the
    page each, never two streams of one at once; paused through their own control, neither comes
    back through an outage nor is the page loaded again."""
    run = ctx.run("mse_players.html")
    make_stream(run)
    make_live_hls(run)
    manager = start_window_manager(run)
    try:
        run.start()
        hls_flowing(run, 0, LOAD)
        run.station.flowing("icecast", 0, LOAD)
        run.station.wait_report("player", LOAD)  # icecast-metadata-player read the ICY metadata
        run.window()
        window = xdotool(run, "search", "--sync", "--name", f"^{WINDOW_TITLE}$").splitlines()[0]

        the_listener_presses_mse(run, window, "paused")
        time.sleep(2)
        paused_at = time.monotonic()
        station_away(run, SHORT_OUTAGE)
        time.sleep(BACK_WITHIN / 2)
        check(run.station.hls_segments_since(paused_at) == [] and
              not [s for s in run.station.connections("icecast") if s.opened > paused_at],
              f"a player was brought back after the listener's pause: {run.station.hls_requests[-5:]}, "
              f"{run.station.connections('icecast')}")
        check(page_loads(run) == 1, "the page was loaded again after the listener's pause")
        played = time.monotonic()
        the_listener_presses_mse(run, window, "playing")
        after_play = mse_back_after(run, played)

        back = station_away(run, SHORT_OUTAGE)
        after_outage = mse_back_after(run, back)
        time.sleep(5)
        reloads = page_loads(run) - 1
        check(reloads == 1, f"{reloads} reloads for one outage")

        # A clean end: the endless stream closes, the live playlist gains its end tag; the
        # encoder starts again a moment later (before hls.js has played out what it holds, so the
        # reloaded page finds the new stream, not the ended one).
        run.station.end_streams()
        run.station.end_hls()
        ended = time.monotonic()
        time.sleep(1)
        run.station.serve_live_hls(run.dir / "hls")
        restarted = time.monotonic()
        after_end = {"hls": round(hls_flowing(run, restarted, BACK_WITHIN + 5) - restarted, 2),
                     "icecast": round(run.station.flowing("icecast", ended, BACK_WITHIN + 5).opened - ended, 2)}
        time.sleep(5)
        end_reloads = page_loads(run) - 1 - reloads
        check(end_reloads == 1, f"{end_reloads} reloads for one clean end")
        never_two_at_once(run, "icecast")
        print(f"figure: MediaSource players, station back after {SHORT_OUTAGE} s away to flowing again, seconds "
              f"{after_outage}, page reloads {reloads}; a clean end to flowing again (hls: from the encoder's "
              f"restart 1 s later), seconds {after_end}, "
              f"page reloads {end_reloads}; the listener's play after a paused outage to flowing "
              f"again, seconds {after_play}; most icecast streams at once for over 1 s {most_at_once(run, 'icecast')}")
    finally:
        manager.terminate()
