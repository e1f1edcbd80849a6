# One isolated run of a program under test: its own X server, its own throwaway home and XDG folders,
# the loopback station, and helpers to start the program and look at its window from outside.
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from station import Station

WINDOW_TITLE = "Радио «Велмора»"

# Real audio outputs demoted below autoaudiosink's threshold, so the engine plays into GStreamer's
# fake sink on every machine: a null sink that still keeps time, needing no sound server or card.
NULL_AUDIO_RANKS = ",".join(f"{sink}:NONE" for sink in (
    "pulsesink", "alsasink", "pipewiresink", "jackaudiosink", "osssink", "oss4sink", "openalsink"))


def shared_caches(folder):
    """Caches that only save time, shared by every run that is given the same folder: GStreamer's
    plugin registry (scanning every plugin costs seconds on a busy machine, in each of the engine's
    processes that plays media) and Mesa's shader cache. Each is rebuilt whenever it is missing or
    stale, so no result depends on it; the program's own profile and caches are never shared."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    return {"GST_REGISTRY": str(folder / "gstreamer-registry.bin"),
            "MESA_SHADER_CACHE_DIR": str(folder / "mesa-shaders")}


class Xvfb:
    """A private X server on a free display number, ready when constructed."""

    def __init__(self, size="1280x800x24"):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Run:
    """Everything one case needs, torn down in `close` whatever happened."""

    def __init__(self, program, cert, key, root, xwin=None, hold_root=False, headers=None, display=True,
                 fixtures=None, args=(), shared_cache=None, window_manager=False):
        self.program = program
        self.shared_cache = shared_cache
        self.args = list(args)
        self.xwin = xwin
        self.dir = Path(tempfile.mkdtemp(prefix="velmora-e2e-"))
        self.proc = None
        self._log = None
        self.xvfb = None
        self.station = None
        self.window_manager = None
        try:
            self.xvfb = Xvfb() if display else None
            self.station = Station(root, cert, key, hold_root=hold_root, headers=headers, fixtures=fixtures)
        except BaseException:
            self.close()
            raise
        self.env = self._environment()
        if window_manager and self.xvfb:
            self._start_window_manager()

    def _environment(self):
        home = self.dir / "home"
        runtime = self.dir / "runtime"
        for folder in (home, runtime):
            folder.mkdir(mode=0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "WAYLAND_", "DBUS_", "GTK_", "WEBKIT_", "GST_"))}
        env.update({
            "HOME": str(home),
            "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_CACHE_HOME": str(home / ".cache"),
            "XDG_STATE_HOME": str(home / ".local/state"),
            "XDG_RUNTIME_DIR": str(runtime),
            # No session bus: nothing may reach the machine's desktop, and GIO must not autolaunch one.
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={runtime}/no-bus",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "GST_PLUGIN_FEATURE_RANK": NULL_AUDIO_RANKS,
            "LANG": "C.UTF-8",
        })
        if self.shared_cache:
            env.update(shared_caches(self.shared_cache))
        if self.xvfb:
            env["DISPLAY"] = self.xvfb.display
        else:
            env.pop("DISPLAY", None)
        return env

    def _start_window_manager(self):
        """Openbox, for cases about maximizing: without a window manager nobody acts on the request."""
        if not shutil.which("openbox"):
            self.close()
            raise RuntimeError("openbox is not installed (scripts/install-deps.sh installs it)")
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # It is ready once it has published its desktops on the root window.
        deadline = time.monotonic() + 15
        while subprocess.run(["xdotool", "get_num_desktops"], env=self.env, capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("openbox did not take the screen within 15 s")
            time.sleep(0.1)

    # --- the program ----------------------------------------------------------------------------

    def start(self):
        self._log = open(self.dir / "program.log", "ab")
        self.proc = subprocess.Popen([str(self.program), *self.args], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True)
        return self.proc

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not exit within {timeout}s") from None

    def log(self):
        path = self.dir / "program.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def stop_program(self):
        """Ends the program and the engine's helper processes (its own process group)."""
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait(5)
        if self.proc:
            # The engine's helpers may outlive the UI process by a moment; the group goes with it.
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self._log:
            self._log.close()
            self._log = None

    # --- the window, from outside ---------------------------------------------------------------

    def window(self, timeout=90, title=WINDOW_TITLE):
        """Waits for the titled window to be on screen; returns (x, y, width, height)."""
        deadline = time.monotonic() + timeout
        while True:
            found = self._xwin("find", title)
            if found.returncode == 0 and found.stdout.split()[4] == "viewable":
                return tuple(int(v) for v in found.stdout.split()[:4])
            if time.monotonic() > deadline:
                raise AssertionError(f"no viewable window titled {title!r} within {timeout}s")
            time.sleep(0.1)

    def close_window(self, title=WINDOW_TITLE):
        assert self._xwin("close", title).returncode == 0, f"no window titled {title!r} to close"

    def click(self, x, y, title=WINDOW_TITLE):
        assert self._xwin("click", title, str(x), str(y)).returncode == 0, "click failed"

    def pixel(self, x, y, title=WINDOW_TITLE):
        return self._xwin("pixel", title, str(x), str(y)).stdout.strip()

    def wait_pixel(self, x, y, colour, timeout, title=WINDOW_TITLE):
        """Waits until the window shows `colour` (rrggbb) at window-relative x, y."""
        deadline = time.monotonic() + timeout
        while (seen := self.pixel(x, y, title)) != colour:
            if time.monotonic() > deadline:
                raise AssertionError(f"the window never showed #{colour} at {x},{y} within {timeout}s "
                                     f"(last saw #{seen})")
            time.sleep(0.2)

    def _xwin(self, *args):
        return subprocess.run([str(self.xwin), *args], env=self.env, capture_output=True, text=True,
                              timeout=60)

    def dblclick(self, x, y, title=WINDOW_TITLE):
        assert self._xwin("dblclick", title, str(x), str(y)).returncode == 0, "double click failed"

    def drop(self, x, y, path, title=WINDOW_TITLE):
        """Drops the file on the window from outside (XDND); returns the window's answer."""
        done = self._xwin("drop", title, str(x), str(y), str(path))
        assert done.returncode == 0, f"the drop failed: {done.stderr.strip()}"
        return done.stdout.strip()

    def close(self, keep=False):
        self.stop_program()
        if self.window_manager:
            self.window_manager.terminate()
            try:
                self.window_manager.wait(5)
            except subprocess.TimeoutExpired:
                self.window_manager.kill()
        if self.station:
            self.station.close()
        if self.xvfb:
            self.xvfb.close()
        if not keep:
            shutil.rmtree(self.dir, ignore_errors=True)
