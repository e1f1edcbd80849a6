# The end-to-end cases. Each starts the real program against the loopback station and judges it only
# from outside: the window on the X server, what the station was asked for, what its pages report.
import re
import shutil
import subprocess
import time
from pathlib import Path

STATION = "https://localhost:47443/"
DATA_FOLDER = "qz.velmora.radio"
# Generous: the machine's two cores are often shared with builds. A healthy start takes 1-3 s.
LOAD = 45

CASES = {}


def case(function):
    CASES[function.__name__] = function
    return function


def check(condition, message):
    if not condition:
        raise AssertionError(message)


# --- outcomes of calls, as the page reports them ---------------------------------------------------

def greeting(name):
    """The reply to greet: "Hello, " + name + "! You've been greeted from " + one word + "!"."""
    head = f"Hello, {name}! You've been greeted from "

    def matches(outcome):
        value = outcome.get("value")
        return (outcome["state"] == "resolved" and isinstance(value, str) and value.startswith(head)
                and re.fullmatch(r"\S+!", value[len(head):]) is not None)
    matches.text = f"resolves with {head!r} + one word + '!'"
    return matches


def resolves(value):
    def matches(outcome):
        return outcome["state"] == "resolved" and outcome.get("value") == value
    matches.text = f"resolves with {value!r}"
    return matches


def rejects(text, suffix=None):
    """Rejects with exactly `text`, or, given a suffix, with `text` ... `suffix`."""
    def matches(outcome):
        error = outcome.get("error", "")
        if outcome["state"] != "rejected":
            return False
        return error == text if suffix is None else error.startswith(text) and error.endswith(suffix)
    matches.text = f"rejects with {text!r}" + (f" ... {suffix!r}" if suffix else "")
    return matches


def not_allowed(name):
    return rejects(f"Command {name} not allowed by ACL")


def outside_scope():
    return rejects("Scoped command argument at position 0 was found, but failed regex validation "
                   r"^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+")


def run_calls(run, steps, timeout=LOAD * 2):
    """Publishes the calls of each step for calls.html, waits for every step's report, and checks
    each outcome against its expectation. `steps` maps a step name to (calls, next address)."""
    plan = {}
    for step, (calls, next_address) in steps.items():
        plan[step] = {"calls": [{k: v for k, v in c.items() if k != "expect"} for c in calls],
                      "next": next_address}
    run.station.publish("/calls.json", plan)
    run.start()
    reports = run.station.wait_report("calls", timeout, count=len(steps))
    failures = []
    for report in reports:
        check("error" not in report, f"the page failed: {report.get('error')}")
        calls = {c["label"]: c for c in steps[report["step"]][0]}
        for outcome in report["results"]:
            expect = calls[outcome["label"]]["expect"]
            if not expect(outcome):
                failures.append(f"step {report['step']} ({report['href']}), {outcome['label']}: "
                                f"expected it {expect.text}, got {outcome}")
    check(not failures, "\n".join(failures))
    return reports


def call(label, cmd, args=None, expect=None, encoding="json"):
    return {"label": label, "cmd": cmd, "args": args, "encoding": encoding, "expect": expect}


# --- the default handler: a throwaway desktop whose handler writes down what it was given -----------

def install_recorder(run):
    """Registers a handler for web, mail and telephone addresses in the run's own XDG folders; GIO's
    default-handler launch then runs it. Returns the file it appends each address to."""
    record = run.dir / "opened.txt"
    script = run.dir / "record-address"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    script.chmod(0o755)
    applications = Path(run.env["XDG_DATA_HOME"]) / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    schemes = ["https", "http", "mailto", "tel"]
    (applications / "velmora-e2e-recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Address recorder\nNoDisplay=true\n"
        f"Exec={script} %u\n"
        "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in schemes) + "\n")
    config = Path(run.env["XDG_CONFIG_HOME"])
    config.mkdir(parents=True, exist_ok=True)
    (config / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=velmora-e2e-recorder.desktop\n"
                                             for s in schemes))
    return record


def recorded(record):
    return record.read_text().splitlines() if record.exists() else []


def wait_recorded(record, count, timeout=10):
    deadline = time.monotonic() + timeout
    while len(recorded(record)) < count:
        check(time.monotonic() < deadline,
              f"the default handler received {recorded(record)}, expected {count} address(es)")
        time.sleep(0.1)
    return recorded(record)


# --- the cases ---------------------------------------------------------------------------------------

@case
def start_page(ctx):
    """The window opens titled as the station, shows the start page from the private origin (its
    stylesheet's background) and goes on to the station, which receives the navigation."""
    run = ctx.run("start.html", hold_root=True)
    run.start()
    # The station holds its answer, so the start page stays on screen while it is looked at.
    run.station.wait_request("/", LOAD)
    _, _, width, height = run.window()
    deadline = time.monotonic() + 10
    while run.pixel(width - 10, height - 10) != "f6f6f6":
        check(time.monotonic() < deadline,
              f"the start page's background #f6f6f6 never showed (saw #{run.pixel(width - 10, height - 10)})")
        time.sleep(0.1)
    check(run.station.paths() == ["/"], f"the station was asked for more than its page: {run.station.paths()}")
    run.station.root_gate.set()
    station = run.station.wait_report("station", LOAD)[0]
    check(station["href"] == STATION, f"the window ended on {station['href']}, not {STATION}")
    check(station["history"] == 1, "the start page stayed in the history: the redirect should replace it")


@case
def greet(ctx):
    """"greet" from the station's page, with its argument rules and the dispatcher's failure texts."""
    invalid = "invalid args `name` for command `greet`: "
    missing = rejects(invalid + "command greet missing required key name")
    mistyped = rejects(invalid + "invalid type: ", ", expected a borrowed string")
    as_bytes = rejects(invalid + "command greet expected a value for key name but the IPC call used a bytes payload")
    unusual = 'Ада "<b>x</b>"\n\'&'
    calls = [
        call("a name", "greet", {"name": "Ada"}, greeting("Ada")),
        call("an empty name", "greet", {"name": ""}, greeting("")),
        call("quotes, markup, a line break, Cyrillic", "greet", {"name": unusual}, greeting(unusual)),
        call("an extra member", "greet", {"name": "Ada", "mood": "sunny"}, greeting("Ada")),
        call("a Map", "greet", {"name": "Ada"}, greeting("Ada"), encoding="map"),
        call("no arguments", "greet", None, missing, encoding="none"),
        call("an empty record", "greet", {}, missing),
        call("Name instead of name", "greet", {"Name": "Ada"}, missing),
        call("a JSON string", "greet", "Ada", missing),
        call("a number", "greet", {"name": 5}, mistyped),
        call("null", "greet", {"name": None}, mistyped),
        call("an Array", "greet", [1, 2], as_bytes, encoding="array"),
        call("a typed array", "greet", [65], as_bytes, encoding="bytes"),
        call("Greet", "Greet", {"name": "Ada"}, rejects("Command Greet not found")),
        call("hello", "hello", {}, rejects("Command hello not found")),
        call("a refused module command", "plugin:window|set_title", {"title": "x"},
             not_allowed("plugin:window|set_title")),
        call("a module nobody has", "plugin:nosuch|thing", {}, not_allowed("plugin:nosuch|thing")),
        call("an allowed name in other letter case", "plugin:Window|title", {}, not_allowed("plugin:Window|title")),
        call("a process command", "plugin:shell|execute", {"program": "sh"}, not_allowed("plugin:shell|execute")),
    ]
    run_calls(ctx.run("calls.html"), {"1": (calls, None)})


@case
def open_failures(ctx):
    """"plugin:shell|open" refuses bad arguments and addresses outside its scope, and opens nothing."""
    scope = outside_scope()
    calls = [
        call("no path", "plugin:shell|open", {},
             rejects("invalid args `path` for command `open`: command open missing required key path")),
        call("a path that is no text", "plugin:shell|open", {"path": 5},
             rejects("invalid args `path` for command `open`: invalid type: ", ", expected a string")),
        call("a program outside the list", "plugin:shell|open", {"path": STATION, "with": "Edge"},
             rejects("invalid args `with` for command `open`: unknown program Edge")),
        call("a program that is no text", "plugin:shell|open", {"path": STATION, "with": 1},
             rejects("invalid args `with` for command `open`: invalid type: ", ", expected a string")),
        call("tel with a plus", "plugin:shell|open", {"path": "tel:+15550001"}, scope),
        call("ftp", "plugin:shell|open", {"path": "ftp://localhost/file"}, scope),
        call("a scheme in capitals", "plugin:shell|open", {"path": "HTTPS://localhost/"}, scope),
        call("one letter after https://", "plugin:shell|open", {"path": "https://a"}, scope),
        call("a script address", "plugin:shell|open", {"path": "javascript:alert(1)"}, scope),
    ]
    run = ctx.run("calls.html")
    record = install_recorder(run)
    run_calls(run, {"1": (calls, None)})
    time.sleep(0.5)
    check(recorded(record) == [], f"a refused call reached the default handler: {recorded(record)}")


@case
def module_acl(ctx):
    """An allowed module command answers on the station's pages (any path, query, fragment) and is
    refused from a second loopback origin and from the station's host over plain http; "greet" is
    not subject to the table and answers everywhere."""
    # The window shell registers no "window" module yet, so an allowed call of it gets past the
    # table and stops at the module lookup; "open" shows the same with a module that exists,
    # failing at its own scope so that nothing is launched.
    allowed = [call("window title", "plugin:window|title", {}, rejects("plugin window not found")),
               call("shell open", "plugin:shell|open", {"path": "ftp://x/"}, outside_scope()),
               call("greet", "greet", {"name": "Ada"}, greeting("Ada"))]
    refused = [call("window title", "plugin:window|title", {}, not_allowed("plugin:window|title")),
               call("shell open", "plugin:shell|open", {"path": "https://localhost/x"},
                    not_allowed("plugin:shell|open")),
               call("greet", "greet", {"name": "Ada"}, greeting("Ada"))]
    run = ctx.run("calls.html")
    other = run.station.http_port
    run_calls(run, {
        "1": (allowed, STATION + "fixtures/calls.html?step=2&q=1#deep"),
        "2": (allowed, f"http://127.0.0.1:{other}/fixtures/calls.html?step=3"),
        "3": (refused, f"http://localhost:{other}/fixtures/calls.html?step=4"),
        "4": (refused, None),
    })


@case
def blank_links(ctx):
    """Clicks on target="_blank" links: https reaches the default handler through the real launch,
    "tel:" with digits does too, "tel:+…" opens nothing; the page stays where it was."""
    run = ctx.run("links.html")
    record = install_recorder(run)
    run.start()
    ready = run.station.wait_report("ready", LOAD)[0]
    run.window()
    scale = ready.get("scale") or 1
    for count, link in enumerate(["tel-plus", "tel", "web"], start=1):
        spot = ready["rects"][link]
        run.click(round(spot["x"] * scale), round(spot["y"] * scale))
        clicked = run.station.wait_report("clicked", 10, count=count)[-1]
        check(clicked["link"] == link, f"the click landed on {clicked['link']}, not {link}")
        check(clicked["prevented"], f"the click on {link} was not cancelled")
        check(clicked["token"] == ready["token"] and clicked["at"] == STATION,
              f"after the click on {link} the window shows {clicked['at']} (a new page or another address)")
        if link == "tel-plus":
            time.sleep(0.5)
            check(recorded(record) == [], f"tel:+… reached the default handler: {recorded(record)}")
    opened = wait_recorded(record, 2)
    check(opened == ["tel:5550002", "https://localhost:47443/elsewhere?from=link"],
          f"the default handler received {opened}")
    check("/elsewhere" not in run.station.paths(), "the web view itself followed the link")


@case
def wrong_key(ctx):
    """A call that carries a forged invoke key is never answered and runs nothing, by whatever route
    a page without the bridge object tries to reach the host."""
    run = ctx.run("forged.html")
    record = install_recorder(run)
    run.station.publish("/forged.json", {"endpoint": ctx.endpoint})
    run.start()
    report = run.station.wait_report("forged", LOAD)[0]
    check("error" not in report, f"the page failed: {report.get('error')}")
    for outcome in report["results"]:
        check(outcome["state"] in ("dropped", "unreachable"),
              f"{outcome['label']}: a forged call was answered: {outcome}")
    check(report["control"]["state"] == "resolved", f"a real call failed: {report['control']}")
    time.sleep(0.5)
    check(recorded(record) == [], f"a forged call reached the default handler: {recorded(record)}")


@case
def close_exits_zero(ctx):
    """Closing the window the way a window manager's close button does ends the process with 0."""
    run = ctx.run("start.html")
    run.start()
    run.station.wait_report("station", LOAD)
    run.window()
    run.close_window()
    code = run.wait_exit(15)
    check(code == 0, f"exit code {code} after closing the window")


@case
def no_display(ctx):
    """Without a display the program fails at start-up with 101 and says why on stderr."""
    run = ctx.run("start.html", display=False)
    run.start()
    code = run.wait_exit(LOAD)
    check(code == 101, f"exit code {code} without a display")
    check(run.log().strip() != "", "nothing was written to stderr")
    check(run.station.paths() == [], "the station was contacted although start-up failed")


@case
def data_folder(ctx):
    """The profile folder is created with its missing parents and keeps the profile between runs;
    deleted, it is created again and the web view starts with an empty profile."""
    run = ctx.run("storage.html")
    share = run.dir / "no" / "such" / "share"
    run.env["XDG_DATA_HOME"] = str(share)
    folder = share / DATA_FOLDER

    def one_run(number):
        run.start()
        profile = run.station.wait_report("profile", LOAD, count=number)[-1]
        check(folder.is_dir(), f"{folder} was not created")
        time.sleep(1.5)  # the engine writes storage to disk lazily
        run.window()
        run.close_window()
        check(run.wait_exit(15) == 0, "the program did not exit with 0")
        run.stop_program()
        return profile

    first = one_run(1)
    check(first["before"] is None and first["cookie"] == "", f"a fresh profile was not empty: {first}")
    second = one_run(2)
    check(second["before"] == "kept", f"local storage did not survive a restart: {second}")
    check("velmora-e2e=kept" in second["cookie"], f"the cookie did not survive a restart: {second}")
    shutil.rmtree(folder)
    third = one_run(3)
    check(third["before"] is None and third["cookie"] == "",
          f"with the folder deleted the profile was not empty: {third}")


@case
def autoplay(ctx):
    """MP3 and Ogg/Opus streams on the station's page start without a gesture and keep playing."""
    run = ctx.run("autoplay.html")
    media = run.dir / "media"
    media.mkdir()
    encoders = {"tone.mp3": ["audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!", "lamemp3enc"],
                "tone.opus": ["audio/x-raw,rate=48000,channels=2", "!", "audioconvert", "!", "opusenc",
                              "!", "oggmux"]}
    for name, chain in encoders.items():
        # About ten seconds of a sine tone: longer than the page listens.
        subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=450", "!", *chain, "!",
                        "filesink", f"location={media / name}"], check=True, timeout=60,
                       stdout=subprocess.DEVNULL)
    run.station.media_dir = media
    run.start()
    report = run.station.wait_report("audio", LOAD)[0]
    for first, second in zip(report["first"], report["second"]):
        player = first["id"]
        seen = report["seen"][player]
        check(not seen["errors"], f"{player}: error events {seen['errors']}")
        check("playing" in seen["events"], f"{player}: never started playing ({seen['events']}, {second})")
        check(not second["paused"] and second["time"] - first["time"] >= 1.0,
              f"{player}: currentTime went from {first['time']} to {second['time']} in 2 s")


@case
def frames(ctx):
    """Each frame calls through its own bridge and is classified by its document's origin as the
    engine reports it: about:blank and srcdoc frames that the station made count as the station;
    a sandboxed frame (even one loaded from the station), a data: frame and another site's frame
    are refused by the table. "greet" answers in all of them."""
    station_calls = {"plugin:window|title": rejects("plugin window not found")}
    refused_calls = {"plugin:window|title": not_allowed("plugin:window|title")}
    calls = [{"label": "window title", "cmd": "plugin:window|title", "args": {}},
             {"label": "greet", "cmd": "greet", "args": {"name": "Ada"}}]
    run = ctx.run("frames.html")
    run.station.publish("/frames.json", {
        "calls": calls, "otherSite": "https://127.0.0.1:47443/fixtures/frame-child.html"})
    run.start()
    report = run.station.wait_report("frames", LOAD * 2)[0]
    check("error" not in report, f"the page failed: {report.get('error')}")
    expected = {"blank": station_calls, "srcdoc": station_calls, "sandboxed": refused_calls,
                "sandboxedStation": refused_calls, "data": refused_calls, "otherSite": refused_calls}
    failures = []
    for frame, by_command in expected.items():
        outcomes = {o["label"]: o for o in report["results"].get(frame, [])}
        for label, expect in (("window title", by_command["plugin:window|title"]), ("greet", greeting("Ada"))):
            outcome = outcomes.get(label, {"state": "missing"})
            if not expect(outcome):
                failures.append(f"{frame}, {label}: expected it {expect.text}, got {outcome}")
    check(not failures, "\n".join(failures))


@case
def navigating_away(ctx):
    """While the station's page navigates the window to another site, the arriving document's
    calls, made as early as its first script runs, are never taken for the station's; the station's
    own page keeps calling until it is gone."""
    run = ctx.run("leaving.html")
    other = f"http://127.0.0.1:{run.station.http_port}/fixtures/arriving.html"
    run.station.publish("/leaving.json", {"next": other})
    run.start()
    report = run.station.wait_report("arriving", LOAD * 2)[0]
    check("error" not in report, f"the page failed: {report.get('error')}")
    check(report["href"] == other, f"the report came from {report['href']}, not {other}")
    refused = not_allowed("plugin:window|title")
    check(len(report["results"]) > 0, "the arriving page made no calls")
    wrong = [o for o in report["results"] if not refused(o)]
    check(not wrong, f"calls of the arriving page were not refused as another site's: {wrong}")
    leaving = run.station.wait_report("leaving", LOAD)[0]
    check(leaving["answered"] > 0 and leaving["wrong"] == [],
          f"the station's page, before it left, was not answered as the station: {leaving}")
