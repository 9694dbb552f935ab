"""The real game in a play folder of its own, under a real X server (Xvfb), in a D-Bus session
of its own, which the accessibility bus needs; ui.py reads its windows through the
accessibility tree and clicks with xdotool. Also the sound servers, each with a null sink whose
monitor is recorded, and the game installed and started from its menu entry.
GARUTORAN_GAME names the program, GARUTORAN_ASSETS the assets folder, GARUTORAN_E2E_DISPLAYS
the X displays the cases may take (CMake passes them)."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

import pytest

from desktop import start_xvfb, wait_until
from stallprobe import StallProbe

HERE = Path(__file__).resolve().parent
GAME = Path(os.environ.get("GARUTORAN_GAME", HERE.parent.parent / "build" / "garutoran"))
ASSETS = Path(os.environ.get("GARUTORAN_ASSETS", HERE.parent.parent / "assets")).resolve()
DISPLAYS = [int(n) for n in os.environ.get("GARUTORAN_E2E_DISPLAYS",
                                           " ".join(map(str, range(45, 55)))).split()]
SOUNDRECORDER = os.environ.get("GARUTORAN_SOUNDRECORDER", "soundrecorder")
CLOSEWINDOW = os.environ.get("GARUTORAN_CLOSEWINDOW", "closewindow")
STALLPROBE = os.environ.get("GARUTORAN_STALLPROBE", "stallprobe")
# The longest a game's windows may go unanswered while it is played.
LONGEST_STALL_MS = 500
# What a play folder holds beside the table.
SHIPPED = ("ガルトラン.txt", "bakyun.wav", "po.wav")
SHIPPED_FILES = "bakyun.wav po.wav ガルトラン.txt"
TITLE_SCREEN = "ガルトラン タイトル画面"
NAME_WINDOW = "最高得点登録"
WAITS_FOR_LOCK = "ほかのゲームが得点表を保存しています。終わりしだい、この得点を保存します。"
SAVED_LATER = "得点は画面の得点表に残し、次に得点を登録するとき、クリアのとき、ゲームを終えるときに保存し直します。"
# The board of the table the installed game ships.
SHIPPED_BOARD = "一位| 90|早撃ちジョー|二位| 80|保安官|三位| 60|さすらい人|四位| 40|見習い"


def sjis(text):
    return text.encode("cp932")


def line(*places):
    """A table's line in Shift-JIS: line((5, "A"), (3, "B"), ...)."""
    return sjis(",".join(f'{points},"{name}"' for points, name in places) + "\r\n")


def board(*places):
    """The board as ui.py reads it: the four places' captions, scores (a space where the sign
    of a negative one goes) and names."""
    captions = ("一位", "二位", "三位", "四位")
    return "|".join(f"{c}|{'-' if points < 0 else ' '}{abs(points)}|{name}"
                    for c, (points, name) in zip(captions, places))


def listing(folder):
    return " ".join(sorted(os.listdir(folder)))


class Session:
    """One case's processes: a session bus, X servers, sound servers, games and whatever else it
    starts, each ended by its own id when the case ends."""

    def __init__(self, work):
        self.work = Path(work)
        self.play = self.work / "play"
        self.processes = []
        self.bus_pids = []
        self.games = []
        self.screen = "1024x768x24"
        self.xservers = {}
        run = self.work / "run"
        run.mkdir(mode=0o700)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=str(run))
        env.pop("QT_QPA_PLATFORM", None)
        # The game in Japanese, as written, and the system's messages in English, whatever the
        # locale of the run; a case that wants another language asks for it.
        if env.get("LC_ALL"):
            env["LANG"] = env.pop("LC_ALL")
        env.pop("LC_ALL", None)
        env.pop("LANGUAGE", None)
        env["LC_MESSAGES"] = "C"
        self.env = env
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.start_bus(run)
        self.play.mkdir()
        for name in SHIPPED:
            shutil.copy(ASSETS / name, self.play)

    # -- processes -------------------------------------------------------------------------
    def spawn(self, argv, log=None, env=None, cwd=None):
        out = open(log, "ab") if log else subprocess.DEVNULL
        p = subprocess.Popen([str(a) for a in argv], stdout=out, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, env=env or self.env, cwd=cwd,
                             start_new_session=True)
        if log:
            out.close()
        self.processes.append(p)
        return p

    def start_bus(self, runtime):
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], capture_output=True, text=True, check=True,
                             env=dict(self.env, XDG_RUNTIME_DIR=str(runtime)))
        address, pid = bus.stdout.split()
        self.bus_pids.append(int(pid))
        return address

    def end(self, p, timeout=5):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(timeout)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()

    def stop(self):
        for game in self.games:
            game.unwatched()
        for p in reversed(self.processes):
            # A process stopped by its case (a lock holder, a debugged game) is killed at once.
            try:
                os.killpg(p.pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
            self.end(p)
        for pid in self.bus_pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    # -- X ---------------------------------------------------------------------------------
    def start_x(self):
        display, p = start_xvfb(DISPLAYS, self.screen, self.spawn)
        self.xservers[display] = p
        return display

    def stop_x(self, display):
        p = self.xservers.pop(display)
        self.end(p)

    def start_openbox(self, display):
        self.spawn(["openbox", "--sm-disable"], self.work / "openbox.log",
                   env=dict(self.env, DISPLAY=display))
        wait_until(lambda: "window id" in subprocess.run(
            ["xprop", "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"],
            capture_output=True, text=True).stdout, "openbox", 20)

    @property
    def display(self):
        return next(iter(self.xservers))

    def screenshot(self, path):
        for display in self.xservers:
            if subprocess.run(["import", "-display", display, "-window", "root", str(path)],
                              capture_output=True).returncode == 0:
                return True
        return False

    # -- games -----------------------------------------------------------------------------
    def start_game(self, *prefix, display=None, env=None, cwd=None, bus=None, log=None):
        """Starts the game (after the command of prefix, if any) in the play folder or cwd, on
        the first X server or the one given, on this session's bus or the one given; its output
        goes to game.log, game2.log, ..."""
        log = log or self.work / (f"game{len(self.games) + 1}.log" if self.games else "game.log")
        game_env = dict(self.env, DISPLAY=display or self.display)
        if bus:
            game_env["DBUS_SESSION_BUS_ADDRESS"] = bus
        return self.launch([*prefix, GAME.resolve()], dict(game_env, **(env or {})), log,
                           cwd or self.play)

    def launch(self, argv, env, log, cwd):
        """Starts a game; a variable set to None in env is left out of its environment."""
        env = {name: value for name, value in env.items() if value is not None}
        game = Game(self, self.spawn(argv, log, env=env, cwd=cwd), env, log)
        self.games.append(game)
        return game

    def start_second_game(self, own_bus=False):
        """A second game in the same play folder, on an X server of its own so that the two
        games' windows, which open at the same places, never cover each other; with own_bus on
        a session bus, and so an accessibility bus, of its own."""
        display = self.start_x()
        bus = None
        if own_bus:
            run2 = self.work / "run2"
            run2.mkdir(mode=0o700)
            bus = self.start_bus(run2)
            return self.start_game(display=display, bus=bus,
                                   env={"XDG_RUNTIME_DIR": str(run2)})
        return self.start_game(display=display)

    def logs(self):
        return "\n".join(f"--- {g.log.name}:\n{g.output()}" for g in self.games)

    def expect_files(self, want, folder=None):
        got = listing(folder or self.play)
        assert got == want, f"expected the files [{want}], got [{got}]"

    def expect_file(self, name, want):
        path = self.play / name
        assert path.is_file(), f"{name} is missing"
        got = path.read_bytes()
        assert got == want, f"{name} holds {got!r}, not {want!r}"

    def install(self, home=None):
        """Installs the game under a prefix of its own, with a space in it as a player's may
        have, and returns the command of its menu entry's Exec line, as GLib reads it."""
        prefix = self.work / "my games"
        subprocess.run(["cmake", "--install", GAME.resolve().parent, "--prefix", prefix,
                        "--component", "Unspecified"], check=True, capture_output=True)
        entry = prefix / "share/applications/io.github.garutoran.Garutoran.desktop"
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib
        info = Gio.DesktopAppInfo.new_from_filename(str(entry))
        assert info is not None, "the menu entry cannot be read"
        return GLib.shell_parse_argv(info.get_string("Exec"))[1]

    def start_from_menu(self, command, env=None):
        """Starts the command of a menu entry as the menu does: in a folder of its own."""
        elsewhere = self.work / "elsewhere"
        elsewhere.mkdir(exist_ok=True)
        return self.launch(command, dict(self.env, DISPLAY=self.display, **(env or {})),
                           self.work / "game.log", elsewhere)

    def hold_lock(self, folder):
        """Another process holding the folder's lock, stopped there as a game stopped while it
        saves; flock itself holds it (-o: not the command it waits for)."""
        holder = self.spawn(["flock", "-o", folder, "sleep", "600"])
        wait_until(lambda: subprocess.run(["flock", "-n", folder, "true"]).returncode != 0,
                   "the lock to be held")
        os.killpg(holder.pid, signal.SIGSTOP)
        return holder

    def release(self, holder):
        os.killpg(holder.pid, signal.SIGKILL)
        holder.wait()


class Game:
    """One running game and what a player does with it, through ui.py."""

    def __init__(self, session, process, env, log):
        self.session, self.process, self.log = session, process, log
        self.env = dict(env, GARUTORAN_E2E_PID=str(process.pid))
        # Where the case asks, watched from its start until it is asked to end: check_stalls()
        # tells.
        self.probe = (StallProbe(STALLPROBE, process.pid, self.env)
                      if getattr(session, "watch_stalls", False) else None)

    def check_stalls(self):
        """Fails where the game's windows went unanswered longer than LONGEST_STALL_MS since it
        started; called before the game is asked to end, whose last save may wait a while."""
        if self.probe:
            longest = self.probe.check(LONGEST_STALL_MS)
            self.probe = None
            print(f"the windows of game {self.pid} answered within {longest} ms")

    def unwatched(self):
        """No longer watched: a game the case stops on purpose."""
        if self.probe:
            self.probe.stop()
            self.probe = None

    @property
    def pid(self):
        return self.process.pid

    def output(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def ui(self, *args, raw=False):
        r = subprocess.run(["/usr/bin/python3", HERE / "ui.py", *args], env=self.env,
                           capture_output=True, text=True)
        if r.returncode != 0:
            pytest.fail(f"ui.py {' '.join(args)}: {r.stderr.strip()}")
        return r.stdout if raw else r.stdout.rstrip("\n")

    def click(self, name, window="main"):
        self.ui("click", name, window)

    def pass_title(self):
        """The title screen's OK; the main window follows on the timer's second tick."""
        self.click("OK", TITLE_SCREEN)

    def message(self):
        return self.ui("message")

    def ok(self):
        self.ui("ok")

    def expect_message(self, want):
        got = self.message()
        assert got == want, f"expected the message [{want}], got [{got}]"
        self.ok()

    def expect_message_like(self, pattern):
        got = self.message()
        assert re.fullmatch(pattern, got, re.S), f"expected a message like [{pattern}], got [{got}]"
        self.ok()
        return got

    def board(self):
        # The last places' names may be empty labels: one a line, to the last.
        return "|".join(self.ui("labels", "main", raw=True).removesuffix("\n").split("\n")[-12:])

    def expect_board(self, want):
        got = self.board()
        assert got == want, f"expected the board [{want}], got [{got}]"

    def windows(self):
        return self.ui("windows")

    def expect_no_message(self):
        windows = self.windows()
        assert "alert" not in windows, f"a message box is open: {windows}"

    def expect_running(self):
        assert self.process.poll() is None, \
            f"the game is no longer running (status {self.process.returncode})"

    def score(self):
        got = self.message()
        m = re.fullmatch(r"得点は ?(\d+)てんです。", got)
        assert m, f"expected the score, got [{got}]"
        self.ok()
        return int(m[1])

    def play_and_hit(self):
        """Plays until the gunman is shot; the score."""
        self.click("はじめ")
        self.ui("shoot", "gunman", "60")
        return self.score()

    def miss(self, place):
        """Plays a game that misses and scores 0, announced at the place given."""
        self.click("はじめ")
        self.ui("shoot-range")
        self.expect_message("得点は 0てんです。")
        self.expect_message(f"第 {place}位です。名前を入力して下さい。")

    def type_name(self, name):
        self.ui("type", NAME_WINDOW, name)

    def press_ok(self):
        self.click("ＯＫ", NAME_WINDOW)

    def enter_name(self, place, name):
        self.expect_message(f"第 {place}位です。名前を入力して下さい。")
        self.enter_name_and_ok(name)

    def enter_name_and_ok(self, name):
        self.type_name(name)
        self.press_ok()

    def expect_ended(self, after, timeout=2.0, status=0):
        self.check_stalls()
        try:
            got = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            pytest.fail(f"the game still runs {timeout:g} s after {after}: {self.windows()}")
        assert got == status, f"the game ended with status {got} after {after}, not {status}"

    def quit(self, told=None):
        """Ends the game from its menu; a sanitized build reports what it found at this exit.
        With entries it could not save, a message matching told names them first."""
        self.check_stalls()
        self.click("ゲーム(G)")
        self.click("また会いましょう(X)")
        if told:
            got = self.message()
            assert re.match(told, got), f"expected a message matching [{told}], got [{got}]"
            self.ok()
        self.expect_ended("また会いましょう", 30)

    def help_text_shown(self):
        """Opens the help window, reads its text and goes back to the game."""
        self.click("ヘルプ(H)")
        got = self.ui("text", "ガルトラン ヘルプ", raw=True)
        self.click("ゲームに戻る", "ガルトラン ヘルプ")
        return got

    def expect_help(self):
        want = (ASSETS / "ガルトラン.txt").read_bytes().decode("cp932").replace("\r", "")
        got = self.help_text_shown()
        assert got == want, "the help window shows another text"

    def title_window(self):
        """The title screen's X window, once it shows."""
        def look():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid),
                                "--name", "^ガルトラン$"], capture_output=True, text=True,
                               env=self.env)
            return r.stdout.split()[0] if r.stdout.split() else None
        return wait_until(look, "the title screen", 15)

    def main_window(self):
        """The X window of the main window: the widest of the game's windows."""
        r = subprocess.run(["xdotool", "search", "--pid", str(self.pid), "--name", "^ガルトラン$"],
                           capture_output=True, text=True, env=self.env)
        widest, width = None, 0
        for w in r.stdout.split():
            info = subprocess.run(["xwininfo", "-id", w], capture_output=True, text=True,
                                  env=self.env).stdout
            m = re.search(r"Width: (\d+)", info)
            if m and int(m[1]) > width:
                widest, width = w, int(m[1])
        assert widest, "no main window"
        return widest

    def close_window(self, window):
        """Closes a window of the game as a window manager does (WM_DELETE_WINDOW)."""
        subprocess.run([CLOSEWINDOW, window], check=True, env=self.env)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True, env=self.env)

    def extents(self, which="main"):
        return [int(v) for v in self.ui("extents", which).split()]

    def cwd(self):
        return os.readlink(f"/proc/{self.pid}/cwd")


def garbage(count):
    """Bytes that hold no table: binary garbage with NUL bytes, Shift-JIS lead bytes and line
    ends."""
    x, out = 12345, bytearray()
    for _ in range(count):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(x >> 24)
    return bytes(out)


def make_work():
    return Path(tempfile.mkdtemp(prefix="garutoran-e2e-"))


def remove_work(work):
    for root, dirs, _ in os.walk(work):
        for d in dirs:
            try:
                os.chmod(os.path.join(root, d), 0o700)
            except OSError:
                pass
    shutil.rmtree(work, ignore_errors=True)


class SoundServer:
    """A private sound server with one null sink, "speakers", as a desktop's, on sockets of its
    own: PulseAudio, or PipeWire with WirePlumber and its PulseAudio service. The games started
    after it play there, on PipeWire natively; its monitor is recorded by soundrecorder. Started
    again after stop, the same server starts afresh on the same sockets."""

    def __init__(self, session, kind):
        self.session, self.kind = session, kind
        self.folder = session.work / "sound"
        self.log = session.work / "sound.log"
        self.servers, self.recorders = [], []

    def realtime(self):
        # A desktop runs PipeWire's audio threads in real time; here the whole server and the
        # recorder get a real-time priority where they may, so that a machine busy with the
        # rest of the suite does not starve them.
        return ["chrt", "-f", "10"] if subprocess.run(["chrt", "-f", "10", "true"],
                                                      capture_output=True).returncode == 0 else []

    def start(self):
        s, folder = self.session, self.folder
        folder.mkdir(mode=0o700)
        env = dict(s.env, HOME=str(folder), XDG_RUNTIME_DIR=str(folder))
        if self.kind == "pulseaudio":
            socket = folder / "socket"
            self.servers.append(s.spawn(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--log-level=error", "-L", "module-null-sink sink_name=speakers",
                 "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}"],
                self.log, env=env))
        else:
            socket = folder / "pulse/native"
            for server in ("pipewire", "wireplumber", "pipewire-pulse"):
                self.servers.append(s.spawn([*self.realtime(), server], self.log, env=env))
                if server == "pipewire":
                    self.wait_for(folder / "pipewire-0", "PipeWire to start")
            s.env["PIPEWIRE_REMOTE"] = str(folder / "pipewire-0")
        self.wait_for(socket, "the sound server to start")
        s.env["PULSE_SERVER"] = f"unix:{socket}"
        if self.kind != "pulseaudio":
            subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=speakers"],
                           env=s.env, check=True, capture_output=True)
            subprocess.run(["pactl", "set-default-sink", "speakers"], env=s.env, check=True)
        return self

    def wait_for(self, path, what):
        wait_until(path.exists, f"{what}: {self.log.read_text(errors='replace')}", 5, 0.05)

    def stop(self):
        """Ends the server as a crash or a restart by the desktop would, and its recorders."""
        self.stop_recording()
        for p in self.servers:
            self.session.end(p)
        self.servers = []
        shutil.rmtree(self.folder)

    def record(self, name, threshold):
        """Records what the speakers play into the file name; louder than the threshold counts.
        On PipeWire the recording also tells when the server's graph missed a cycle."""
        path = self.session.work / name
        path.unlink(missing_ok=True)  # a new recording under an old name starts afresh
        xruns = [] if self.kind == "pulseaudio" else ["--xruns"]
        self.recorders.append(self.session.spawn(
            [*self.realtime(), SOUNDRECORDER, "--threshold", str(threshold), *xruns,
             "speakers.monitor"], path))
        wait_until(lambda: "ready\n" in path.read_text(), "the recorder to start", 5, 0.05)
        return Recording(path)

    def stop_recording(self):
        for r in self.recorders:
            if r.poll() is None:
                r.terminate()
            r.wait(10)
        self.recorders = []


class Recording:
    """What a recorder printed: the sounds as (onset, length, heard) in ms, and the xruns."""

    def __init__(self, path):
        self.path = path

    def lines(self, kind):
        return [[float(v) for v in fields.split()[1:]] for fields in
                self.path.read_text().splitlines() if fields.startswith(kind + " ")]

    def sounds(self):
        return [(onset, length, heard) for onset, length, _, heard in self.lines("sound")]

    def xruns(self):
        return [at for at, _ in self.lines("xrun")]


def heard_length(wav, threshold=300):
    """How long the sound a WAV file holds is louder than the threshold, in ms."""
    out = subprocess.run([SOUNDRECORDER, "--threshold", str(threshold), "--file", wav],
                         capture_output=True, text=True, check=True).stdout
    return next(float(f.split()[4]) for f in out.splitlines() if f.startswith("sound "))


def near(a, b):
    """Whether a length is within 10 % of another."""
    return 0.9 * b <= a <= 1.1 * b
