"""The desktops a player has, each nested in an Xvfb of its own: weston, mutter (GNOME's
compositor) and KWin (KDE Plasma's), with the game as a native Wayland client or as an X11
client of the compositor's Xwayland. Pictures are taken of the Xvfb root, where the compositor
shows its output; keys and clicks go in through XTest on Xvfb and reach the game through the
compositor, as a player's would."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

# Room for the main window at scale 2 wherever a compositor puts it.
SCREEN = (1600, 1300)
# The colours the game paints: the main window's client area, the title screen, and the
# window colour of a box and the menu bar.
MAROON = b"\x80\x40\x40"
GREEN = b"\x00\xff\x00"
WINDOW = b"\xef\xef\xef"
BLACK = b"\x00\x00\x00"


def displays():
    """The X display numbers this module may take (GARUTORAN_DESKTOP_DISPLAYS, as "200-239")."""
    first, last = os.environ.get("GARUTORAN_DESKTOP_DISPLAYS", "200-239").split("-")
    return range(int(first), int(last) + 1)


def end_processes(processes, timeout=5):
    """Ends every process of the list still running, the last started first: SIGTERM, then
    SIGKILL for one that has not ended within TIMEOUT seconds."""
    for process in reversed(processes):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def wait_until(look, what, timeout=20.0, step=0.1):
    end = time.monotonic() + timeout
    while True:
        found = look()
        if found:
            return found
        if time.monotonic() > end:
            raise AssertionError(f"{what}: not within {timeout:g} s")
        time.sleep(step)


def start_xvfb(numbers, screen, spawn, tries=60):
    """Xvfb on the first free display of numbers, as (":N", its process), started by spawn.
    The display is ours once its lock file names our server: another suite's server may be
    answering there while ours fails. With -noreset: otherwise the server resets as the check's
    client leaves and may drop a connection made meanwhile."""
    for _ in range(tries):
        for n in numbers:
            lock = Path(f"/tmp/.X{n}-lock")
            if lock.exists() or Path(f"/tmp/.X11-unix/X{n}").exists():
                continue
            p = spawn(["Xvfb", f":{n}", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"])
            end = time.monotonic() + 10
            while p.poll() is None and time.monotonic() < end:
                try:
                    ours = lock.read_text().strip() == str(p.pid)
                except OSError:
                    ours = False
                if ours and subprocess.run(["xdpyinfo", "-display", f":{n}"],
                                           capture_output=True).returncode == 0:
                    return f":{n}", p
                time.sleep(0.05)
            if p.poll() is None:
                p.kill()
            p.wait()
        time.sleep(1)
    raise AssertionError("no free X display for Xvfb")


class Picture:
    """A screenshot as 24-bit RGB rows."""

    def __init__(self, ppm):
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        self.width, self.height = int(m[1]), int(m[2])
        self.data = ppm[m.end():]
        self.stride = 3 * self.width

    def row(self, y, left=0, right=None):
        right = self.width if right is None else right
        return self.data[y * self.stride + 3 * left: y * self.stride + 3 * right]

    def pixel(self, x, y):
        return self.row(y, x, x + 1)

    def bounds(self, colour):
        """The smallest rectangle (left, top, right, bottom; exclusive) holding every pixel of
        the colour, or None."""
        left, top, right, bottom = self.width, None, -1, None
        for y in range(self.height):
            line = self.row(y)
            xs = [i // 3 for i in find_all(line, colour)]
            if xs:
                top = y if top is None else top
                bottom = y + 1
                left, right = min(left, xs[0]), max(right, xs[-1] + 1)
        return None if top is None else (left, top, right, bottom)

    def count(self, colour):
        return sum(len(find_all(self.row(y), colour)) for y in range(self.height))

    def painted(self, rect, floor=0):
        """The smallest rectangle holding every pixel in rect that is not black, or None; a
        pixel with no channel above floor counts as black."""
        left, top, right, bottom = rect
        darks = bytes(0 if v <= floor else v for v in range(256))
        found = None
        for y in range(top, bottom):
            line = self.row(y, left, right).translate(darks)
            stripped = line.lstrip(b"\0")
            if not stripped:
                continue
            x0 = left + (len(line) - len(stripped)) // 3
            x1 = left + (len(line.rstrip(b"\0")) + 2) // 3
            if found is None:
                found = [x0, y, x1, y + 1]
            else:
                found = [min(found[0], x0), found[1], max(found[2], x1), y + 1]
        return None if found is None else tuple(found)

    def crop(self, rect):
        left, top, right, bottom = rect
        return b"".join(self.row(y, left, right) for y in range(top, bottom))

    def save(self, path):
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        subprocess.run(["convert", "ppm:-", str(path)], input=header + self.data, check=True)


def find_all(line, colour):
    """Offsets of the pixels of one colour in a row (pixel-aligned matches only)."""
    found, i = [], line.find(colour)
    while i != -1:
        if i % 3 == 0:
            found.append(i)
            i = line.find(colour, i + 3)
        else:
            i = line.find(colour, i + 1)
    return found


def window_opened(colour, before, after, tallest=40):
    """Where a window of one colour opened between two pictures: the pixels of that colour in
    after and not in before, in columns that run at least `tallest` pixels down, which leaves
    out title bars that changed colour as the focus moved."""
    columns = {}
    for y in range(after.height):
        ra, rb = after.row(y), before.row(y)
        if ra != rb:
            for i in set(find_all(ra, colour)) - set(find_all(rb, colour)):
                columns.setdefault(i // 3, []).append(y)
    found = None
    for x, ys in columns.items():
        ys.sort()
        best = None
        run_start = ys[0]
        for prev, y in zip(ys, ys[1:] + [None]):
            if y != prev + 1:
                if prev - run_start + 1 >= tallest and (best is None or
                                                       prev - run_start > best[1] - best[0]):
                    best = (run_start, prev + 1)
                run_start = y
        if best:
            found = [x, best[0], x + 1, best[1]] if found is None else \
                [min(found[0], x), min(found[1], best[0]), max(found[2], x + 1),
                 max(found[3], best[1])]
    return None if found is None else tuple(found)


class Desktop:
    """Xvfb, a session bus, one compositor in it, and the game as its client."""

    def __init__(self, compositor, platform, scale, work):
        self.compositor, self.platform, self.scale = compositor, platform, scale
        self.work = Path(work)
        self.processes = []
        self.game = None
        self.log = self.work / "compositor.log"

    # -- servers ---------------------------------------------------------------------------
    def spawn(self, command, log=None, **kw):
        out = open(log, "ab") if log else subprocess.DEVNULL
        p = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT,
                             start_new_session=True, **kw)
        self.processes.append(p)
        return p

    def start(self):
        self.runtime = self.work / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.start_xvfb()
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], capture_output=True, text=True, check=True)
        address, pid = bus.stdout.split()
        self.bus_pid = int(pid)
        self.env = dict(os.environ, DISPLAY=self.xvfb, XDG_RUNTIME_DIR=str(self.runtime),
                        DBUS_SESSION_BUS_ADDRESS=address, XDG_SESSION_TYPE="wayland")
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "XAUTHORITY"):
            self.env.pop(name, None)
        getattr(self, "start_" + self.compositor)()
        if self.wayland:
            wait_until((self.runtime / self.wayland).exists, self.compositor + "'s Wayland socket",
                       30)
        self.pointer_aside()

    def pointer_aside(self):
        """The pointer in a corner of the compositor's window: over it, where Xvfb's keys go
        without a window manager of its own, and away from the game's windows, since the
        compositor draws the pointer into the pictures."""
        self.xdotool("mousemove", str(SCREEN[0] - 5), str(SCREEN[1] - 5))

    def start_xvfb(self):
        self.xvfb, _ = start_xvfb(displays(), f"{SCREEN[0] + 8}x{SCREEN[1] + 8}x24", self.spawn)

    def start_weston(self):
        # The output's size in its own scaled pixels: the window in Xvfb is SCREEN.
        command = ["weston", "--backend=x11-backend.so", "--socket=wayland-game",
                   f"--width={SCREEN[0] // self.scale}", f"--height={SCREEN[1] // self.scale}",
                   f"--scale={self.scale}",
                   "--use-pixman", f"--config={self.weston_ini()}"]
        if self.platform == "xcb":
            command.append("--xwayland")
        self.spawn(command, self.log, env=self.env)
        self.wayland = "wayland-game"
        if self.platform == "xcb":
            self.xwayland = ":" + wait_until(
                lambda: self.logged(r"xserver listening on display :(\d+)"), "weston's Xwayland")

    def start_openbox(self):
        # An X11 window manager on Xvfb itself, the game its X11 client.
        self.spawn(["openbox", "--sm-disable"], self.log, env=self.env)
        self.wayland, self.xwayland = None, self.xvfb
        wait_until(lambda: subprocess.run(["xprop", "-display", self.xvfb, "-root",
                                           "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                                          text=True).stdout.count("window id"), "openbox", 20)

    def weston_ini(self):
        # No panel: its clock would change the pictures as the minutes pass.
        ini = self.work / "weston.ini"
        ini.write_text("[shell]\npanel-position=none\n")
        return ini

    def start_mutter(self):
        env = dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{SCREEN[0]}x{SCREEN[1]}",
                   MUTTER_DEBUG_DUMMY_MONITOR_SCALES=str(self.scale))
        self.spawn(["mutter", "--nested", "--wayland", "--wayland-display=wayland-game"],
                   self.log, env=env)
        self.wayland = "wayland-game"
        self.xwayland = ":" + wait_until(
            lambda: self.logged(r"Using public X11 display :(\d+)"), "mutter's Xwayland", 30)
        if self.platform == "xcb":
            auth = wait_until(lambda: sorted(self.runtime.glob(".mutter-Xwaylandauth.*")),
                              "mutter's Xauthority")
            self.env["XAUTHORITY"] = str(auth[0])

    def start_kwin(self):
        # KWin's binary carries a file capability (CAP_SYS_RESOURCE), which a sandbox without
        # it cannot exec; a copy under the same name runs without it.
        kwin = self.work / "kwin" / "kwin_wayland"
        kwin.parent.mkdir()
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        told = self.work / "kwin-session"
        # Its size, as weston's, in the output's own (scaled) pixels.
        command = [str(kwin), "--socket", "wayland-game", "--width", str(SCREEN[0] // self.scale),
                   "--height", str(SCREEN[1] // self.scale), "--scale", str(self.scale),
                   "--exit-with-session",
                   f"sh -c 'echo $DISPLAY > {told}.part && mv {told}.part {told}; "
                   "exec sleep 100000'"]
        if self.platform == "xcb":
            command.insert(1, "--xwayland")
        self.spawn(command, self.log, env=self.env)
        self.wayland = "wayland-game"
        wait_until(told.exists, "KWin's session", 30)
        self.xwayland = told.read_text().strip()

    def logged(self, pattern):
        m = re.search(pattern, self.log.read_text(errors="replace")) if self.log.exists() else None
        return m[1] if m else None

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
        for p in self.processes:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except (AttributeError, ProcessLookupError):
            pass

    # -- the game --------------------------------------------------------------------------
    def start_game(self, game, assets, table):
        play = self.work / "play"
        play.mkdir()
        for name in ("ガルトラン.txt", "bakyun.wav", "po.wav"):
            shutil.copy(Path(assets) / name, play)
        (play / "hyo.txt").write_bytes(table)
        env = dict(self.env, XDG_DATA_HOME=str(self.work / "data"))
        if self.platform == "wayland":
            env.update(QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY=self.wayland)
        else:
            env.update(QT_QPA_PLATFORM="xcb", DISPLAY=self.xwayland)
        self.play = play
        self.game = self.spawn([str(Path(game).resolve())], self.work / "game.log", cwd=play,
                               env=env)
        wait_until(lambda: self.grab().bounds(GREEN), "the title screen", 30, 0.3)

    # -- the player ------------------------------------------------------------------------
    def xdotool(self, *argv):
        subprocess.run(["xdotool", *argv], check=True, env=dict(os.environ, DISPLAY=self.xvfb))

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", "--delay", "60", k)
            time.sleep(0.15)

    def click(self, x, y):
        """A click at a point of the screen. The pointer first leaves the compositor's window
        and comes back: a nested compositor takes the pointer as it enters its window, and Qt
        takes a press only after the pointer has moved onto the widget."""
        self.xdotool("mousemove", str(SCREEN[0] + 3), str(SCREEN[1] + 3), "sleep", "0.2",
                     "mousemove", str(x + 7), str(y + 7), "sleep", "0.2",
                     "mousemove", str(x), str(y), "sleep", "0.2", "click", "1")
        self.pointer_aside()

    def grab(self):
        ppm = subprocess.run(["import", "-display", self.xvfb, "-window", "root", "-depth", "8",
                              "ppm:-"],
                             capture_output=True, check=True).stdout
        return Picture(ppm)

    def game_log(self):
        path = self.work / "game.log"
        return path.read_text(errors="replace") if path.exists() else ""


def locate_range(picture):
    """The main window's client area and the range's black inside, grown from the client's
    centre, which lies on the empty range."""
    client = picture.bounds(MAROON)
    assert client, "no main window on the screen"
    left, top, right, bottom = client
    cx, cy = (left + right) // 2, (top + bottom) // 2
    assert picture.pixel(cx, cy) == BLACK, "the middle of the main window is not the range"
    x0 = next((x for x in range(cx, left, -1) if picture.pixel(x - 1, cy) != BLACK), None)
    x1 = next((x for x in range(cx, right) if picture.pixel(x, cy) != BLACK), None)
    y0 = next((y for y in range(cy, top, -1) if picture.pixel(cx, y - 1) != BLACK), None)
    y1 = next((y for y in range(cy, bottom) if picture.pixel(cx, y) != BLACK), None)
    assert None not in (x0, x1, y0, y1), f"the range is not wholly on the screen ({client})"
    return client, (x0, y0, x1, y1)
