#!/usr/bin/env python3
# The program's start-up, memory, idle processor time and command round trip, each measured beside
# a bare GTK + WebKitGTK window (the baseline) in the same run, and reported as a ratio to it.
# Figures only: nothing here passes or fails.
#
#   bench_shell.py --program P --baseline B --cert PEM --key PEM [--runs 5] [--idle 20] [--calls 10000]
import argparse
import os
import statistics
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e"))

from harness import Run  # noqa: E402

STATION = "https://localhost:47443/"
PAGES = HERE / "pages"
# The program's own start page, script and stylesheet, which the baseline serves as plain files.
FRONT_END = HERE.parent.parent / "frontend"
# Cross-origin isolation buys the page a 20 µs clock instead of a 1 ms one, fine enough to time
# one call at a time.
ISOLATED = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}
TICK_MS = 1000 / os.sysconf("SC_CLK_TCK")


# --- the process tree, from /proc ------------------------------------------------------------------

def tree(root_pid):
    """The process and all its descendants alive now."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            parents[int(entry.name)] = int(stat[stat.rindex(")") + 2:].split()[1])
    found, frontier = {root_pid}, [root_pid]
    while frontier:
        pid = frontier.pop()
        children = [child for child, parent in parents.items() if parent == pid]
        found.update(children)
        frontier.extend(children)
    return found


def cpu_ms(pids):
    """User plus system time of each process, in milliseconds."""
    times = {}
    for pid in pids:
        try:
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        times[pid] = (int(fields[11]) + int(fields[12])) * TICK_MS
    return times


# The kernel keeps the first 15 bytes of a process's name.
ROLES = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}


def role(pid, root_pid):
    """Which part of the tree a process is: the program's own (UI) process or one of the engine's."""
    if pid == root_pid:
        return "ui"
    try:
        return ROLES.get(Path(f"/proc/{pid}/comm").read_text().strip(), "other")
    except OSError:
        return "other"


def cpu_by_role(root_pid, before, after):
    """Processor time spent between two samples, per role, in milliseconds."""
    spent = {}
    for pid, total in after.items():
        key = role(pid, root_pid)
        spent[key] = spent.get(key, 0) + total - before.get(pid, 0)
    return spent


def memory_kib(pids):
    """Summed proportional set size and resident set size of the processes, in KiB."""
    pss = rss = 0
    for pid in pids:
        try:
            rollup = Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()
        except OSError:
            continue
        for line in rollup:
            name, _, value = line.partition(":")
            if name == "Pss":
                pss += int(value.split()[0])
            elif name == "Rss":
                rss += int(value.split()[0])
    return pss, rss


# --- one start of one subject ----------------------------------------------------------------------

class Subject:
    def __init__(self, name, program, args):
        self.name, self.program, self.args = name, program, args


def start_run(subject, options, page, headers=None):
    return Run(subject.program, options.cert, options.key, page, fixtures=PAGES, headers=headers,
               args=subject.args)


def measure_start(subject, options):
    """Cold start (fresh profile) to the station page's load, then memory and idle processor time."""
    run = start_run(subject, options, "idle.html")
    try:
        started = time.time() * 1000
        run.start()
        loaded = run.station.wait_report("loaded", 60)[0]
        time.sleep(options.settle)
        pids = tree(run.proc.pid)
        pss, rss = memory_kib(pids)
        before = cpu_ms(pids)
        time.sleep(options.idle)
        idle = cpu_by_role(run.proc.pid, before, cpu_ms(tree(run.proc.pid)))
        return {"redirect_ms": loaded["navigationStart"] - started, "load_ms": loaded["loaded"] - started,
                "pss_kib": pss, "rss_kib": rss, "idle_cpu_ms": sum(idle.values()),
                "idle_ui_cpu_ms": idle.get("ui", 0), "processes": len(pids)}
    finally:
        run.close()


def timed_calls(run, name, started, finished):
    """Starts the program on a round-trip page; returns the page's final report and the processor
    time per role spent between its `started` and `finished` reports."""
    run.start()
    run.station.wait_report(started, 120)
    before = cpu_ms(tree(run.proc.pid))
    report = run.station.wait_report(finished, 600)[0]
    spent = cpu_by_role(run.proc.pid, before, cpu_ms(tree(run.proc.pid)))
    if "error" in report:
        raise RuntimeError(f"{name}: the round-trip page failed: {report['error']}")
    return report, spent


def measure_round_trip(subject, options):
    run = start_run(subject, options, "roundtrip.html", headers=ISOLATED)
    run.station.publish("/roundtrip.json", {"count": options.calls})
    try:
        report, spent = timed_calls(run, subject.name, "roundtrip-start", "roundtrip")
        times = sorted(report["timesMs"])
        per_call = {f"cpu_{key}_us_per_call": spent.get(key, 0) * 1000 / report["count"]
                    for key in ("ui", "web", "network")}
        return {**per_call, "median_us": times[len(times) // 2] * 1000,
                "p99_us": times[min(len(times) - 1, int(len(times) * 0.99))] * 1000,
                "calls_per_s": report["count"] / report["totalMs"] * 1000,
                "clock_step_us": (report["clockStepMs"] or 0) * 1000,
                "isolated": report.get("isolated")}
    finally:
        run.close()


# --- the report ------------------------------------------------------------------------------------

def median_of(results, key):
    return statistics.median(r[key] for r in results)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--runs", type=int, default=5, help="starts of each subject (default 5)")
    parser.add_argument("--round-trip-runs", type=int, default=3)
    parser.add_argument("--idle", type=float, default=20.0, help="seconds of idle measured (default 20)")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after load before measuring")
    parser.add_argument("--calls", type=int, default=10000)
    options = parser.parse_args()

    subjects = [Subject("program", options.program, []),
                Subject("baseline", options.baseline, [STATION, options.cert, str(FRONT_END)])]
    starts = {s.name: [] for s in subjects}
    trips = {s.name: [] for s in subjects}

    # One unmeasured start each, so neither pays for a cold disk cache.
    for subject in subjects:
        run = start_run(subject, options, "idle.html")
        try:
            run.start()
            run.station.wait_report("loaded", 60)
        finally:
            run.close()

    for number in range(options.runs):
        # Alternate the order, so a drift of the machine weighs on both alike.
        for subject in (subjects if number % 2 == 0 else subjects[::-1]):
            result = measure_start(subject, options)
            starts[subject.name].append(result)
            print(f"start {number + 1}/{options.runs} {subject.name:8}: " +
                  ", ".join(f"{k} {v:.0f}" for k, v in result.items()), flush=True)
    for number in range(options.round_trip_runs):
        for subject in (subjects if number % 2 == 0 else subjects[::-1]):
            result = measure_round_trip(subject, options)
            trips[subject.name].append(result)
            print(f"round trip {number + 1}/{options.round_trip_runs} {subject.name:8}: " +
                  ", ".join(f"{k} {v:.0f}" if isinstance(v, float) else f"{k} {v}" for k, v in result.items()),
                  flush=True)

    rows = [
        ("start to start page's redirect (ms)", starts, "redirect_ms", "≤ 1.1x"),
        ("start to station page's load (ms)", starts, "load_ms", "≤ 1.1x"),
        ("memory after load, summed PSS (MiB)", starts, "pss_kib", "≤ 1.1x"),
        ("memory after load, summed RSS (MiB)", starts, "rss_kib", ""),
        (f"processor time over {options.idle:.0f} s idle, whole tree (ms)", starts, "idle_cpu_ms", "0"),
        (f"processor time over {options.idle:.0f} s idle, UI process (ms)", starts, "idle_ui_cpu_ms", "0"),
        ("greet round trip, median (µs)", trips, "median_us", "≤ 1.5x"),
        ("greet round trip, p99 (µs)", trips, "p99_us", "≤ 1.5x"),
        ("greet calls per second", trips, "calls_per_s", ""),
        ("processor time per call, UI process (µs)", trips, "cpu_ui_us_per_call", ""),
        ("processor time per call, web process (µs)", trips, "cpu_web_us_per_call", ""),
        ("processor time per call, network process (µs)", trips, "cpu_network_us_per_call", ""),
    ]
    print(f"\nMedians of {options.runs} starts and {options.round_trip_runs} round-trip runs "
          f"of {options.calls} calls each:\n")
    print("| figure | program | baseline | ratio | target |")
    print("|---|---:|---:|---:|---|")
    for label, results, key, target in rows:
        if not results["program"] or not results["baseline"]:
            continue
        program, baseline = median_of(results["program"], key), median_of(results["baseline"], key)
        if key.endswith("_kib"):
            program, baseline = program / 1024, baseline / 1024
        ratio = f"{program / baseline:.2f}x" if baseline else "–"
        print(f"| {label} | {program:.1f} | {baseline:.1f} | {ratio} | {target} |")
    if starts["program"]:
        print(f"\nProcesses in the tree: program {median_of(starts['program'], 'processes'):.0f}, "
              f"baseline {median_of(starts['baseline'], 'processes'):.0f}.")
    if trips["program"]:
        print(f"Page clock step during the round trips: {median_of(trips['program'], 'clock_step_us'):.0f} µs.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
