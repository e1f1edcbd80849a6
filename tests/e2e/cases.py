# The end-to-end cases. Each starts the real program against the loopback station and judges it only
# from outside: the window on the X server, what the station was asked for, what its pages report.
import fcntl
import json
import math
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import wave
import zlib
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

from harness import WINDOW_TITLE, Run

STATION = "https://localhost:47443/"
DATA_FOLDER = "qz.velmora.radio"
# How long a case waits for an event that must come. Cases wait for events, never for time, so this
# only bounds a run that is broken: generous enough for a first start on a machine that has never
# run the engine (every cache cold) while its two cores are busy with builds. A healthy warm start
# takes 1-3 s.
LOAD = 90
# The background of the station's front page (fixtures/start.html).
STATION_BACKGROUND = "1c5d99"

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


# Opened in scope after calls that must open nothing, so that a case waits for an event, not for time.
AFTER_THE_REFUSALS = STATION + "after-the-refusals"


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


def wait_recorded(record, count, timeout=LOAD):
    deadline = time.monotonic() + timeout
    while len(recorded(record)) < count:
        check(time.monotonic() < deadline,
              f"the default handler received {recorded(record)}, expected {count} address(es)")
        time.sleep(0.1)
    return recorded(record)


# --- the cases ---------------------------------------------------------------------------------------

@case
def start_page(ctx):
    """The window opens titled as the station and loads the start page from the private origin; its
    script sends the web view on to the station, which receives that navigation, and the station's
    page replaces the start page in the history and stays on screen."""
    run = ctx.run("start.html")
    run.start()
    station = run.station.wait_report("station", LOAD)[0]
    check(station["href"] == STATION, f"the window ended on {station['href']}, not {STATION}")
    requests, headers = run.station.requests, run.station.request_headers
    # The program points the web view at the private origin; only the start page's script names the
    # station, so the station's first request is the navigation that script started.
    check(requests[0] == ("https", "localhost:47443", "GET", "/"),
          f"the station's first request was not the navigation to its page: {requests}")
    check(headers[0].get("sec-fetch-site", "cross-site") == "cross-site",
          f"the navigation did not come from a page of another origin: {headers[0]}")
    check([path for path in run.station.paths() if path == "/" or path == "/index.html"
           or path.startswith("/assets/")] == ["/"],
          f"the start page or its files were asked of the station: {run.station.paths()}")
    # The script sends the view on while the start page is still loading, which replaces the start
    # page: the station's page is the history's only entry, with nothing to go back to.
    check(station["history"] == 1,
          f"the history has {station['history']} entries: the start page stayed behind the station's page")
    # The start page is on screen only until the station answers, for as long as the engine takes
    # to paint it or not; the station's page stays. The window shows it.
    _, _, width, height = run.window()
    run.wait_pixel(width - 10, height - 10, STATION_BACKGROUND, LOAD)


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
        # Opened after all the refusals: once it arrives, anything they had launched would have too.
        call("an address in scope", "plugin:shell|open", {"path": AFTER_THE_REFUSALS}, resolves(None)),
    ]
    run = ctx.run("calls.html")
    record = install_recorder(run)
    run_calls(run, {"1": (calls, None)})
    opened = wait_recorded(record, 1)
    check(opened == [AFTER_THE_REFUSALS], f"a refused call reached the default handler: {opened}")


@case
def module_acl(ctx):
    """An allowed module command answers on the station's pages (any path, query, fragment) and is
    refused from a second loopback origin and from the station's host over plain http; "greet" is
    not subject to the table and answers everywhere."""
    # An allowed call shows itself past the table by the module's own answer; "open" fails at its
    # own scope so that nothing is launched.
    allowed = [call("window title", "plugin:window|title", {}, resolves(WINDOW_TITLE)),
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
    "tel:" with digits does too, "tel:+…" opens nothing; a click the page cancelled itself, on the
    link or in a router on the document, opens nothing; the page stays where it was."""
    run = ctx.run("links.html")
    record = install_recorder(run)
    run.start()
    ready = run.station.wait_report("ready", LOAD)[0]
    run.window()
    scale = ready.get("scale") or 1
    for count, link in enumerate(["tel-plus", "tel", "web", "cancelled", "routed"], start=1):
        spot = ready["rects"][link]
        run.click(round(spot["x"] * scale), round(spot["y"] * scale))
        clicked = run.station.wait_report("clicked", LOAD, count=count)[-1]
        check(clicked["link"] == link, f"the click landed on {clicked['link']}, not {link}")
        check(clicked["prevented"], f"the click on {link} was not cancelled")
        check(clicked["token"] == ready["token"] and clicked["at"] == STATION,
              f"after the click on {link} the window shows {clicked['at']} (a new page or another address)")
    # "tel:+…" was clicked first: had it been handed on, it would be among these. The cancelled
    # clicks came last; give a hand-over of theirs time to show.
    wait_recorded(record, 2)
    time.sleep(2)
    opened = recorded(record)
    check(opened == ["tel:5550002", "https://localhost:47443/elsewhere?from=link"],
          f"the default handler received {opened}")
    check("/elsewhere" not in run.station.paths(), "the web view itself followed the link")


@case
def listener_clicks(ctx):
    """A listener's own click is never refused by a budget: after the page's script spent its budget
    on opens of its own (a burst of five: three pass), five real clicks on five links, one after the
    other, open five; an advertisement's one click that opens three windows does not block the
    station's share button; the advertisement's windows without a click open nothing."""
    run = ctx.run("listener-clicks.html")
    record = install_recorder(run)
    run.start()
    ready = run.station.wait_report("ready", LOAD)[0]
    scripted = ready["scripted"]
    check([o["state"] for o in scripted].count("resolved") == 3, f"the script's own opens: {scripted}")
    check(all("handed 3 addresses" in o.get("error", "") for o in scripted if o["state"] != "resolved"),
          f"a script's open was refused for another reason: {scripted}")
    wait_recorded(record, 3)
    run.window()
    scale = ready.get("scale") or 1

    def click(name):
        spot = ready["rects"][name]
        run.click(round(spot["x"] * scale), round(spot["y"] * scale))

    began = time.monotonic()
    for link in range(1, 6):
        click(f"link{link}")
    took = time.monotonic() - began
    click("ad")
    click("share")
    share = STATION + "elsewhere?share"
    deadline = time.monotonic() + LOAD
    while share not in recorded(record):
        check(time.monotonic() < deadline, f"the share click opened nothing; the handler received {recorded(record)}")
        time.sleep(0.1)
    time.sleep(2)  # a late hand-over would show by now
    opened = recorded(record)
    clicks = [address for address in opened if "click=" in address and "ad-click" not in address]
    check(clicks == [STATION + f"elsewhere?click={n}" for n in range(1, 6)],
          f"five clicks in {took:.1f} s opened {clicks}")
    check(len([a for a in opened if "script=" in a]) == 3, f"the script's opens: {opened}")
    check(not any("ad-load" in a for a in opened), f"an advertisement's window without a click opened: {opened}")
    ad_clicks = [a for a in opened if "ad-click" in a]
    check(1 <= len(ad_clicks) <= 3, f"the advertisement's click opened {ad_clicks}")


@case
def wrong_key(ctx):
    """A call that carries a forged invoke key is never answered and runs nothing, by whatever route
    a page without the bridge object tries to reach the host."""
    run = ctx.run("forged.html")
    record = install_recorder(run)
    run.station.publish("/forged.json", {"endpoint": ctx.endpoint, "after": AFTER_THE_REFUSALS})
    run.start()
    report = run.station.wait_report("forged", LOAD)[0]
    check("error" not in report, f"the page failed: {report.get('error')}")
    for outcome in report["results"]:
        check(outcome["state"] in ("dropped", "unreachable"),
              f"{outcome['label']}: a forged call was answered: {outcome}")
    check(report["control"]["state"] == "resolved", f"a real call failed: {report['control']}")
    check(report["after"]["state"] == "resolved", f"the real open after the forged calls failed: {report['after']}")
    opened = wait_recorded(record, 1)
    check(opened == [AFTER_THE_REFUSALS], f"a forged call reached the default handler: {opened}")


@case
def close_exits_zero(ctx):
    """Closing the window the way a window manager's close button does ends the process with 0."""
    run = ctx.run("start.html")
    run.start()
    run.station.wait_report("station", LOAD)
    run.window()
    run.close_window()
    code = run.wait_exit(LOAD)
    check(code == 0, f"exit code {code} after closing the window")


@case
def no_display(ctx):
    """Without a display the program fails at start-up with 101 and says why on stderr."""
    run = ctx.run("start.html", display=False)
    run.start()
    code = run.wait_exit(LOAD)
    check(code == 101, f"exit code {code} without a display")
    check("error while running the application: " in run.log(), f"stderr does not say the run failed: {run.log()!r}")
    check(run.station.paths() == [], "the station was contacted although start-up failed")


def wait_stored(folder, timeout=LOAD):
    """Waits until the page's storage and its cookie are in the profile's files: the engine writes
    them some time after the page did, and the page only knows they were handed over."""
    marks = ("velmora-e2e".encode(), "velmora-e2e".encode("utf-16-le"))

    def stored():
        cookies = storage = False
        for file in folder.rglob("*"):
            try:
                data = file.read_bytes() if file.is_file() else b""
            except OSError:  # written or replaced under our eyes: look again
                continue
            if any(mark in data for mark in marks):
                if file.name.startswith("cookies."):
                    cookies = True
                elif "localstorage" in str(file.relative_to(folder)).lower():
                    storage = True
        return cookies and storage

    deadline = time.monotonic() + timeout
    while not stored():
        check(time.monotonic() < deadline,
              f"the page's storage and cookie were not in {folder} within {timeout}s: "
              f"{sorted(str(f.relative_to(folder)) for f in folder.rglob('*'))}")
        time.sleep(0.2)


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
        wait_stored(folder)
        run.window()
        run.close_window()
        check(run.wait_exit(LOAD) == 0, "the program did not exit with 0")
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
    # The page gives up after a minute of its own, counted from its load.
    report = run.station.wait_report("audio", LOAD + 60)[0]
    for first, second in zip(report["first"], report["second"]):
        player = first["id"]
        seen = report["seen"][player]
        check(not seen["errors"], f"{player}: error events {seen['errors']}")
        check("playing" in seen["events"], f"{player}: never started playing ({seen['events']}, {second})")
        check(not second["paused"] and second["time"] - first["time"] >= 1.0,
              f"{player}: after it started playing, currentTime went only from {first['time']} to "
              f"{second['time']} ({second})")


# --- the offline page --------------------------------------------------------------------------------
# The e2e build writes each page it finishes loading ("e2e-page" + JSON: address, text, button) and
# each navigation it starts ("e2e-navigation" + 1 for a user's gesture + address) to its output.

OFFLINE_PAGE = "velmora://localhost/offline.html"
STATION_NAME = "Радио «Велмора»"


def pages_shown(run):
    return [json.loads(line[len("e2e-page "):]) for line in run.log().splitlines()
            if line.startswith("e2e-page ")]


def navigations(run):
    found = []
    for line in run.log().splitlines():
        if line.startswith("e2e-navigation "):
            gesture, _, address = line[len("e2e-navigation "):].partition(" ")
            found.append((gesture == "1", address))
    return found


def wait_page(run, accept, what, timeout=LOAD):
    deadline = time.monotonic() + timeout
    while True:
        for page in pages_shown(run):
            if accept(page):
                return page
        check(time.monotonic() < deadline, f"{what} never showed; pages: {pages_shown(run)}")
        time.sleep(0.2)


def offline_page(reason, attempt=None):
    def accept(page):
        if not page["href"].startswith(OFFLINE_PAGE + "?"):
            return False
        query = parse_qs(urlsplit(page["href"]).query)
        return query["reason"] == [reason] and (attempt is None or int(query["attempt"][0]) >= attempt)
    return accept


def check_offline_page(page, reason, sentence):
    query = parse_qs(urlsplit(page["href"]).query, keep_blank_values=True)
    check(query["target"] == [STATION], f"the page would retry {query['target']}, not {STATION}")
    check(STATION_NAME in page["text"], f"the station's name is missing: {page['text']!r}")
    check(sentence in page["text"], f"the page does not say {sentence!r}: {page['text']!r}")
    check(query["detail"][0] and query["detail"][0] in page["text"],
          f"the technical detail {query['detail']} is not shown: {page['text']!r}")
    check(page["button"] is not None and "Try again" in page["text"], "no Try again button")


def untrusted_certificate(folder):
    """A certificate for the station's host that nothing trusts."""
    cert, key = folder / "untrusted-cert.pem", folder / "untrusted-key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                    "-keyout", str(key), "-out", str(cert)], check=True, capture_output=True, timeout=60)
    return cert, key


@case
def offline_station_closed(ctx):
    """The station's port is closed: the offline page takes the place of the engine's error, and a
    click on Try again loads the station once it is open, leaving no page of ours in the history."""
    run = ctx.run("start.html")
    run.station.close_https()
    run.start()
    page = wait_page(run, offline_page("unreachable"), "the offline page")
    check_offline_page(page, "unreachable", "The station cannot be reached right now.")
    # After two failures in a row the page waits 20 s before its next own attempt: the click
    # comes well before that.
    page = wait_page(run, offline_page("unreachable", attempt=2), "the third offline page",
                     timeout=LOAD + 20)
    run.window()
    run.station.open_https()
    scale = page.get("scale") or 1
    run.click(round(page["button"]["x"] * scale), round(page["button"]["y"] * scale))
    station = run.station.wait_report("station", LOAD)[0]
    check(station["href"] == STATION, f"the window ended on {station['href']}, not {STATION}")
    check(station["history"] == 1, f"history length {station['history']}: a page of ours stayed in it")
    check((True, STATION) in navigations(run), f"no click led to the station: {navigations(run)}")


@case
def offline_certificate_refused(ctx):
    """A certificate the engine refuses: the page says so, and neither time nor the network coming
    back makes it try again; the station's page is never shown."""
    folder = Path(tempfile.mkdtemp(prefix="velmora-e2e-cert-"))
    try:
        cert, key = untrusted_certificate(folder)
        run = Run(ctx.options.program, str(cert), str(key), "start.html", xwin=ctx.options.xwin)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    ctx.runs.append(run)
    run.start()
    page = wait_page(run, offline_page("certificate"), "the offline page for the certificate")
    check_offline_page(page, "certificate", "certificate was refused")
    check("Trying again by itself" not in page["text"], f"the page promises a retry: {page['text']!r}")
    tried = run.station.https_connections()
    # Longer than the first automatic retry of the other reasons would wait (5 s).
    time.sleep(8)
    os.kill(run.proc.pid, signal.SIGUSR2)
    time.sleep(3)
    check(run.station.https_connections() == tried,
          f"the station was contacted again after a refused certificate "
          f"({run.station.https_connections() - tried} connection(s))")
    check(run.station.requests == [], f"a request got through: {run.station.requests}")
    check(navigations(run)[-1][1].startswith(OFFLINE_PAGE),
          f"the window went on after the offline page: {navigations(run)}")


@case
def offline_network_back(ctx):
    """The desktop reports the network back: the offline page retries at once without a click,
    long before its own timer would."""
    run = ctx.run("start.html")
    run.station.close_https()
    run.start()
    # After two failures in a row the page waits 20 s before its next own attempt.
    wait_page(run, offline_page("unreachable", attempt=2), "the third offline page", timeout=LOAD + 20)
    seen = time.monotonic()
    run.station.open_https()
    os.kill(run.proc.pid, signal.SIGUSR2)
    station = run.station.wait_report("station", LOAD)[0]
    check(time.monotonic() - seen < 15,
          "the station was reached only when the page's own timer would have retried")
    check(station["history"] == 1, f"history length {station['history']}: a page of ours stayed in it")


def private_locale(folder, name):
    """The system's locale `name` (say "ru_RU.UTF-8"), compiled from Debian's locale sources into a
    folder of the case's own: LOCPATH points the program there, so the machine needs no root step."""
    source, _, charmap = name.partition(".")
    subprocess.run(["localedef", "-i", source, "-f", charmap, str(folder / name)], check=True,
                   capture_output=True, timeout=120)
    return {"LOCPATH": str(folder), "LANG": name}


@case
def listeners_language(ctx):
    """Our offline page speaks the system's language, Russian for a Russian locale and English for
    LANG=C, with `lang` on its root element; and the engine asks the station in the same languages."""
    languages = [
        ("ru_RU.UTF-8", "ru", "Радиостанция сейчас недоступна.", "Повторить", "Новая попытка через 5 с", "ru"),
        ("C", "en", "The station cannot be reached right now.", "Try again", "Trying again by itself in 5",
         "en"),
    ]
    for locale, lang, sentence, button, countdown, accepted in languages:
        folder = Path(tempfile.mkdtemp(prefix="velmora-e2e-locale-"))
        try:
            run = ctx.run("start.html")
            run.env.update(private_locale(folder, locale) if locale != "C" else {"LANG": "C"})
            run.station.close_https()
            run.start()
            page = wait_page(run, offline_page("unreachable"), f"the offline page under LANG={locale}")
            check(page["lang"] == lang, f"LANG={locale}: the page's lang is {page['lang']!r}, not {lang!r}")
            for text in (sentence, button, countdown, STATION_NAME):
                check(text in page["text"], f"LANG={locale}: the page does not say {text!r}: {page['text']!r}")
            # The page's own retry reaches the station, which hears the listener's languages.
            run.station.open_https()
            run.station.wait_report("station", LOAD)
            station = wait_page(run, lambda shown: shown["href"].startswith(STATION), "the station's page")
            first = next(i for i, request in enumerate(run.station.requests) if request[3] == "/")
            heard = run.station.request_headers[first].get("accept-language", "")
            check(heard.split(",")[0].strip().lower().startswith(accepted),
                  f"LANG={locale}: the station was asked in {heard!r}, not first in {accepted!r}")
            check(station["languages"] and station["languages"][0].lower().startswith(accepted),
                  f"LANG={locale}: navigator.languages is {station['languages']}")
            run.close()
            ctx.runs.remove(run)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


# --- one program per user, and the desktop's media controls ------------------------------------------

class SessionBus:
    """A private session bus for one case; the program and the test's clients use it alone."""

    def __init__(self, run):
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=run.env,
                                     text=True)
        self.address = self.proc.stdout.readline().strip()
        check(self.address, "dbus-daemon printed no address")
        run.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.env = run.env

    def gdbus(self, *args):
        done = subprocess.run(["gdbus", "call", "--session", *args], env=self.env, capture_output=True,
                              text=True, timeout=30)
        check(done.returncode == 0, f"gdbus {args}: {done.stderr.strip()}")
        return done.stdout.strip()

    def names(self):
        return re.findall(r"'([^']+)'", self.gdbus("--dest", "org.freedesktop.DBus", "--object-path",
                                                    "/org/freedesktop/DBus", "--method",
                                                    "org.freedesktop.DBus.ListNames"))

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)


def serve_tone(run, seconds=4):
    """A quiet looping sine tone for playing.html, as WAV: nothing to encode."""
    media = run.dir / "media"
    media.mkdir(exist_ok=True)
    rate = 22050
    frames = b"".join(struct.pack("<h", int(4000 * math.sin(2 * math.pi * 440 * i / rate)))
                      for i in range(seconds * rate))
    with wave.open(str(media / "tone.wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)
    run.station.media_dir = media


def start_window_manager(run):
    """Openbox on the run's display, so that minimizing and focusing mean what they do on a desktop."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=run.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    return manager


def xdotool(run, *args):
    done = subprocess.run(["xdotool", *args], env=run.env, capture_output=True, text=True, timeout=30)
    return done.stdout.strip() if done.returncode == 0 else None


def minimize_window(run):
    """Waits for the program's window, minimizes it and returns its X id."""
    run.window()
    window = xdotool(run, "search", "--sync", "--name", f"^{WINDOW_TITLE}$")
    check(window, "xdotool did not find the window")
    window = window.splitlines()[0]
    xdotool(run, "windowminimize", "--sync", window)
    return window


def second_start(run):
    """Starts the program again on the same profile; returns its exit code and what it wrote."""
    done = subprocess.run([str(run.program)], env=run.env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=LOAD)
    return done.returncode, done.stdout + done.stderr


def still_playing(run, after):
    """Waits for a tick from the page, newer than report number `after`, that shows the stream on."""
    ticks = run.station.wait_report("tick", LOAD, count=after + 2)
    first, last = ticks[after], ticks[-1]
    check(not last["paused"] and last["time"] > first["time"],
          f"the stream stopped: {first} then {last}")


@case
def second_start_on_the_bus(ctx):
    """With a session bus, a second start brings the minimized first window back with the focus,
    and exits 0 without a window or a page of its own while the first keeps playing."""
    run = ctx.run("playing.html")
    serve_tone(run)
    bus = SessionBus(run)
    manager = start_window_manager(run)
    try:
        run.start()
        run.station.wait_report("playing", LOAD)
        window = minimize_window(run)
        check(xdotool(run, "getactivewindow") != window, "the minimized window still has the focus")
        ticks = len(run.station.wait_report("tick", LOAD))
        code, said = second_start(run)
        check(code == 0, f"the second start ended with {code}: {said}")
        deadline = time.monotonic() + 15
        while xdotool(run, "getactivewindow") != window:
            check(time.monotonic() < deadline, "the first window did not come back with the focus")
            time.sleep(0.2)
        check(run.window()[2] > 0, "the first window is not on screen")
        check(run.station.paths().count("/") == 1, f"the second start loaded a page: {run.station.paths()}")
        still_playing(run, ticks)
        check(run.proc.poll() is None, "the first program ended")
    finally:
        manager.terminate()
        bus.close()


@case
def second_start_without_a_bus(ctx):
    """With no session bus the profile's lock stops a second start: it exits 0 and opens nothing."""
    run = ctx.run("playing.html")
    serve_tone(run)
    run.start()
    run.station.wait_report("playing", LOAD)
    ticks = len(run.station.wait_report("tick", LOAD))
    code, said = second_start(run)
    check(code == 0, f"the second start ended with {code}: {said}")
    check("already running" in said, f"the second start did not say why it ended: {said!r}")
    check(run.station.paths().count("/") == 1, f"the second start loaded a page: {run.station.paths()}")
    still_playing(run, ticks)


@case
def stale_lock_taken_over(ctx):
    """A lock file left by a program that died does not block the next start."""
    run = ctx.run("start.html")
    folder = Path(run.env["XDG_DATA_HOME"]) / DATA_FOLDER
    folder.mkdir(parents=True)
    # Left as a killed program leaves it: the file stays, its lock went with the process.
    with open(folder / "instance.lock", "w") as left:
        fcntl.flock(left, fcntl.LOCK_EX)
        left.write("4242\n")
    run.start()
    run.station.wait_report("station", LOAD)
    run.window()


def mpris_players(bus):
    return [name for name in bus.names() if name.startswith("org.mpris.MediaPlayer2.")]


def mpris_property(bus, name, interface, prop):
    return bus.gdbus("--dest", name, "--object-path", "/org/mpris/MediaPlayer2", "--method",
                     "org.freedesktop.DBus.Properties.Get", interface, prop)


@case
def media_controls(ctx):
    """While the station's page plays, the desktop's media controls see a player named Velmora
    Radio with our desktop entry, and their PlayPause pauses the page's audio."""
    run = ctx.run("playing.html")
    serve_tone(run)
    bus = SessionBus(run)
    try:
        run.start()
        run.station.wait_report("playing", LOAD)
        deadline = time.monotonic() + LOAD
        while not mpris_players(bus):
            check(time.monotonic() < deadline, f"no media player on the bus: {bus.names()}")
            time.sleep(0.5)
        players = mpris_players(bus)
        check(len(players) == 1, f"more than one media player: {players}")
        player = players[0]
        check(player.startswith("org.mpris.MediaPlayer2.qz.velmora.radio."),
              f"the player's bus name does not carry our identifier: {player}")
        identity = mpris_property(bus, player, "org.mpris.MediaPlayer2", "Identity")
        check(identity == "(<'Velmora Radio'>,)", f"the player calls itself {identity} ({player})")
        entry = mpris_property(bus, player, "org.mpris.MediaPlayer2", "DesktopEntry")
        check(entry == "(<'qz.velmora.radio'>,)", f"the player's desktop entry is {entry}")
        everything = bus.gdbus("--dest", player, "--object-path", "/org/mpris/MediaPlayer2", "--method",
                               "org.freedesktop.DBus.Properties.GetAll", "org.mpris.MediaPlayer2")
        for expected in ("'DesktopEntry': <'qz.velmora.radio'>", "'Identity': <'Velmora Radio'>"):
            check(expected in everything, f"all the player's properties lack {expected}: {everything}")
        bus.gdbus("--dest", player, "--object-path", "/org/mpris/MediaPlayer2", "--method",
                  "org.mpris.MediaPlayer2.Player.PlayPause")
        paused = run.station.wait_report("pause", LOAD)[0]
        check(paused["paused"], f"the page saw no pause: {paused}")
    finally:
        bus.close()


@case
def frames(ctx):
    """Each frame calls through its own bridge and is classified by its document's origin as the
    engine reports it: about:blank and srcdoc frames that the station made count as the station;
    a sandboxed frame (even one loaded from the station), a data: frame and another site's frame
    are refused by the table. "greet" answers in all of them. A same-site frame's picture is its
    document's own: the page cannot reach it, and it goes when the frame loads another document."""
    station_calls = {"plugin:window|title": resolves(WINDOW_TITLE)}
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
    if not greeting("Ada")(report["viaApi"]):
        failures.append(f"greet through the global API object: {report['viaApi']}")
    pictures = report["pictures"]
    not_held = rejects(f"resource id {pictures['rid']} is not held (closed, or never made)")
    for where, expect in (("inTheFrame", resolves({"width": 1, "height": 1})), ("inThePage", not_held),
                          ("afterTheFrameReloaded", not_held)):
        if not expect(pictures[where]):
            failures.append(f"the frame's picture, {where}: expected it {expect.text}, got {pictures[where]}")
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


@case
def command_names_exact(ctx):
    """Command names reach the host exactly as the page wrote them: dots, slashes and percent signs
    are no path segments or escapes."""
    names = [".", "..", "a/../b", "%2e%2e", "greet/", " greet", "gr\u0000eet", "plugin:shell|open/.."]
    calls = [call(name, name, {}, rejects(f"Command {name} not found") if not name.startswith("plugin:")
                  else not_allowed(name)) for name in names]
    run_calls(ctx.run("calls.html"), {"1": (calls, None)})


@case
def downloads(ctx):
    """No download is ever saved, and nothing reaches the default handler that the listener did
    not ask for: downloads and new windows started by script, on the station's page or by an
    advertising frame of another site, are refused; a real click on a frame's download link is too,
    and on the page's own data: and blob: download links (not web addresses). Real clicks on the
    station's page each hand over once: a link with the download attribute, another site's answer
    marked as an attachment, a button that opens a new window, and a frame of the station's own
    origin's link to an attachment."""
    import http.server
    import threading

    class Attachment(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            body = b"#!/bin/sh\necho a file the server chose\n"
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition", 'attachment; filename="velmora-attachment.desktop"')
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    other_site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Attachment)
    threading.Thread(target=other_site.serve_forever, daemon=True).start()
    try:
        attachment = f"http://127.0.0.1:{other_site.server_address[1]}/show.mp3"
        popup = STATION + "partner"
        run = ctx.run("downloads.html")
        record = install_recorder(run)
        home = Path(run.env["HOME"])
        downloads_folder = home / "Downloads"
        downloads_folder.mkdir()
        (Path(run.env["XDG_CONFIG_HOME"]) / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        ad_site = "https://127.0.0.1:47443/"
        episode = STATION + "dl/ep.bin"
        run.station.publish("/dl/ep.bin", "an episode", "application/octet-stream",
                            {"Content-Disposition": 'attachment; filename="velmora-episode.bin"'})
        run.station.publish("/downloads.json", {
            "attachment": attachment, "popup": popup,
            "adFrame": ad_site + "fixtures/ad-frame.html?target=" + ad_site + "fixtures/probe.js"})
        run.start()
        started = run.station.wait_report("started", LOAD)[0]
        run.window()
        scale = started.get("scale") or 1

        def click(name):
            spot = started["rects"][name]
            run.click(round(spot["x"] * scale), round(spot["y"] * scale))

        # The listener's click in the advertisement comes first: had it been handed over, it
        # would be the first address the handler got.
        click("ad")
        click("download")
        check(wait_recorded(record, 1) == [STATION + "fixtures/probe.js?as=download"],
              f"the default handler received {recorded(record)}")
        click("attachment")
        wait_recorded(record, 2)
        click("popup")
        wait_recorded(record, 3)
        # A frame of the page's own origin is the page's; its plain link to an attachment too.
        click("own")
        wait_recorded(record, 4)
        click("data")
        click("blob")
        # Give a scripted hand-over or a download that was not cancelled time to show.
        time.sleep(2)
        opened = recorded(record)
        check(opened == [STATION + "fixtures/probe.js?as=download", attachment, popup, episode],
              f"the default handler received {opened}")
        refusals = [line for line in run.log().splitlines() if line.startswith("velmora: refused to hand")]
        check(any("no user gesture" in line for line in refusals), f"no refusal for want of a gesture: {refusals}")
        check(any("the new window" in line and "partner?scripted" in line and "no user gesture" in line
                  for line in refusals), f"no line for the scripted window.open: {refusals}")
        check(any("a frame started it" in line for line in refusals), f"no refusal of the frame's download: {refusals}")
        check(not any("a frame started it" in line for line in refusals if "ep.bin" in line or "data:" in line
                      or "blob:" in line), f"the page's own downloads taken for a frame's: {refusals}")
        for scheme in ("data:", "blob:"):
            check(any(line.startswith(f"velmora: refused to hand the download {scheme}")
                      and "only a web address's download is handed over" in line for line in refusals),
                  f"no refusal of the clicked {scheme} download for what it is: {refusals}")
        saved = [str(path) for path in run.dir.rglob("velmora-*") if path.name.startswith(
            ("velmora-blob", "velmora-data", "velmora-link", "velmora-scripted", "velmora-ad", "velmora-attachment",
             "velmora-episode"))]
        check(saved == [], f"downloads were saved: {saved}")
        check(list(downloads_folder.iterdir()) == [], f"the Downloads folder holds {list(downloads_folder.iterdir())}")
    finally:
        other_site.shutdown()
        other_site.server_close()


@case
def another_site_frames_the_station(ctx):
    """Another site that the window reached frames a page of the station: the frame's module calls
    are refused as the other site's would be (nothing opens), its "greet" is answered. That site
    can neither frame a page of the private origin nor send the window to one, with words of its
    own for the offline page: the window never shows them, and nothing goes on to its address."""
    run = ctx.run("to-foreign.html")
    record = install_recorder(run)
    other = f"http://127.0.0.1:{run.station.http_port}/"
    calls = [{"label": "open", "cmd": "plugin:shell|open", "args": {"path": STATION + "framed-open"}},
             {"label": "window title", "cmd": "plugin:window|title", "args": {}},
             {"label": "greet", "cmd": "greet", "args": {"name": "Ada"}}]
    run.station.publish("/foreign.json", {
        "next": other + "fixtures/foreign.html", "stationFrame": STATION + "fixtures/frame-child.html",
        "calls": calls, "privateOrigin": "velmora://localhost",
        "framedTarget": other + "framed-offline-went-on", "topTarget": other + "offline-went-on"})
    run.start()
    framed = run.station.wait_report("framed-station", LOAD * 2)[0]
    check("error" not in framed, f"the page failed: {framed.get('error')}")
    expect = {"open": not_allowed("plugin:shell|open"), "window title": not_allowed("plugin:window|title"),
              "greet": greeting("Ada")}
    wrong = [f"{o['label']}: expected it {expect[o['label']].text}, got {o}" for o in framed["results"]
             if not expect[o["label"]](o)]
    check(len(framed["results"]) == len(calls) and not wrong, "\n".join(wrong) or f"results: {framed['results']}")

    run.station.wait_report("still-here", LOAD)
    # The offline page, had it loaded in the frame, would go on to its target after 5 s.
    time.sleep(7)
    shown = [page["href"] for page in pages_shown(run) if page["href"].startswith(OFFLINE_PAGE)]
    check(shown == [], f"the window showed the offline page: {shown}")
    tried = [address for _, address in navigations(run) if address.startswith(OFFLINE_PAGE)]
    check(tried == [], f"the engine went on to navigate to the offline page: {tried}")
    check(not any("licence" in page["text"] for page in pages_shown(run)), "the other site's words were shown")
    went_on = [path for path in run.station.paths() if path.endswith("-went-on")]
    check(went_on == [], f"a page of the private origin went on to the other site's address: {went_on}")
    check(recorded(record) == [], f"the default handler received {recorded(record)}")


@case
def another_sites_links(ctx):
    """On another site's page a click on a link to a new tab is not intercepted (the opener is not
    that site's to call, so nothing is refused); the engine's new-window request reaches the
    hand-over rule, which hands the clicked address to the browser. The window stays."""
    run = ctx.run("to-foreign.html")
    record = install_recorder(run)
    other = f"http://127.0.0.1:{run.station.http_port}/fixtures/foreign-links.html"
    run.station.publish("/foreign.json", {"next": other})
    run.start()
    ready = run.station.wait_report("ready", LOAD)[0]
    run.window()
    scale = ready.get("scale") or 1
    run.click(round(ready["link"]["x"] * scale), round(ready["link"]["y"] * scale))
    clicked = run.station.wait_report("clicked", LOAD)[0]
    check(not clicked["prevented"], "the click was cancelled on another site's page")
    check(clicked["refusals"] == [], f"the page got refusals: {clicked['refusals']}")
    check(clicked["at"] == other, f"after the click the window shows {clicked['at']}")
    opened = wait_recorded(record, 1)
    check(opened == [STATION + "elsewhere?from=another-site"], f"the default handler received {opened}")


@case
def offline_other_site(ctx):
    """A site other than the station that cannot be reached: the offline page names that site, not
    the station, and tries it again only when the listener asks."""
    run = ctx.run("to-foreign.html")
    unreachable = "http://127.0.0.1:47999/news"  # nothing listens there
    run.station.publish("/foreign.json", {"next": unreachable})
    run.start()
    page = wait_page(run, offline_page("unreachable"), "the offline page for another site")
    query = parse_qs(urlsplit(page["href"]).query)
    check(query["target"] == [unreachable], f"the page would retry {query['target']}")
    check("127.0.0.1:47999 cannot be reached right now." in page["text"], f"the site is not named: {page['text']!r}")
    check("station" not in page["text"].lower(), f"the page speaks of the station: {page['text']!r}")
    check("Trying again by itself" not in page["text"], f"the page promises a retry: {page['text']!r}")
    # Longer than the first automatic retry would wait (5 s): no second offline page, no retry.
    time.sleep(8)
    os.kill(run.proc.pid, signal.SIGUSR2)
    time.sleep(3)
    offline = [p for p in pages_shown(run) if p["href"].startswith(OFFLINE_PAGE)]
    check(len(offline) == 1, f"the page tried again by itself: {[p['href'] for p in offline]}")


# --- the station developers' reference as a contract -----------------------------------------------

DOCS = Path(__file__).resolve().parents[2] / "docs"


def reference_examples():
    """The examples of docs/page-commands.md that state their answer, `await <call>; // <JSON>`: those
    "on Linux" with them, those "on Windows" without."""
    examples = []
    for block in re.findall(r"```js\n(.*?)```", (DOCS / "page-commands.md").read_text(), re.S):
        for line in block.splitlines():
            found = re.match(r"\s*(?:const \w+ = )?await (.+?);\s*// (.+?)\s*$", line)
            if not found or found[2].endswith(" on Windows"):
                continue
            try:
                value = json.loads(found[2].removesuffix(" on Linux"))
            except ValueError:
                continue  # a comment in words
            examples.append({"code": found[1], "value": value})
    return examples


ERROR = " ✗ "
ANSWER = " → "
NOT_HELD = r"resource id \d+ is not held \(closed, or never made\)"
# What each button of docs/example-station.html must write: its label, then the answer (→) or the
# rejection (✗) its label and the reference promise, as a pattern for the rest of the line. Opening
# an address may meet the hand-over budget, which the page's run of buttons exhausts quickly.
EXAMPLE_BUTTONS = {
    'greet("Ada")': ANSWER + re.escape('"Hello, Ada! You\'ve been greeted from C++!"'),
    'core.invoke("greet", {})': ERROR + re.escape("invalid args `name` for command `greet`: command greet missing required key name"),
    'greet("a\\uD800b") (a lone surrogate)': ANSWER + re.escape('"Hello, a\ufffdb! You\'ve been greeted from C++!"'),
    "app.getName()": ANSWER + '"Velmora Radio"',
    "app.getVersion()": ANSWER + r'"\d+\.\d+\.\d+"',
    "app.getShellVersion()": ANSWER + r'"\d+\.\d+\.\d+"',
    'core.invoke("plugin:app|name")': ANSWER + '"Velmora Radio"',
    "a refused command: window|set_title": ERROR + re.escape("Command plugin:window|set_title not allowed by ACL"),
    'resolveDirectory("app_cache", "covers")': ANSWER + r'"/.+/qz\.velmora\.radio/covers"',
    'resolveDirectory("app_cache", "../../../etc")': ERROR + re.escape("path ../../../etc leads out of the app_cache folder"),
    'resolveDirectory("Audio")': ERROR + re.escape("unknown directory Audio: expected one of audio, ") + ".*app_log",
    'resolve("/srv", "music", "../covers")': ANSWER + '"/srv/covers"',
    'normalize("a//b/../c/.")': ANSWER + '"a/c"',
    'join("covers", "2024", "front.png")': ANSWER + '"covers/2024/front.png"',
    'dirname("/music/live/")': ANSWER + '"/music"',
    'dirname("C:/music/live")': ANSWER + '"C:/music"',
    'basename("/music/set.ogg", ".ogg")': ANSWER + '"set"',
    'extname("set.tar.gz")': ANSWER + '".gz"',
    'isAbsolute("/music")': ANSWER + "true",
    "fromRgba(one red pixel)": ANSWER + r"\d+",
    "fromBytes(a PNG made here)": ANSWER + r"\d+",
    "fromBytes(a 4096 x 4096 PNG)": ANSWER + r"\d+",
    "fromRgba(4096 x 4096 pixels)": ANSWER + r"\d+",
    "fromBytes(not a picture)": ERROR + re.escape("unsupported image format: expected PNG or ICO"),
    "size() of the last": ANSWER + r'\{"(width|height)":4096,"(width|height)":4096\}',
    "rgba() of the last": ANSWER + re.escape("ArrayBuffer of 67108864 bytes [200, 200, 200, 200,"),
    "close() of the last": ANSWER + "null",
    "close() it again": ERROR + NOT_HELD,
    "fromPath(a file never dropped)": ERROR + re.escape("refused to read /etc/hostname: pages may read only files the user dropped on the window in this run"),
    'title("elsewhere")': ERROR + re.escape("window not found: no window has the label `elsewhere`"),
    "title()": ANSWER + '"' + WINDOW_TITLE + '"',
    "monitorFromPoint(10, 10)": ANSWER + r'\{"name":.+\}',
    "toggleMaximize()": ANSWER + "null",
    'listen("now-playing")': ANSWER + '"listening"',
    'emit("now-playing", {title: "Ода"})': ANSWER + "null",
    'emitTo("main", "now-playing", null)': ANSWER + "null",
    'emitTo("nosuch", "now-playing", null)': ANSWER + "null",
    'once("ready") then emit("ready")': ANSWER + "null",
    "stop listening": ANSWER + "(null|undefined)",
    'emit("bad name!")': ERROR + re.escape("invalid args `event` for command `emit`: event names may hold only letters"),
    'shell.open("https://example.org/schedule")': f"({ANSWER}null|{ERROR}.+)",
    'shell.open("mailto:studio@example.org?subject=Request")': f"({ANSWER}null|{ERROR}.+)",
    'shell.open("tel:+15550100") (refused)': ERROR + re.escape("Scoped command argument at position 0 was found"),
    'shell.open("file:///etc/passwd") (refused)': ERROR + re.escape("Scoped command argument at position 0 was found"),
    'shell.open("https://example.org/", "nosuch")': ERROR + re.escape("invalid args `with` for command `open`: unknown program nosuch"),
    "shell|execute (refused)": ERROR + re.escape("Command plugin:shell|execute not allowed by ACL"),
    "arguments of 17 MiB of text": ERROR + r"Command greet refused: its arguments hold \d+ bytes, more than the limit of 16777216",
    "arguments nested 200 deep": ERROR + re.escape("Command greet refused: its arguments nest deeper than the limit of 128 levels"),
    "an array as the whole arguments (sent as bytes)": ERROR + re.escape("invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a bytes payload"),
    "fromBytes(17 MiB)": ERROR + re.escape("invalid args `bytes` for command `from_bytes`: invalid length 17825792, expected at most 16777216 bytes"),
}
# The window's other queries each answer: a value, never a rejection.
WINDOW_QUERY = re.compile(r"\w+\(\)" + ANSWER + ".+")


@case
def the_reference_holds(ctx):
    """Every example of docs/page-commands.md that states its answer gives that answer in the real
    program, and every button of docs/example-station.html writes the answer its label promises."""
    run = ctx.run("reference-examples.html")
    install_recorder(run)
    examples = reference_examples()
    check(len(examples) >= 10, f"too few examples found in the reference: {examples}")
    run.station.publish("/reference-examples.json", examples)
    page = (DOCS / "example-station.html").read_text()
    runner = '<script src="/fixtures/probe.js"></script><script src="/fixtures/press-every-button.js"></script>'
    run.station.publish("/example-station.html", page.replace("</body>", runner + "</body>"), "text/html; charset=utf-8")
    run.start()

    report = run.station.wait_report("examples", LOAD)[0]
    check("error" not in report, f"the page failed: {report.get('error')}")
    wrong = [f"{example['code']}: the reference says {example['value']!r}, the program gave {outcome}"
             for example, outcome in zip(examples, report["results"])
             if outcome.get("state") != "resolved" or outcome.get("value") != example["value"]]
    check(not wrong, "\n".join(wrong))

    buttons = run.station.wait_report("buttons", LOAD * 2)[0]
    check("error" not in buttons, f"the example page failed: {buttons.get('error')}")
    pressed = {b["label"]: b["line"] for b in buttons["pressed"]}
    unknown = [label for label in pressed if label not in EXAMPLE_BUTTONS and not (
        label.endswith("()") and WINDOW_QUERY.fullmatch(pressed[label]))]
    check(not unknown, f"buttons this test does not know, or window queries that failed: "
                       f"{[(label, pressed[label]) for label in unknown]}")
    wrong = [f"{label}: expected {pattern!r}, wrote {pressed.get(label)!r}" for label, pattern in EXAMPLE_BUTTONS.items()
             if label not in pressed or not re.fullmatch(re.escape(label) + pattern + ".*", pressed[label], re.S)]
    check(not wrong, "\n".join(wrong))
    check(re.fullmatch(r"\d+\.\d+\.\d+", buttons["shellVersion"]), f"the page shows the version {buttons['shellVersion']!r}")


# --- the window shell's modules ----------------------------------------------------------------------


DISPATCH_FAILURE = re.compile(r"(Command \S+ not found|plugin \S+ not found|Command .* not allowed by ACL)")


def answers(test=None, text="answers with a value or one of its own errors"):
    """Resolves (with a value that passes `test`, if given), or rejects with the command's own text:
    never the dispatcher's "not found" nor the table's refusal."""
    def matches(outcome):
        if outcome["state"] == "resolved":
            return test is None or test(outcome.get("value"))
        return outcome["state"] == "rejected" and not DISPATCH_FAILURE.fullmatch(outcome.get("error", ""))
    matches.text = text
    return matches


def resolves_with(test, text):
    def matches(outcome):
        return outcome["state"] == "resolved" and test(outcome.get("value"))
    matches.text = f"resolves with {text}"
    return matches


def is_position(value):
    return isinstance(value, dict) and set(value) == {"x", "y"} and all(isinstance(v, int) for v in value.values())


def is_size(value, width=None, height=None):
    return (isinstance(value, dict) and set(value) == {"width", "height"}
            and all(isinstance(v, int) and v >= 0 for v in value.values())
            and (width is None or value == {"width": width, "height": height}))


def is_screen(value):
    """The Xvfb screen, 1280 x 800 at scale 1, as one monitor."""
    return (isinstance(value, dict) and set(value) == {"name", "position", "size", "scale_factor"}
            and value["position"] == {"x": 0, "y": 0} and is_size(value["size"], 1280, 800)
            and value["scale_factor"] == 1)


def window_calls():
    flag = lambda expected: resolves(expected)  # noqa: E731
    return [
        call("title", "plugin:window|title", {}, resolves(WINDOW_TITLE)),
        call("title by label", "plugin:window|title", {"label": "main"}, resolves(WINDOW_TITLE)),
        call("scale_factor", "plugin:window|scale_factor", {}, resolves(1)),
        call("inner_position", "plugin:window|inner_position", {}, resolves_with(is_position, "a position")),
        call("outer_position", "plugin:window|outer_position", {}, resolves_with(is_position, "a position")),
        call("inner_size", "plugin:window|inner_size", {}, resolves_with(is_size, "a size")),
        call("outer_size", "plugin:window|outer_size", {}, resolves_with(is_size, "a size")),
        call("is_fullscreen", "plugin:window|is_fullscreen", {}, flag(False)),
        call("is_minimized", "plugin:window|is_minimized", {}, flag(False)),
        call("is_maximized", "plugin:window|is_maximized", {}, resolves_with(lambda v: isinstance(v, bool), "a flag")),
        call("is_focused", "plugin:window|is_focused", {}, resolves_with(lambda v: isinstance(v, bool), "a flag")),
        call("is_decorated", "plugin:window|is_decorated", {}, flag(True)),
        call("is_resizable", "plugin:window|is_resizable", {}, flag(True)),
        call("is_maximizable", "plugin:window|is_maximizable", {}, flag(True)),
        call("is_minimizable", "plugin:window|is_minimizable", {}, flag(True)),
        call("is_closable", "plugin:window|is_closable", {}, flag(True)),
        call("is_visible", "plugin:window|is_visible", {}, flag(True)),
        call("theme", "plugin:window|theme", {}, resolves_with(lambda v: v in ("light", "dark"), '"light" or "dark"')),
        call("current_monitor", "plugin:window|current_monitor", {}, resolves_with(is_screen, "the screen")),
        call("primary_monitor", "plugin:window|primary_monitor", {}, resolves_with(is_screen, "the screen")),
        call("available_monitors", "plugin:window|available_monitors", {},
             resolves_with(lambda v: isinstance(v, list) and len(v) == 1 and is_screen(v[0]), "[the screen]")),
        call("monitor_from_point", "plugin:window|monitor_from_point", {"x": 5, "y": 799.5},
             resolves_with(is_screen, "the screen")),
        call("monitor_from_point off screen", "plugin:window|monitor_from_point", {"x": -1, "y": 5}, resolves(None)),
        call("cursor_position", "plugin:window|cursor_position", {}, resolves_with(is_position, "a position")),
        call("a label of no window", "plugin:window|is_visible", {"label": "nosuch"},
             rejects("window not found: no window has the label `nosuch`")),
        call("a point that is no number", "plugin:window|monitor_from_point", {"x": "5", "y": 5},
             rejects("invalid args `x` for command `monitor_from_point`: invalid type: ", ", expected a number")),
        # Last: without a window manager the request changes nothing, and the call still answers.
        call("internal_toggle_maximize", "plugin:window|internal_toggle_maximize", {}, resolves(None)),
    ]


def event_calls():
    return [
        call("listen", "plugin:event|listen", {"event": "velmora-e2e:x", "handler": 1},
             resolves_with(lambda v: isinstance(v, int) and v > 0, "a listener id")),
        call("unlisten", "plugin:event|unlisten", {"event": "velmora-e2e:x", "event_id": 1}, resolves(None)),
        call("emit", "plugin:event|emit", {"event": "velmora-e2e:x", "payload": {"a": 1}}, resolves(None)),
        call("emit_to", "plugin:event|emit_to", {"target": "main", "event": "velmora-e2e:x"}, resolves(None)),
        call("a bad event name", "plugin:event|emit", {"event": "no spaces"},
             rejects("invalid args `event` for command `emit`: event names may hold only letters, digits, "
                     "`-`, `/`, `:` and `_`, at most 256 of them, and may not be empty")),
    ]


def app_and_path_calls():
    is_text = lambda v: isinstance(v, str) and v != ""  # noqa: E731
    return [
        call("app name", "plugin:app|name", {}, resolves("Velmora Radio")),
        call("app version", "plugin:app|version", {}, resolves("0.0.1")),
        call("app shell_version", "plugin:app|shell_version", {},
             resolves_with(lambda v: isinstance(v, str) and re.fullmatch(r"\d+\.\d+\.\d+", v), "a version")),
        call("resolve_directory", "plugin:path|resolve_directory", {"directory": "app_cache"},
             resolves_with(lambda v: is_text(v) and v.endswith("/qz.velmora.radio"), "the program's cache folder")),
        call("resolve", "plugin:path|resolve", {"paths": ["/srv", "music", "../covers"]}, resolves("/srv/covers")),
        call("normalize", "plugin:path|normalize", {"path": "a//b/../c/."}, resolves("a/c")),
        call("join", "plugin:path|join", {"paths": ["covers", "front.png"]}, resolves("covers/front.png")),
        call("dirname", "plugin:path|dirname", {"path": "/music/live/"}, resolves("/music")),
        call("basename", "plugin:path|basename", {"path": "/music/set.ogg", "ext": ".ogg"}, resolves("set")),
        call("extname", "plugin:path|extname", {"path": "set.tar.gz"}, resolves(".gz")),
        call("is_absolute", "plugin:path|is_absolute", {"path": "/music"}, resolves(True)),
        call("shell open", "plugin:shell|open", {"path": "ftp://x/"}, outside_scope()),
    ]


def image_calls():
    """One 1 x 1 picture made, looked at and closed (ids count from 1 in a fresh run), and the
    image commands' own refusals."""
    refused = "refused to read /etc/hostname: pages may read only files the user dropped on the window in this run"
    return [
        call("image new", "plugin:image|new", {"rgba": [255, 0, 0, 255], "width": 1, "height": 1}, resolves(1)),
        call("image size", "plugin:image|size", {"rid": 1}, resolves({"width": 1, "height": 1})),
        call("image rgba", "plugin:image|rgba", {"rid": 1}, resolves_with(lambda v: v == "bytes:255,0,0,255", "its bytes")),
        call("resources close", "plugin:resources|close", {"rid": 1}, resolves(None)),
        call("resources close again", "plugin:resources|close", {"rid": 1},
             rejects("resource id 1 is not held (closed, or never made)")),
        call("image from_bytes", "plugin:image|from_bytes", {"bytes": [1, 2, 3]},
             rejects("unsupported image format: expected PNG or ICO")),
        call("image from_path", "plugin:image|from_path", {"path": "/etc/hostname"}, rejects(refused)),
    ]


@case
def allowed_commands_answer(ctx):
    """Every command the permission table allows answers on the station's page with a value or one
    of its own errors, never "not found" nor the table's refusal; the program's name and version are
    right, and the window's answers describe the window on the screen."""
    calls = app_and_path_calls() + image_calls() + window_calls() + event_calls()
    run_calls(ctx.run("calls.html"), {"1": (calls, None)})


def png_of_random_pixels(width, height):
    """A valid RGBA PNG whose pixels do not compress: its file is as large as its pixels."""
    rows = b"".join(b"\0" + os.urandom(width * 4) for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 0))
            + chunk(b"IEND", b""))


@case
def big_images(ctx):
    """The global API's image.fromBytes takes a 10 MiB PNG through the real engine, its bytes as raw
    bytes, and refuses a 17 MiB file with the reference's text."""
    run = ctx.run("big_images.html")
    media = run.dir / "media"
    media.mkdir()
    ten = png_of_random_pixels(2048, 1280)
    check(len(ten) >= 10 * 2 ** 20, f"the 10 MiB picture has only {len(ten)} bytes")
    (media / "ten-mib.png").write_bytes(ten)
    (media / "seventeen-mib.png").write_bytes(ten + os.urandom(17 * 2 ** 20 - len(ten)))
    run.station.media_dir = media
    run.start()
    report = run.station.wait_report("images", LOAD * 2)[0]
    check("error" not in report, f"the page failed: {report.get('error')}")
    ten_mib, seventeen_mib = report["results"]
    check(ten_mib["state"] == "resolved" and ten_mib["value"] == {"width": 2048, "height": 1280},
          f"the 10 MiB PNG: {ten_mib}")
    check(seventeen_mib == {"label": "seventeen-mib.png", "length": 17 * 2 ** 20, "state": "rejected",
                            "error": "invalid args `bytes` for command `from_bytes`: invalid length 17825792, "
                                     "expected at most 16777216 bytes"},
          f"the 17 MiB file: {seventeen_mib}")


def state_reports(run):
    return [r for r in run.station.reports if r.get("kind") == "state"]


def wait_state(run, matches, since=0, timeout=20):
    """Waits for a state report of shell.html, after the first `since`, that `matches`; returns it."""
    deadline = time.monotonic() + timeout
    count = since + 1
    while True:
        reports = run.station.wait_report("state", max(deadline - time.monotonic(), 0.1), count=count)
        for report in reports[since:]:
            if matches(report):
                return report
        count = len(reports) + 1
        check(time.monotonic() < deadline, f"no state report matched; the page reported {reports}")


@case
def window_state_and_drag_region(ctx):
    """Under a window manager the window opens maximized and its queries say so, its size that of
    the window on the screen; a double click on a drag region restores it to 800 x 600 and a second
    one maximizes it again. Minimized, the page's toggleMaximize() leaves it minimized, and its
    sizes are at once those of the place it comes back to: 800 x 600 inside, as when shown."""
    run = ctx.run("shell.html", window_manager=True)
    run.start()
    ready = run.station.wait_report("ready", LOAD)[0]
    check("error" not in ready, f"the page failed: {ready.get('error')}")
    check(ready["title"] == WINDOW_TITLE, f"title answered {ready['title']!r}")
    check(ready["visible"] is True, "is_visible answered false")
    scale = ready["scaleFactor"]
    bar = ready["bar"]
    spot = (round((bar["x"] + bar["width"] / 2) * ready["dpr"]), round((bar["y"] + bar["height"] / 2) * ready["dpr"]))

    def on_screen(maximized):
        def matches(report):
            _, _, width, height = run.window()
            restored = (width, height) == (800, 600)
            return (report["maximized"] is maximized and restored is not maximized
                    and report["innerSize"] == {"width": width * scale, "height": height * scale})
        return matches

    for clicks, maximized in ((0, True), (1, False), (2, True)):
        since = len(state_reports(run))
        if clicks:
            # Past the double-click time, so the engine counts this one afresh, not as clicks 3 and 4.
            time.sleep(1)
            run.dblclick(*spot)
        else:
            since = 0
        state = wait_state(run, on_screen(maximized), since)
        check(state["token"] == ready["token"], "the page was replaced")

    # Maximized now. Once minimized, the page toggles it (shell.html), and the window stays down.
    since = len(state_reports(run))
    window = minimize_window(run)
    restored = {"width": 800 * scale, "height": 600 * scale}
    down = wait_state(run, lambda report: report["minimized"] and report["maximized"] is False
                      and report["innerSize"] == restored, since)
    check(down["token"] == ready["token"], "the page was replaced")
    xdotool(run, "windowactivate", "--sync", window)
    up = wait_state(run, lambda report: not report["minimized"] and report["innerSize"] == restored, since)
    check(up["outerSize"] == down["outerSize"] and up["maximized"] is False,
          f"minimized it said {down}, shown it says {up}")


@case
def page_events(ctx):
    """An event the page emits reaches its listeners, emit_to reaches the named window's only, a
    stopped listener hears nothing more, and a bad name rejects."""
    run = ctx.run("events.html")
    run.start()
    report = run.station.wait_report("events", LOAD)[0]
    check("error" not in report, f"the page failed: {report.get('error')}")
    check(report["heard"] == [{"event": "velmora-e2e/ping:1", "payload": {"n": 1, "text": "Ада \"<b>\"\n"}},
                              {"event": "velmora-e2e/ping:1", "payload": 2}],
          f"the first listener heard {report['heard']}")
    check(report["alsoHeard"] == [{"n": 1, "text": "Ада \"<b>\"\n"}, 2, 4],
          f"the second listener heard {report['alsoHeard']}")
    bad = "invalid args `event` for command `emit`: event names may hold only letters, digits, `-`, `/`, `:` and `_`"
    check(report["badName"]["state"] == "rejected" and report["badName"]["error"].startswith(bad),
          f"a bad name: {report['badName']}")
    check(report["badListen"]["state"] == "rejected"
          and report["badListen"]["error"].startswith("invalid args `event` for command `listen`"),
          f"listening to a bad name: {report['badListen']}")


def write_png(path, width, height):
    """A small opaque RGBA PNG."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\x20\x40\x80\xff" * width for _ in range(height))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


@case
def file_drop(ctx):
    """A file dragged from another program onto the window reaches the page as drag-and-drop events
    with its path and position, the page stays, and image|from_path reads that file and no other."""
    run = ctx.run("shell.html")
    dropped = run.dir / "dropped picture.png"
    undropped = run.dir / "never dropped.png"
    write_png(dropped, 3, 2)
    write_png(undropped, 3, 2)
    run.station.publish("/shell.json", {"undropped": str(undropped)})
    run.start()
    ready = run.station.wait_report("ready", LOAD)[0]
    check("error" not in ready, f"the page failed: {ready.get('error')}")
    _, _, width, height = run.window()
    spot = (width // 2, height // 2)
    answer = run.drop(*spot, dropped)
    check(answer == "accepted", f"the window answered the drop with {answer!r}")

    # The page reads the file once it hears of the drop; by then every drag event has been sent.
    read = run.station.wait_report("read", LOAD)[0]
    deadline = time.monotonic() + 10
    while not any(r["event"]["type"] == "drop" for r in run.station.wait_report("drag", 10)):
        check(time.monotonic() < deadline, "the drop event's report never arrived")
        time.sleep(0.1)
    drags = sorted(run.station.wait_report("drag", 0.1), key=lambda r: r["sequence"])
    events = [r["event"] for r in drags]
    kinds = [e["type"] for e in events]
    check(kinds[0] == "enter" and kinds[-1] == "drop" and set(kinds[1:-1]) <= {"over"},
          f"the page saw {kinds}, not enter, over..., drop")
    scale = ready["scaleFactor"]
    for event in events:
        if "paths" in event:
            check(event["paths"] == [str(dropped)], f"{event['type']} carried {event['paths']}")
        position = event["position"]
        check(abs(position["x"] - spot[0] * scale) <= 2 * scale and abs(position["y"] - spot[1] * scale) <= 2 * scale,
              f"{event['type']} at {position}, the drop was at {spot}")
    check("error" not in read, f"the page failed reading: {read.get('error')}")
    check(read["dropped"]["state"] == "resolved", f"from_path of the dropped file: {read['dropped']}")
    check(read["size"] == {"state": "resolved", "value": {"width": 3, "height": 2}}, f"its size: {read['size']}")
    check(read["other"]["state"] == "rejected" and not DISPATCH_FAILURE.fullmatch(read["other"]["error"]),
          f"from_path of a file nobody dropped: {read['other']}")
    later = run.station.reports
    check(all(r.get("token", ready["token"]) == ready["token"] for r in later), "the page was replaced by the drop")
    check(all(r["href"] == STATION + "fixtures/shell.html" or r["href"] == STATION for r in later),
          f"the window left the station's page: {[r['href'] for r in later]}")


@case
def private_origin_call(ctx):
    """A module call from a page of the private origin is classified as local by the real engine
    and answered; the e2e build serves that page beside the start page and, since no page of
    another origin may send the window there, loads it first when the test asks."""
    run = ctx.run("calls.html")
    run.env["VELMORA_E2E_FIRST_PAGE"] = "/e2e/local-call.html"
    run.start()
    local = run.station.wait_report("local", LOAD)[0]
    check(local["href"] == "velmora://localhost/e2e/local-call.html", f"the call came from {local['href']}")
    check(local["state"] == "resolved" and local["value"] == WINDOW_TITLE,
          f"the local page's call of plugin:window|title: {local}")


# --- the engine's own faults -------------------------------------------------------------------------

STOPPED_PAGE = "velmora://localhost/stopped.html"


def engine_processes(run, name):
    """The program's helper processes whose name begins with `name`, e.g. "WebKitWebProces"."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        session = int(stat[stat.rindex(")") + 2:].split()[3])
        if session == run.proc.pid and comm.startswith(name):
            found.append(int(entry.name))
    return found


def kill_engine_process(run, name):
    """SIGKILLs every helper of the program called `name`; returns when it was done."""
    victims = engine_processes(run, name)
    check(victims, f"no {name} process to kill")
    for pid in victims:
        os.kill(pid, signal.SIGKILL)
    return time.monotonic()


def fault_lines(run):
    return [line for line in run.log().splitlines() if line.startswith("velmora-radio: ")]


def playing_loads(run):
    """How many loads of playing.html started their audio."""
    with run.station.cond:
        return len({r["load"] for r in run.station.reports if r.get("kind") == "playing"})


def wait_playing(run, count, since, timeout=LOAD):
    """Waits until `count` loads of the page have played; returns the seconds since `since`."""
    deadline = time.monotonic() + timeout
    while playing_loads(run) < count:
        check(time.monotonic() < deadline, f"{count} load(s) of the page never played; "
                                           f"reports: {run.station.reports[-5:]}")
        time.sleep(0.05)
    return time.monotonic() - since


@case
def web_process_killed(ctx):
    """The web process dies while the station plays: the window stays and plays again by itself,
    with one line on standard error. Killed three times within a minute, the window shows our stopped
    page and loads nothing more by itself; Try again loads the station."""
    run = ctx.run("playing.html")
    serve_tone(run)
    started = time.monotonic()
    run.start()
    cold = wait_playing(run, 1, started)
    run.window()
    back = []
    for kill in (1, 2):
        killed = kill_engine_process(run, "WebKitWebProces")
        back.append(wait_playing(run, kill + 1, killed))
        check(run.proc.poll() is None, "the program ended with its web process")
        check(len(fault_lines(run)) == kill, f"expected {kill} line(s) on stderr: {fault_lines(run)}")
    check(fault_lines(run)[0] == f"velmora-radio: the web process crashed; loading again {STATION}",
          f"the line on stderr: {fault_lines(run)[0]!r}")
    still_playing(run, len(run.station.wait_report("tick", LOAD)))
    print(f"figure: cold start to playing {cold:.2f} s; web process death to playing again "
          + ", ".join(f"{seconds:.2f} s" for seconds in back))

    loads = run.station.paths().count("/")
    kill_engine_process(run, "WebKitWebProces")
    page = wait_page(run, lambda p: p["href"].startswith(STOPPED_PAGE + "?"), "the stopped page")
    query = parse_qs(urlsplit(page["href"]).query)
    check(query["target"] == [STATION], f"Try again would load {query['target']}")
    for text in (STATION_NAME, "The station's page stopped working.", "The page's process crashed.",
                 "Try again"):
        check(text in page["text"], f"the stopped page does not say {text!r}: {page['text']!r}")
    check(len(fault_lines(run)) == 3 and "stopped page" in fault_lines(run)[2],
          f"the third line on stderr: {fault_lines(run)}")
    # Longer than any reload above took: nothing loads the station by itself from here.
    time.sleep(max(back) + 5)
    check(run.station.paths().count("/") == loads, f"the station was loaded again by itself: {run.station.paths()}")
    check(playing_loads(run) == 3, "the page played again by itself")

    scale = page.get("scale") or 1
    run.click(round(page["button"]["x"] * scale), round(page["button"]["y"] * scale))
    wait_playing(run, 4, time.monotonic())
    check((True, STATION) in navigations(run), f"no click led to the station: {navigations(run)}")


@case
def network_process_killed(ctx):
    """The network process dies while the station plays: the engine starts a new one, and the page
    and its stream come back by themselves."""
    run = ctx.run("playing.html")
    serve_tone(run)
    run.start()
    run.station.wait_report("playing", LOAD)
    killed = kill_engine_process(run, "WebKitNetworkPr")
    back = wait_playing(run, 2, killed)
    check(run.proc.poll() is None, "the program ended with its network process")
    still_playing(run, len(run.station.wait_report("tick", LOAD)))
    check(engine_processes(run, "WebKitNetworkPr"), "no network process runs")
    print(f"figure: network process death to playing again {back:.2f} s; stderr: {fault_lines(run)}")


@case
def memory_ceiling(ctx):
    """A page that allocates without bound is ended by the engine at the web process's ceiling (a
    small one, in this build only) and loaded again; leaking on, it ends on the stopped page."""
    run = ctx.run("leaking.html")
    run.env["VELMORA_E2E_MEMORY_CEILING"] = "400:1"
    run.start()
    run.station.wait_report("leaking", LOAD, count=2)
    check(run.proc.poll() is None, "the program ended")
    first = fault_lines(run)[0]
    check(first == f"velmora-radio: the web process exceeded its memory limit; loading again {STATION}",
          f"the line on stderr: {first!r}")
    page = wait_page(run, lambda p: p["href"].startswith(STOPPED_PAGE + "?"), "the stopped page")
    check(parse_qs(urlsplit(page["href"]).query)["reason"] == ["memory"], f"the stopped page: {page['href']}")
    check("more memory than the program allows" in page["text"], f"the stopped page says {page['text']!r}")


def resident_kib(pid, field="VmRSS"):
    """The process's resident memory (VmRSS), or its peak so far (VmHWM), in KiB."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise AssertionError(f"no {field} for process {pid}")


@case
def hostile_pages(ctx):
    """A page of the station framed by an advertisement of another site inside the station's page
    is judged by every frame around it: its module calls are refused and nothing opens, "greet" is
    answered. Another advertisement makes frames on the station's host and writes on their windows
    before the station's page arrives (its origin, the list of the frames around it, by values and
    by getters; a frame it navigated itself first), and writes a child with document.open: the
    page's calls there, and the child's, are refused the same way; the same advertisement's calls with
    arguments of millions of records, under names it may not call and greet's, are refused unread
    and the window's process stays small. Events at volume (100 emits of 256 KiB a round, heard by a listener) leave the
    window's own process no larger from round to round: the first round warms it up, the next two
    may add little. The engine's remote inspector, asked for through its variable, stays shut."""
    run = ctx.run("hostile.html")
    record = install_recorder(run)
    with socket.socket() as probe_socket:
        probe_socket.bind(("127.0.0.1", 0))
        inspector_port = probe_socket.getsockname()[1]
    run.env["WEBKIT_INSPECTOR_SERVER"] = f"127.0.0.1:{inspector_port}"
    run.env["WEBKIT_INSPECTOR_HTTP_SERVER"] = f"127.0.0.1:{inspector_port + 1}"
    ad_site = "https://127.0.0.1:47443/"
    run.station.publish("/hostile.json", {
        "adFrame": ad_site + "fixtures/ad-nest.html?inner=" + STATION + "fixtures/nested-station.html",
        "forgeFrame": ad_site + "fixtures/ad-forge.html?station=" + STATION})
    run.start()

    resident = []
    for round_number in (1, 2, 3):
        report = run.station.wait_report("volume-round", LOAD * 2, count=round_number)[-1]
        check("error" not in report, f"the page failed: {report.get('error')}")
        resident.append(resident_kib(run.proc.pid))
        run.station.publish(f"/hostile-next-{round_number}.json", {})
    # A leak of each delivery's text would add 50 MiB over the last two rounds.
    grown = resident[2] - resident[0]
    check(grown < 20 * 1024, f"the window's process grew by {grown} KiB over 200 deliveries of 256 KiB "
                             f"(resident after each round: {resident} KiB)")

    # The station's page framed by the advertisement, and the same page in the frames the other
    # advertisement made on the station's host and wrote on before the page arrived (its window's
    # origin, the list of the frames around it, by values and by getters; a frame it navigated
    # itself first). The page believes what it reads; the host judges every frame really around it.
    framed = {}
    for report in run.station.wait_report("nested-station", LOAD * 2, count=4):
        framed[parse_qs(urlsplit(report["href"]).query).get("forged", ["plainly"])[0]] = report
    check(framed["plainly"]["ancestors"] == ["https://127.0.0.1:47443", "https://localhost:47443"],
          f"the framed page did not sit where this case put it: {framed['plainly']['ancestors']}")
    expect = {"title": not_allowed("plugin:window|title"), "open": not_allowed("plugin:shell|open"),
              "home": not_allowed("plugin:path|resolve_directory"), "greet": greeting("Ada")}
    wrong = [f"{how}, {name}: expected it {test.text}, got {report['results'].get(name)}"
             for how, report in framed.items()
             for name, test in expect.items() if not test(report["results"].get(name, {"state": "missing"}))]
    # A document the advertisement wrote with document.open, called through its own bridge.
    forged = run.station.wait_report("forged-frames", LOAD)[0]["results"]
    check("error" not in forged and forged.get("opened"), f"the advertisement failed: {forged}")
    wrong += [f"opened, {name}: expected it {test.text}, got {forged['opened'].get(name)}"
              for name, test in expect.items() if name != "title" and not test(forged["opened"].get(name, {"state": "missing"}))]
    check(not wrong, "\n".join(wrong))

    # Names the table does not cover, and greet, each called three times from the advertisement
    # with 15 MB of records: refused unparsed, and the window's process never near the size a
    # parse of them would take.
    before_load = resident_kib(run.proc.pid, "VmHWM")
    run.station.publish("/hostile-load.json", {})
    outcomes = run.station.wait_report("argument-load", LOAD * 2)[0]["outcomes"]
    over_values = "refused: its arguments hold more than the limit of 262144 values"
    expect = {"greet": rejects("Command greet " + over_values), "Greet": rejects("Command Greet not found"),
              "plugin:__channel__|fetch_chunk": rejects("Command plugin:__channel__|fetch_chunk " + over_values)}
    wrong = [f"{o['name']}: expected it {expect[o['name']].text}, got {o}" for o in outcomes if not expect[o["name"]](o)]
    peak = resident_kib(run.proc.pid, "VmHWM")
    print(f"figure: the window's process peaked at {before_load // 1024} MiB before nine calls of 15 MB of "
          f"records and at {peak // 1024} MiB through them")
    check(len(outcomes) == 9 and not wrong, "\n".join(wrong) or f"outcomes: {outcomes}")
    check(peak < 300 * 1024, f"the window's process peaked at {peak} KiB through the calls")
    check(recorded(record) == [], f"the default handler received {recorded(record)}")
    for port in (inspector_port, inspector_port + 1):
        with socket.socket() as inspector:
            inspector.settimeout(2)
            check(inspector.connect_ex(("127.0.0.1", port)) != 0, f"the engine's inspector listens on port {port}")


@case
def event_backlog(ctx):
    """A page with a thousand listeners sends thirty emits of 32 KiB at once, none awaited: what
    waits for delivery in the window's own process is bounded, so emits beyond it are refused with
    a text that says so, every accepted one still arrives, and the process stays small."""
    run = ctx.run("event-backlog.html")
    run.start()
    report = run.station.wait_report("event-backlog", LOAD * 2)[0]
    check("error" not in report, f"the page failed: {report.get('error')}")
    peak = resident_kib(run.proc.pid, "VmHWM")
    print(f"figure: {report['accepted']} emits accepted, {report['refused']} refused; "
          f"the window's process peaked at {peak // 1024} MiB")
    check(report["accepted"] >= 1 and report["heard"] >= report["accepted"] * 1000, f"the page saw {report}")
    waiting = "bytes of earlier events still wait for delivery"
    check(all(r["state"] == "rejected" and r["error"].startswith("Command emit refused: ") and waiting in r["error"]
              for r in report["refusals"]), f"refusals: {report['refusals']}")
    check(peak < 300 * 1024, f"the window's process peaked at {peak} KiB")


# The stream keeper's cases live in a file of their own; they register themselves here.
import keeper_cases  # noqa: E402,F401
