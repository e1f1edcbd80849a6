#!/usr/bin/env python3
"""Runs programs side by side against the loopback station with the stream playing, and samples the
memory of each one's whole process tree: how fast it grows over a listening day.

Each arm gets its own station server, its own Xvfb display and its own fresh home folder, so the
arms share nothing but the machine; run them in one go so that they also share its load.

  soak.py --duration S [--interval S] [--warmup S] [--warmup-mb N] [--kbps 32|128] [--stream mp3|wav]
          [--start-timeout S] --cert FILE [--key FILE] --out DIR
          --arm NAME PORT COMMAND [--arm ...]  [--max-growth-kb N]

COMMAND is a shell word list; {url} in it becomes the arm's station address, {cert} the certificate.
Every run prints, for each arm, the slope of its tree's RSS (least squares over the samples after
the warm-up: --warmup seconds of playing, and at least --warmup-mb MiB of stream sent, however long
that takes on a busy machine; the window that follows is --duration less --warmup seconds) in MiB per hour, the same per process, the growth over the window that the fit gives,
and the peak and end growth. With --max-growth-kb the run fails (exit 1) when an arm's tree grows
more than N KiB over its window by the fit, or when its stream did not play: a leak guard, not a
speed figure."""
import argparse
import json
import os
import shlex
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROLES = {"WebKitNetworkPr": "network", "WebKitWebProces": "web"}


def log(message):
    print("soak: " + message, file=sys.stderr, flush=True)


def ensure_cert(cert, key):
    """A self-signed certificate for localhost, made once unless the build made one already."""
    key = key or cert + ".key"
    if os.path.exists(cert) and os.path.exists(key):
        return key
    os.makedirs(os.path.dirname(os.path.abspath(cert)), exist_ok=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650",
                    "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    return key


def process_tree(root):
    pids, todo = [], [root]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        try:
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return pids


def memory_of(pid):
    """RSS, PSS and private memory in KB, from one read of smaps_rollup."""
    values = {}
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":"):
                    values[parts[0][:-1]] = int(parts[1])
        with open("/proc/%d/comm" % pid) as f:
            comm = f.read().strip()
    except (OSError, ValueError):
        return None
    return comm, values.get("Rss", 0), values.get("Pss", 0), values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)


def fit_slope(points):
    """Least-squares slope of (t, y) points, in y units per second."""
    n = len(points)
    if n < 2:
        return 0.0
    mt = sum(t for t, _ in points) / n
    my = sum(y for _, y in points) / n
    den = sum((t - mt) ** 2 for t, _ in points)
    return sum((t - mt) * (y - my) for t, y in points) / den if den else 0.0


class Arm:
    def __init__(self, name, port, command, workdir):
        self.name, self.port, self.command = name, int(port), command
        self.dir = os.path.join(workdir, name)
        self.home = os.path.join(self.dir, "home")
        self.url = "https://localhost:%d/" % self.port
        self.server = self.xvfb = self.app = None
        self.display = None
        self.samples = []
        self.started_playing = None
        self.window_start = None  # seconds after playback started; set once the warm-up is over

    def stats(self):
        context = ssl.create_default_context(cafile=self.cert)
        with urllib.request.urlopen(self.url + "stats", context=context, timeout=5) as r:
            return json.load(r)


def start_xvfb(arm):
    """Xvfb picks a free display itself and tells its number, so parallel runs never collide."""
    read_end, write_end = os.pipe()
    arm.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        arm.display = ":" + f.readline().strip()


def arm_env(arm, audio_env):
    env = dict(os.environ)
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(key, None)
    env.update(HOME=arm.home, DISPLAY=arm.display, NO_AT_BRIDGE="1", **audio_env)
    return env


def click_window(arm):
    """Clicks the middle of the program's biggest window: the listener pressing play."""
    env = dict(os.environ, DISPLAY=arm.display)
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(arm.app.pid), "--name", ""],
                           env=env, capture_output=True, text=True).stdout.split()
    best = None
    for window in found:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                  capture_output=True, text=True).stdout
        g = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        try:
            area = int(g["WIDTH"]) * int(g["HEIGHT"])
        except (KeyError, ValueError):
            continue
        if area > 100 * 100 and (best is None or area > best[0]):
            best = (area, int(g["X"]) + int(g["WIDTH"]) // 2, int(g["Y"]) + int(g["HEIGHT"]) // 2)
    if best:
        subprocess.run(["xdotool", "mousemove", str(best[1]), str(best[2]), "click", "1"], env=env,
                       capture_output=True)
    return best is not None


def sample(arm, t):
    row = {"t": round(t, 1), "rss": 0, "pss": 0, "private": 0, "procs": 0}
    for pid in process_tree(arm.app.pid):
        m = memory_of(pid)
        if not m:
            continue
        comm, rss, pss, private = m
        role = "ui" if pid == arm.app.pid else ROLES.get(comm, "other")
        row["rss"] += rss
        row["pss"] += pss
        row["private"] += private
        row["procs"] += 1
        row["rss_" + role] = row.get("rss_" + role, 0) + rss
    try:
        stats = arm.stats()
        row["played"], row["streamed"] = stats["played"], stats["streamed"]
    except OSError:
        row["played"] = row["streamed"] = None
    arm.samples.append(row)


def end_warmup(arm, t, warmup, warmup_bytes):
    """The warm-up ends at the first sample that has both enough time and enough stream behind it."""
    last = arm.samples[-1]
    if arm.window_start is None and t >= warmup and (last["streamed"] or 0) >= warmup_bytes:
        arm.window_start = last["t"]


def wait_station(arm, deadline):
    """The station answers before the program is pointed at it: a page load that fails is not retried."""
    while True:
        try:
            arm.stats()
            return
        except OSError:
            if time.monotonic() > deadline or arm.server.poll() is not None:
                raise RuntimeError("%s: the station did not answer on port %d" % (arm.name, arm.port))
            time.sleep(0.2)


def stop(process):
    if process and process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def start_playing(arm, deadline):
    """Waits for the player page, then clicks until the player's time moves."""
    while time.monotonic() < deadline:
        if arm.app.poll() is not None:
            raise RuntimeError("%s exited with %s before playing" % (arm.name, arm.app.returncode))
        try:
            stats = arm.stats()
        except OSError:
            stats = {"requests": {}, "played": 0, "note": "no answer from the station"}
        if stats["played"] > 1.0:
            return
        if stats["requests"].get("/played"):
            click_window(arm)
        time.sleep(2)
    raise RuntimeError("%s: the stream did not start playing (last note: %s)" % (arm.name, stats.get("note")))


def summarise(arm, kbps):
    window = [s for s in arm.samples if arm.window_start is not None and s["t"] >= arm.window_start]
    span = window[-1]["t"] - window[0]["t"] if len(window) > 1 else 0
    per_hour = 3600 / 1024
    summary = {"arm": arm.name, "window_s": span,
               "rss_start_mb": window[0]["rss"] / 1024 if window else 0,
               "rss_slope_mb_per_h": fit_slope([(s["t"], s["rss"]) for s in window]) * per_hour}
    summary["rss_growth_kb"] = summary["rss_slope_mb_per_h"] * 1024 * span / 3600
    # The engine may hold a stream for a while and then let it go: the fit alone would hide that peak.
    summary["rss_peak_kb"] = max(s["rss"] for s in window) - window[0]["rss"] if window else 0
    summary["rss_end_kb"] = window[-1]["rss"] - window[0]["rss"] if window else 0
    for role in ("ui", "network", "web", "other"):
        key = "rss_" + role
        if any(key in s for s in window):
            summary[key + "_slope_mb_per_h"] = fit_slope([(s["t"], s.get(key, 0)) for s in window]) * per_hour
    played = [s["played"] for s in window if s["played"] is not None]
    summary["played_s"] = (played[-1] - played[0]) if len(played) > 1 else 0
    summary["stream_mb_per_h"] = kbps * 1000 / 8 * 3600 / 1024 / 1024
    return summary


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--duration", type=float, required=True, help="seconds of sampling after playback starts")
    parser.add_argument("--interval", type=float, default=10)
    parser.add_argument("--warmup", type=float, default=60, help="seconds at the start left out of the fit")
    parser.add_argument("--warmup-mb", type=float, default=0,
                        help="MiB of stream the station must have sent before the fit's window starts")
    parser.add_argument("--start-timeout", type=float, default=180,
                        help="seconds a program may take from its start to playing (a first start is slow)")
    parser.add_argument("--kbps", type=int, default=128, choices=(32, 128), help="the MP3 stream's bitrate")
    parser.add_argument("--stream", choices=("mp3", "wav"), default="mp3",
                        help="wav: 3072 kbit/s PCM, which fills the engine's per-stream buffer in seconds")
    parser.add_argument("--cert", required=True, help="station certificate (made here if missing)")
    parser.add_argument("--key", help="its private key (default: the certificate's name + .key)")
    parser.add_argument("--out", required=True)
    parser.add_argument("--arm", nargs=3, action="append", required=True, metavar=("NAME", "PORT", "COMMAND"))
    parser.add_argument("--audio", choices=("fake", "inherit"), default="fake",
                        help="fake: a GStreamer sink that keeps real time but plays nowhere (no sound server needed)")
    parser.add_argument("--report-every", type=float, default=10, help="seconds between the player page's reports")
    parser.add_argument("--max-growth-kb", type=float)
    args = parser.parse_args()

    # A run stopped from outside (a test's time-out) still takes down what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    key = ensure_cert(args.cert, args.key)
    os.makedirs(args.out, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="velmora-soak-")
    audio_env = {"GST_PLUGIN_FEATURE_RANK": "fakeaudiosink:MAX"} if args.audio == "fake" else {}
    arms = [Arm(name, port, command, workdir) for name, port, command in args.arm]
    # Bounded traffic: every server ends by itself shortly after the run would have.
    lifetime = args.duration + 300
    failed = False
    try:
        for arm in arms:
            arm.cert = args.cert
            os.makedirs(arm.home, exist_ok=True)
            arm.server = subprocess.Popen([sys.executable, os.path.join(HERE, "station.py"), "--port", str(arm.port),
                                           "--kbps", str(args.kbps), "--stream", args.stream,
                                           "--report-every", str(args.report_every), "--cert", args.cert,
                                           "--key", key, "--lifetime", str(lifetime)], start_new_session=True)
            start_xvfb(arm)
        for arm in arms:
            wait_station(arm, time.monotonic() + 60)
        for arm in arms:
            command = [w.replace("{url}", arm.url).replace("{cert}", args.cert) for w in shlex.split(arm.command)]
            arm.log = open(os.path.join(args.out, arm.name + ".log"), "w")
            arm.app = subprocess.Popen(command, env=arm_env(arm, audio_env), stdout=arm.log, stderr=subprocess.STDOUT,
                                       start_new_session=True)
        for arm in arms:
            start_playing(arm, time.monotonic() + args.start_timeout)
            log("%s plays on %s (pid %d)" % (arm.name, arm.display, arm.app.pid))

        start = time.monotonic()
        next_at = start
        window = args.duration - args.warmup
        warmup_bytes = args.warmup_mb * 1024 * 1024
        while True:
            t = time.monotonic() - start
            for arm in arms:
                if arm.app.poll() is not None:
                    raise RuntimeError("%s exited with %s during the soak" % (arm.name, arm.app.returncode))
                sample(arm, t)
                end_warmup(arm, t, args.warmup, warmup_bytes)
            if all(arm.window_start is not None and t >= arm.window_start + window for arm in arms):
                break
            if t >= args.duration + args.start_timeout:
                late = [arm.name for arm in arms if arm.window_start is None]
                raise RuntimeError("the station sent less than %.0f MiB of stream to %s in %.0f s"
                                   % (args.warmup_mb, ", ".join(late), t))
            next_at += args.interval
            time.sleep(max(0.0, next_at - time.monotonic()))
    except RuntimeError as error:
        log(str(error))
        failed = True
    finally:
        for arm in arms:
            stop(arm.app)
        for arm in arms:
            stop(arm.server)
            stop(arm.xvfb)
        shutil.rmtree(workdir, ignore_errors=True)

    results = []
    for arm in arms:
        keys = sorted({k for s in arm.samples for k in s}, key=lambda k: (k != "t", k))
        with open(os.path.join(args.out, arm.name + ".tsv"), "w") as f:
            f.write("\t".join(keys) + "\n")
            for s in arm.samples:
                f.write("\t".join(str(s.get(k, "")) for k in keys) + "\n")
        if arm.samples:
            results.append(summarise(arm, args.kbps if args.stream == "mp3" else 3072))
    with open(os.path.join(args.out, "summary.json"), "w") as f:
        json.dump(results, f, indent=1)

    for r in results:
        roles = "  ".join("%s %+.1f" % (k[4:-15], v) for k, v in r.items() if k.endswith("_slope_mb_per_h") and k != "rss_slope_mb_per_h")
        print("%-10s RSS %6.1f MiB at start, slope %+7.2f MiB/h (%s), %+6.0f KiB over %.0f s by the fit;"
              " peak %+.0f KiB, end %+.0f KiB; played %.0f s"
              % (r["arm"], r["rss_start_mb"], r["rss_slope_mb_per_h"], roles, r["rss_growth_kb"], r["window_s"],
                 r["rss_peak_kb"], r["rss_end_kb"], r["played_s"]))
        if args.max_growth_kb is not None:
            if r["played_s"] < 0.8 * r["window_s"]:
                print("FAIL %s: the stream played only %.0f s of %.0f s" % (r["arm"], r["played_s"], r["window_s"]))
                failed = True
            elif r["rss_growth_kb"] > args.max_growth_kb:
                print("FAIL %s: the tree grew %.0f KiB over %.0f s of stream, more than %.0f KiB: the stream is retained"
                      % (r["arm"], r["rss_growth_kb"], r["window_s"], args.max_growth_kb))
                failed = True
    if len(results) == 2:
        a, b = results
        ratio = a["rss_slope_mb_per_h"] / b["rss_slope_mb_per_h"] if b["rss_slope_mb_per_h"] else float("nan")
        print("slope ratio %s/%s: %.3f (the stream itself: %.1f MiB/h)" % (a["arm"], b["arm"], ratio, a["stream_mb_per_h"]))
    return 1 if failed or len(results) < len(arms) else 0


if __name__ == "__main__":
    sys.exit(main())
