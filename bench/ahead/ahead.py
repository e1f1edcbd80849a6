#!/usr/bin/env python3
"""The program against the bare engine window, interleaved in one run: launch to the station's
audio playing (station on loopback and 100 ms away), with each start's phases; memory and idle
processor time after the load; the greet round trip against the engine's own script message with
reply. Figures only: nothing here passes or fails.

  ahead.py --program P --bare B --cert PEM --key PEM [--starts 5] [--quick]
"""
import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE.parent / "shell"))

import harness  # noqa: E402
from bench_shell import cpu_ms, memory_kib, timed_calls, tree  # noqa: E402
from station import Station  # noqa: E402

STATION_PORT = 47443      # the test build's station address, and the bare window's argv[1]
FAR_STATION_PORT = 47453  # where the station listens when the relay takes its address
STATION = f"https://localhost:{STATION_PORT}/"
PAGES = HERE / "pages"
PHASES = ("spawn", "mapped", "start page committed", "station request", "station response",
          "station committed", "station load", "audio request", "audio playing")


class TimedStation(Station):
    """The loopback station, noting when each request arrives (epoch ms) as its server sees it."""
    port = STATION_PORT

    def __init__(self, root, cert, key, **options):
        self.arrivals = []
        super().__init__(root, cert, key, https_port=self.port, **options)

    def _note(self, scheme, handler):
        self.arrivals.append((time.time() * 1000, handler.path))
        super()._note(scheme, handler)

    def first_arrival(self, prefix):
        return next((at for at, path in self.arrivals if path.startswith(prefix)), None)


class Relay:
    """The station's address answered 100 ms away: a delaying relay in front of the station."""

    def __init__(self, rtt_ms):
        self.proc = subprocess.Popen([sys.executable, str(HERE / "delay_proxy.py"), str(STATION_PORT),
                                      str(FAR_STATION_PORT), str(rtt_ms)], stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "listening":
            raise RuntimeError("the delaying relay did not start")

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)


class Subject:
    def __init__(self, name, program, args, env):
        self.name, self.program, self.args, self.env = name, program, args, env


def open_run(subject, options, page, far=False, headers=None):
    TimedStation.port = FAR_STATION_PORT if far else STATION_PORT
    harness.Station = TimedStation
    run = harness.Run(subject.program, options.cert, options.key, page, fixtures=PAGES, args=subject.args,
                      headers=headers, shared_cache=options.shared_cache)
    run.env.update(subject.env)
    run.station.media_dir = options.media
    return run


def printed_phases(run):
    """The "phase NAME EPOCH_MS" lines the subject printed, first of each name (committed: all)."""
    found = {}
    for line in run.log().splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "phase":
            found.setdefault(parts[1], []).append(float(parts[2]))
    return found


def one_start(subject, options, far):
    """A cold start (fresh profile) to the audio playing; phases in ms from the spawn."""
    run = open_run(subject, options, "audio.html", far=far)
    try:
        spawn = time.time() * 1000
        run.start()
        playing = run.station.wait_report("playing", 90)[0]
        loaded = run.station.wait_report("load", 30)[0]
        printed = printed_phases(run)
        committed = printed.get("committed", [])
        # The program commits its start page first, then the station's; the bare window only the station's.
        station_commit = committed[-1] if committed else None
        phases = {"spawn": spawn, "mapped": printed.get("mapped", [None])[0],
                  "start page committed": committed[0] if len(committed) > 1 else None,
                  "station request": run.station.first_arrival("/"),
                  "station response": playing["response_ms"], "station committed": station_commit,
                  "station load": loaded["load_ms"], "audio request": run.station.first_arrival("/media/"),
                  "audio playing": playing["playing_ms"]}
        result = {name: (at - spawn if at else None) for name, at in phases.items()}
        if not far and options.idle > 0:
            time.sleep(options.settle)
            pids = tree(run.proc.pid)
            pss, rss = memory_kib(pids)
            before = cpu_ms(pids)
            time.sleep(options.idle)
            after = cpu_ms(tree(run.proc.pid))
            result.update(pss_mib=pss / 1024, rss_mib=rss / 1024,
                          idle_cpu_ms=sum(after[pid] - before.get(pid, 0) for pid in after))
        return result
    finally:
        run.close()


def one_round_trip(subject, options):
    run = open_run(subject, options, "roundtrip.html")
    run.station.publish("/roundtrip.json", {"count": options.calls})
    try:
        report, spent = timed_calls(run, subject.name, "rt-start", "rt")
        # Where the time goes: processor time per call in the UI process (the host's side of the
        # channel and its dispatch) and in the web process (the page's script and its side).
        calls = options.calls // 50 * 50
        report.update({f"cpu_{key}_us": spent.get(key, 0) * 1000 / calls for key in ("ui", "web")})
        return report
    finally:
        run.close()


def make_tone(folder):
    """Ten seconds of a sine tone as MP3, the station's audio."""
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=450", "!",
                    "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!", "lamemp3enc", "!",
                    "filesink", f"location={folder / 'tone.mp3'}"], check=True, timeout=60,
                   stdout=subprocess.DEVNULL)
    return folder


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def cell(value, digits=0):
    return "–" if value is None else f"{value:.{digits}f}"


def print_starts(title, results):
    print(f"\n{title}: medians in ms from the spawn ({len(results['program'])} starts each)\n")
    print("| phase | program | bare engine | ratio |")
    print("|---|---:|---:|---:|")
    for name in PHASES[1:]:
        program, bare = median(r[name] for r in results["program"]), median(r[name] for r in results["bare"])
        ratio = f"{program / bare:.2f}x" if program and bare else ""
        print(f"| {name} | {cell(program)} | {cell(bare)} | {ratio} |")
    print("\nper start, launch to audio playing (ms): " + "; ".join(
        f"{name} " + " ".join(cell(r["audio playing"]) for r in results[name]) for name in results))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--starts", type=int, default=5, help="starts of each subject per distance (5)")
    parser.add_argument("--round-trips", type=int, default=2, help="round-trip runs of each subject (2)")
    parser.add_argument("--calls", type=int, default=10000)
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of idle measured per start (10)")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after the audio before memory")
    parser.add_argument("--rtt", type=float, default=100.0, help="the far station's round trip in ms")
    parser.add_argument("--quick", action="store_true",
                        help="judge a change fast: 3 starts at each distance, no idle, 2,000 calls once")
    options = parser.parse_args()
    if options.quick:
        options.starts, options.round_trips, options.calls, options.idle = 3, 1, 2000, 0

    work = Path(tempfile.mkdtemp(prefix="velmora-ahead-"))
    options.media = make_tone(work / "media")
    options.shared_cache = work / "shared-cache"
    subjects = [Subject("program", options.program, [], {"VELMORA_E2E_PHASES": "1"}),
                Subject("bare", options.bare, [STATION],
                        {"WK_AUTOPLAY": "1", "BENCH_CERT": options.cert, "BENCH_PHASES": "1"})]
    print(f"load average at the start: {Path('/proc/loadavg').read_text().split()[:3]}", flush=True)

    # One unmeasured start each warms the disk cache and the shared GStreamer registry.
    for subject in subjects:
        one_start(subject, argparse.Namespace(**{**vars(options), "idle": 0}), far=False)

    distances = [("loopback", False), (f"{options.rtt:.0f} ms away", True)]
    starts = {label: {s.name: [] for s in subjects} for label, _ in distances}
    for label, far in distances:
        relay = Relay(options.rtt) if far else None
        try:
            for number in range(options.starts):
                # Take turns, and swap who goes first, so a drift of the machine weighs on both alike.
                for subject in (subjects if number % 2 == 0 else subjects[::-1]):
                    result = one_start(subject, options, far)
                    starts[label][subject.name].append(result)
                    print(f"{label} start {number + 1}: {subject.name:8} audio at {cell(result['audio playing'])} ms",
                          flush=True)
        finally:
            if relay:
                relay.close()

    trips = {s.name: [] for s in subjects}
    for number in range(options.round_trips):
        for subject in (subjects if number % 2 == 0 else subjects[::-1]):
            report = one_round_trip(subject, options)
            trips[subject.name].append(report)
            print(f"round trip {number + 1}: {subject.name:8} ({report['mode']}) median "
                  f"{report['batch_median_us']:.0f} µs, p95 {report['batch_p95_us']:.0f} µs", flush=True)

    for label, _ in distances:
        print_starts(f"Launch to audio, station {label}", starts[label])
    loop = starts["loopback"]
    print(f"\nSummary ({options.calls} calls per round-trip run, medians of runs):\n")
    print("| figure | program | bare engine | ratio | target |")
    print("|---|---:|---:|---:|---|")
    rows = [(f"launch to audio, {label} (ms)", starts[label], "audio playing", "≤ 0.9x" if far else "≤ 1.0x")
            for label, far in distances]
    rows += [("greet round trip, batch median (µs)", trips, "batch_median_us", "≤ 0.9x"),
             ("greet round trip, batch p95 (µs)", trips, "batch_p95_us", "≤ 0.9x"),
             ("processor time per call, UI process (µs)", trips, "cpu_ui_us", ""),
             ("processor time per call, web process (µs)", trips, "cpu_web_us", "")]
    if options.idle > 0:
        rows += [("memory after load, summed PSS (MiB)", loop, "pss_mib", "≤ 1.05x"),
                 ("memory after load, summed RSS (MiB)", loop, "rss_mib", "≤ 1.05x"),
                 (f"processor time over {options.idle:.0f} s idle, whole tree (ms)", loop, "idle_cpu_ms", "≤ 1.05x")]
    for label, results, key, target in rows:
        program, bare = median(r[key] for r in results["program"]), median(r[key] for r in results["bare"])
        ratio = f"{program / bare:.2f}x" if program is not None and bare else "–"
        print(f"| {label} | {cell(program, 1)} | {cell(bare, 1)} | {ratio} | {target} |")
    print(f"\nload average at the end: {Path('/proc/loadavg').read_text().split()[:3]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
