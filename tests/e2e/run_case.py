#!/usr/bin/env python3
# Runs one end-to-end case in isolation (its own X server, home and station) and says how it went.
#   run_case.py CASE --program PATH --cert PEM --key PEM --xwin PATH [--keep]
#   run_case.py --list
import argparse
import sys
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from cases import CASES  # noqa: E402
from harness import Run  # noqa: E402


class Context:
    """What a case needs to start its runs; remembers them so every one is torn down."""

    def __init__(self, options):
        self.options = options
        self.endpoint = options.endpoint
        self.runs = []

    def run(self, root, **kwargs):
        run = Run(self.options.program, self.options.cert, self.options.key, root, xwin=self.options.xwin,
                  **kwargs)
        self.runs.append(run)
        return run


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--xwin", required=True)
    # The call scheme an older bridge posted to; the wrong-key case checks that nothing answers there.
    parser.add_argument("--endpoint", default="velmora-ipc://localhost")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder for a look")
    options = parser.parse_args()
    for path in (options.program, options.cert, options.key, options.xwin):
        if not Path(path).exists():
            print(f"missing: {path}", file=sys.stderr)
            return 1

    context = Context(options)
    failed = False
    try:
        CASES[options.case](context)
    except Exception:  # a failed check or a broken run alike: tell everything we know
        failed = True
        traceback.print_exc()
        for run in context.runs:
            print(f"--- run folder {run.dir}", file=sys.stderr)
            if run.station:
                print(f"--- station requests: {run.station.requests}", file=sys.stderr)
                print(f"--- page reports: {run.station.reports}", file=sys.stderr)
            print("--- program output (tail):\n" + run.log()[-4000:], file=sys.stderr)
    finally:
        for run in context.runs:
            run.close(keep=options.keep or failed)
    print(f"{options.case}: {'FAILED' if failed else 'passed'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
