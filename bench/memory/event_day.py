#!/usr/bin/env python3
"""A listening day of small events in the window's own process: the page emits one small event
(about 250 bytes) 2880 times, an 8-hour day at one every 10 s, played as fast as the bridge goes;
first to a name nobody listens to (the baseline: calls, no deliveries), then to one listener. At
every 480 emits (80 minutes of the day) the bench reads the window process's resident memory. It
prints, for both phases, the growth from their start to their end, beside each other.

  event_day.py --program build/e2e/app/velmora-radio --cert build/e2e/e2e-cert.pem --key build/e2e/e2e-key.pem

The program must be the end-to-end build (the e2e preset): it trusts the loopback station that this
bench serves the page from. Needs Xvfb."""
import argparse
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e"))

from harness import Run  # noqa: E402

EMITS = 2880
STEP = 480


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for process {pid}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    options = parser.parse_args()

    run = Run(options.program, options.cert, options.key, "event-day.html", fixtures=HERE / "pages")
    samples = {}
    try:
        run.start()
        steps = [("start", 0)] + [(phase, n) for phase in ("unheard", "heard") for n in range(STEP, EMITS + 1, STEP)]
        for index, (phase, emits) in enumerate(steps, start=1):
            run.station.wait_report("step", 600, count=index)
            samples[(phase, emits)] = resident_kib(run.proc.pid)
            run.station.publish(f"/go-{phase}-{emits}.json", {})
    finally:
        run.close()

    print(f"window process resident memory over a day of {EMITS} small events (KiB)")
    print(f"{'emits':>6} {'unheard (baseline)':>20} {'heard by a listener':>20}")
    for emits in range(STEP, EMITS + 1, STEP):
        print(f"{emits:>6} {samples[('unheard', emits)]:>20} {samples[('heard', emits)]:>20}")
    unheard = samples[("unheard", EMITS)] - samples[("start", 0)]
    heard = samples[("heard", EMITS)] - samples[("unheard", EMITS)]
    print(f"growth over the day: baseline {unheard} KiB, with deliveries {heard} KiB "
          f"({heard - unheard:+d} KiB for {EMITS} deliveries)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
