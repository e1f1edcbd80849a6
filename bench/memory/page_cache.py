#!/usr/bin/env python3
"""What a cache model costs the station's pages: the second start's load of a page with cacheable
assets (a script, a stylesheet, twelve images; 1.7 MB, cacheable for a day), in the bare engine
window under each model, each start in a fresh profile but the second.

  page_cache.py --baseline B --cert FILE --key FILE [--runs 5] [--latency-ms 40] [--models web,document,viewer]

For each model and run: a first start loads the page and stays 3 s so the cache can settle, then a
second start with the same profile loads it again and is timed (navigation start to load finished,
as the window sees it). The station answers each request after --latency-ms, as a far server would,
and counts what the second start asked it for. Figures only: nothing here passes or fails."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import soak  # noqa: E402


def start(baseline, env, model, profile, url, cert, linger):
    result = subprocess.run([baseline, "--cache-model=" + model, "--data-dir=" + profile,
                             "--trust-cert=%s:localhost" % cert, "--time-load=%d" % linger, url],
                            env=env, capture_output=True, text=True, timeout=120)
    lines = result.stdout.split()
    if result.returncode or not lines:
        raise RuntimeError("the %s start failed: %s" % (model, result.stderr.strip()[-400:]))
    return float(lines[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key")
    parser.add_argument("--port", type=int, default=47569)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--latency-ms", type=float, default=40)
    parser.add_argument("--models", default="web,document,viewer")
    args = parser.parse_args()

    key = soak.ensure_cert(args.cert, args.key)
    models = args.models.split(",")
    workdir = tempfile.mkdtemp(prefix="velmora-page-cache-")
    arm = soak.Arm("page-cache", args.port, "", workdir)
    arm.cert = args.cert
    os.makedirs(arm.home)
    arm.server = subprocess.Popen([sys.executable, os.path.join(HERE, "station.py"), "--port", str(args.port),
                                   "--cert", args.cert, "--key", key, "--latency-ms", str(args.latency_ms),
                                   "--lifetime", str(60 * args.runs * len(models) + 120)], start_new_session=True)
    figures = {m: {"first": [], "second": [], "fetched": [], "revalidated": []} for m in models}
    try:
        soak.start_xvfb(arm)
        env = soak.arm_env(arm, {})
        time.sleep(1)
        url = arm.url + "cached/"
        # Models take turns run by run, so a slow minute of the machine falls on all of them.
        for run in range(args.runs):
            for model in models:
                profile = os.path.join(workdir, "%s-%d" % (model, run))
                figures[model]["first"].append(start(args.baseline, env, model, profile, url, args.cert, 3))
                before = arm.stats()["requests"]
                figures[model]["second"].append(start(args.baseline, env, model, profile, url, args.cert, 0))
                after = arm.stats()["requests"]
                asked = {p: after.get(p, 0) - before.get(p, 0) for p in after}
                if os.environ.get("PAGE_CACHE_DEBUG"):
                    print(model, run, figures[model]["first"][-1], figures[model]["second"][-1],
                          {p: n for p, n in asked.items() if n}, file=sys.stderr)
                figures[model]["revalidated"].append(asked.get("304", 0))
                figures[model]["fetched"].append(sum(n for p, n in asked.items() if p.startswith("/cached/") and p != "/cached/")
                                                 - asked.get("304", 0))
    finally:
        soak.stop(arm.server)
        soak.stop(arm.xvfb)
        shutil.rmtree(workdir, ignore_errors=True)

    print("Second start of a page with 14 cacheable assets (1.7 MB), %d runs, %.0f ms a request:"
          % (args.runs, args.latency_ms))
    print("%-10s %14s %14s %26s" % ("model", "first (ms)", "second (ms)", "second start's asset requests"))
    for model in models:
        f = figures[model]
        print("%-10s %14.0f %14.0f %12.1f fetched, %.1f revalidated"
              % (model, statistics.median(f["first"]), statistics.median(f["second"]),
                 statistics.mean(f["fetched"]), statistics.mean(f["revalidated"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
