# Files someone else put where the game looks, on the real game under Xvfb and openbox:
# - a folder others may write (a shared scores folder), where another user planted hyo.txt as a
#   symbolic link to a file of the player's outside it (a stand-in for ~/.bashrc). The player
#   and the other user are two real uids (the suite runs as root and plays as neither); the
#   game's own rule must hold whatever the kernel's protected_symlinks says.
# - a sound the player swapped for a WAV of 7 or 8 channels, on PulseAudio and on PipeWire.
# Every case watches the game's windows with the stall probe: none may go unanswered 0.5 s.
# Run with /usr/bin/python3 -m pytest (ui.py needs gi). GARUTORAN_GAME names the program,
# GARUTORAN_ASSETS the assets, GARUTORAN_STALLPROBE and GARUTORAN_SOUNDRECORDER the tools,
# GARUTORAN_E2E_DISPLAYS the X displays the module may take.
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import wave
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from desktop import end_processes  # noqa: E402
from stallprobe import StallProbe  # noqa: E402

GAME = os.environ.get("GARUTORAN_GAME", "")
ASSETS = Path(os.environ.get("GARUTORAN_ASSETS", str(HERE.parent.parent / "assets")))
PROBE = os.environ.get("GARUTORAN_STALLPROBE", "")
RECORDER = os.environ.get("GARUTORAN_SOUNDRECORDER", "")
DISPLAYS = os.environ.get("GARUTORAN_E2E_DISPLAYS", " ".join(map(str, range(45, 55)))).split()

PLAYER = 65534  # nobody
INTRUDER = 65532  # a uid of no one else on the machine

KEPT = ("得点は画面の得点表に残し、次に得点を登録するとき、クリアのとき、ゲームを終えるときに"
        "保存し直します。")
FOREIGN_LINK = "ほかのユーザーが作ったリンクなので、その先のファイルは使いません"
TABLE = b'5,"A",3,"B",1,"C",-1,"D"\r\n'
BOARD = "一位| 5|A|二位| 3|B|三位| 1|C|四位|-1|D"


def as_user(uid):
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"] if uid else []


def wait(look, what, timeout=30.0, every=0.05):
    end = time.monotonic() + timeout
    while not (result := look()):
        if time.monotonic() > end:
            pytest.fail(f"{what} did not come within {timeout:.0f} s")
        time.sleep(every)
    return result


class Desktop:
    """A D-Bus session, Xvfb and openbox of one user's, and the game played there; each process
    ended by its own id, in reverse order."""

    def __init__(self, base, uid):
        self.uid, self.started, self.game, self.probe = uid, [], None, None
        self.work = base / f"session-{uid}"
        self.work.mkdir(mode=0o700)
        (self.work / "run").mkdir(mode=0o700)
        os.chown(self.work, uid, uid)
        os.chown(self.work / "run", uid, uid)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.work),
                    "XDG_RUNTIME_DIR": str(self.work / "run"), "LANG": "C.UTF-8",
                    "LC_MESSAGES": "C", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                    "TMPDIR": tempfile.gettempdir()}
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self.env["DISPLAY"] = self.start_x()
        self.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def start(self, argv, **kwargs):
        process = subprocess.Popen(as_user(self.uid) + argv, env=self.env, **kwargs)
        self.started.append(process)
        return process

    def start_x(self):
        for _ in range(30):
            for n in DISPLAYS:
                xvfb = self.start(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-nolisten",
                                   "tcp", "-noreset"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
                for _ in range(50):
                    if xvfb.poll() is not None:
                        break
                    try:
                        ours = Path(f"/tmp/.X{n}-lock").read_text().strip() == str(xvfb.pid)
                    except OSError:
                        ours = False
                    if ours and subprocess.run(["xdpyinfo", "-display", f":{n}"],
                                               capture_output=True).returncode == 0:
                        return f":{n}"
                    time.sleep(0.1)
                if xvfb.poll() is None:
                    xvfb.kill()
                    xvfb.wait()
                self.started.remove(xvfb)
            time.sleep(1)
        pytest.fail("no free X display")

    def play(self, folder, **env):
        self.log = self.work / "game.log"
        self.env.update(env)
        self.game = self.start([GAME], cwd=folder, stdout=open(self.log, "w"),
                               stderr=subprocess.STDOUT)
        self.env["GARUTORAN_E2E_PID"] = str(self.game.pid)
        wait(lambda: self.windows().strip(), "the game's first window")
        self.probe = StallProbe(PROBE, self.game.pid, self.env, as_user(self.uid))

    def ui(self, *args, check=True):
        result = subprocess.run(as_user(self.uid) + ["/usr/bin/python3", str(HERE / "ui.py"),
                                                     *args], env=self.env, capture_output=True,
                                text=True, timeout=120)
        if check and result.returncode != 0:
            pytest.fail(f"ui.py {' '.join(args)}: {result.stderr}{result.stdout}\n"
                        f"the game's output: {self.output()}")
        return result.stdout

    def windows(self):
        """The game's showing windows, one a line; asked again where one went between the
        accessibility tree's listing and the look at it (the title's hand-over), or before the
        accessibility bus was up."""
        for _ in range(20):
            result = subprocess.run(as_user(self.uid) + ["/usr/bin/python3", str(HERE / "ui.py"),
                                                         "windows"], env=self.env,
                                    capture_output=True, text=True, timeout=120)
            if result.returncode == 0:
                return result.stdout
            time.sleep(0.1)
        pytest.fail(f"ui.py windows: {result.stderr}")

    def output(self):
        return self.log.read_text(errors="replace") if self.game else ""

    def expect_message(self, want):
        got = self.ui("message").rstrip("\n")
        assert got == want
        self.ui("ok")

    def board(self):
        return "|".join(self.ui("labels", "main").splitlines()[-12:])

    def no_box_open(self):
        assert "ナブレク" not in self.windows(), self.ui("message")

    def pass_title(self):
        # By its default button: under openbox the title's place in the accessibility tree is
        # where the game asked for it, not where the window manager put it.
        wait(lambda: "ガルトラン タイトル画面" in self.windows(), "the title screen")
        subprocess.run(as_user(self.uid) + ["xdotool", "key", "Return"], env=self.env,
                       check=True)
        # Then the main window, or first a box that says what was found at the start.
        wait(lambda: re.search(r"^(frame: ガルトラン|\w+: ナブレク)$", self.windows(), re.M),
             "the main window")

    def hit(self, place):
        """Plays until the gunman is shot; the score, once told with its place."""
        self.ui("click", "はじめ", "main")
        self.ui("shoot", "gunman", "60")
        got = self.ui("message").strip()
        m = re.fullmatch(r"得点は ?(\d+)てんです。", got)
        assert m, got
        self.ui("ok")
        self.expect_message(f"第 {place}位です。名前を入力して下さい。")
        return int(m.group(1))

    def miss(self, place):
        self.ui("click", "はじめ", "main")
        self.ui("shoot-range")
        self.expect_message("得点は 0てんです。")
        self.expect_message(f"第 {place}位です。名前を入力して下さい。")

    def enter(self, name):
        self.ui("type", "最高得点登録", name)
        self.ui("click", "ＯＫ", "最高得点登録")

    def quit(self, told=None):
        """Ends the game from its menu and waits until it has ended; the longest stall seen
        before the end. A box that names the entries not saved is checked and closed."""
        longest = self.probe.check(500)
        self.ui("click", "ゲーム(G)", "main")
        self.ui("click", "また会いましょう(X)", "main")
        if told:
            got = self.ui("message")
            assert got.startswith(told), got
            self.ui("ok")
        assert self.game.wait(30) == 0, self.output()
        return longest

    def end(self):
        if self.probe:
            self.probe.stop()
        end_processes(self.started)


@pytest.fixture
def base():
    if not GAME or not PROBE:
        pytest.fail("GARUTORAN_GAME and GARUTORAN_STALLPROBE name the game and the probe")
    # In the system's temporary folder, which every user may enter: pytest's own is root's alone.
    folder = Path(tempfile.mkdtemp(prefix="garutoran-foreign-"))
    folder.chmod(0o755)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def made_by(uid, argv):
    subprocess.run(as_user(uid) + argv, check=True)


def snapshot(folder):
    """Every entry of a folder: name, type, size, bytes' time, inode."""
    found = {}
    for entry in os.scandir(folder):
        s = entry.stat(follow_symlinks=False)
        found[entry.name] = (stat.S_IFMT(s.st_mode), s.st_size, s.st_mtime_ns, s.st_ino,
                             s.st_uid)
    return found


def players_home(base, target_bytes):
    """The player's home, 0700, with the file a link will point to and, beside it, a file named
    as the game's temporaries beside that file would be."""
    home = base / "home"
    home.mkdir(mode=0o700)
    (home / ".bashrc").write_bytes(target_bytes)
    (home / "..bashrc.Q1w2E3").write_bytes(b"the player's, not the game's\n")
    for path in (home, home / ".bashrc", home / "..bashrc.Q1w2E3"):
        os.chown(path, PLAYER, PLAYER)
    return home


def shared_folder(base, mode, owner=0):
    shared = base / "shared"
    shared.mkdir()
    for name in ("ガルトラン.txt", "bakyun.wav", "po.wav"):
        shutil.copy(ASSETS / name, shared / name)
        (shared / name).chmod(0o644)
    os.chown(shared, owner, owner)
    shared.chmod(mode)
    return shared


@pytest.fixture
def two_users(monkeypatch):
    if os.geteuid() != 0:
        pytest.skip("two users need root to be played: setpriv")
    if reachable_by_player():
        yield
        return
    # A checkout in a folder others may not enter (a home folder): the player plays a copy of
    # the game, the probe and the suite's driver, in a folder of the system's everyone may read.
    copy = Path(tempfile.mkdtemp(prefix="garutoran-player-copy."))
    try:
        shutil.copy(GAME, copy / "garutoran")
        shutil.copy(PROBE, copy / "stallprobe")
        shutil.copytree(HERE, copy / "e2e", ignore=shutil.ignore_patterns("__pycache__"))
        subprocess.run(["chmod", "-R", "a+rX", str(copy)], check=True)
        monkeypatch.setattr(sys.modules[__name__], "GAME", str(copy / "garutoran"))
        monkeypatch.setattr(sys.modules[__name__], "PROBE", str(copy / "stallprobe"))
        monkeypatch.setattr(sys.modules[__name__], "HERE", copy / "e2e")
        if not reachable_by_player():
            pytest.fail(f"the player cannot reach the game, the probe or ui.py, nor their copy "
                        f"in {copy}")
        yield
    finally:
        shutil.rmtree(copy, ignore_errors=True)


def reachable_by_player():
    return subprocess.run(as_user(PLAYER) + ["test", "-x", GAME, "-a", "-x", PROBE, "-a", "-r",
                                             str(HERE / "ui.py")]).returncode == 0


@pytest.mark.parametrize("mode", [0o1777, 0o777])
def test_a_link_another_user_planted_is_never_followed(base, two_users, mode):
    home = players_home(base, b"export PATH=$HOME/bin:$PATH\n")
    shared = shared_folder(base, mode)
    made_by(INTRUDER, ["ln", "-s", str(home / ".bashrc"), str(shared / "hyo.txt")])
    home_before = snapshot(home)
    desktop = Desktop(base, PLAYER)
    try:
        desktop.play(shared)
        desktop.pass_title()
        not_read = ("得点表のファイル「hyo.txt」を読み込みませんでした。\n"
                    f"{FOREIGN_LINK}。\n\n"
                    "得点表を空にして続けます。このリンクがある間、得点は保存しません。")
        desktop.expect_message(not_read)
        assert desktop.board() == "一位| 0||二位| 0||三位| 0||四位| 0|"
        points = desktop.hit(1)
        desktop.enter("LINK")
        refused = f"得点表をファイル「hyo.txt」に保存できませんでした（{FOREIGN_LINK}）。\n{KEPT}"
        desktop.expect_message(refused)
        assert desktop.board() == f"一位| {points}|LINK|二位| 0||三位| 0||四位| 0|"
        # Clear reads the table again, and says again why it does not; the entry stays.
        desktop.ui("click", "クリア", "main")
        desktop.expect_message(not_read)
        assert desktop.board() == f"一位| {points}|LINK|二位| 0||三位| 0||四位| 0|"
        longest = desktop.quit(told="次の得点は得点表のファイル「hyo.txt」に保存できませんでした: "
                                    f"{points}点（LINK）")
        print(f"longest stall {longest} ms")
    finally:
        desktop.end()
    # After the game: the file outside untouched, bytes and time; nothing beside it gone or
    # new; no file in the shared folder that is the player's file by a second name.
    assert (home / ".bashrc").read_bytes() == b"export PATH=$HOME/bin:$PATH\n"
    assert snapshot(home) == home_before
    assert os.readlink(shared / "hyo.txt") == str(home / ".bashrc")
    target = os.stat(home / ".bashrc")
    for name, (kind, _, _, inode, owner) in snapshot(shared).items():
        assert inode != target.st_ino, f"{name} is the player's file"
        assert not name.startswith("hyo.txt.bak"), name
        if name.startswith("hyo.txt.unsaved."):
            # The entry left for a later game: the player's own, private.
            assert kind == stat.S_IFREG and owner == PLAYER
            assert (shared / name).read_bytes() == f'{points},"LINK"\r\n'.encode()
    assert "hyo.txt" in os.listdir(shared)


@pytest.mark.parametrize("case", ["own link in a shared folder",
                                  "another's link in the player's own folder"])
def test_a_link_that_is_safe_is_followed(base, two_users, case):
    home = players_home(base, TABLE)
    # What a killed save left beside the linked file: the start removes it where it follows.
    (home / "..bashrc.Q1w2E3").unlink()
    stale = home / "..bashrc.Zx9Yw8"
    stale.write_bytes(b"")
    os.chown(stale, PLAYER, PLAYER)
    if case.startswith("own"):
        shared = shared_folder(base, 0o1777)
        made_by(PLAYER, ["ln", "-s", str(home / ".bashrc"), str(shared / "hyo.txt")])
    else:
        shared = shared_folder(base, 0o755, owner=PLAYER)
        made_by(0, ["ln", "-s", str(home / ".bashrc"), str(shared / "hyo.txt")])
        os.lchown(shared / "hyo.txt", INTRUDER, INTRUDER)
    desktop = Desktop(base, PLAYER)
    try:
        desktop.play(shared)
        desktop.pass_title()
        assert desktop.board() == BOARD
        desktop.no_box_open()
        desktop.miss(4)
        desktop.enter("SAFE")
        wait(lambda: (home / ".bashrc").read_bytes() == b'5,"A",3,"B",1,"C",0,"SAFE"\r\n',
             "the table in the linked file", 5)
        desktop.no_box_open()
        desktop.quit()
    finally:
        desktop.end()
    assert os.path.islink(shared / "hyo.txt")
    assert (home / ".bashrc").read_bytes() == b'5,"A",3,"B",1,"C",0,"SAFE"\r\n'
    assert sorted(os.listdir(home)) == [".bashrc"]
    assert sorted(os.listdir(shared)) == sorted(["hyo.txt", "ガルトラン.txt", "bakyun.wav",
                                                  "po.wav"])


def test_the_probe_sees_a_window_left_unanswered(base):
    # The probe itself: the game stopped for a second is a second unanswered; going on, it
    # answers again.
    play = shared_folder(base, 0o755)
    desktop = Desktop(base, 0)
    try:
        desktop.play(play)
        time.sleep(1)
        os.kill(desktop.game.pid, signal.SIGSTOP)
        time.sleep(1)
        os.kill(desktop.game.pid, signal.SIGCONT)
        time.sleep(1)
        answered, longest, stalls = desktop.probe.stop()
        assert 950 <= longest < 3000, (longest, stalls)
        assert answered > 20
        desktop.probe = StallProbe(PROBE, desktop.game.pid, desktop.env)
        time.sleep(1)
        answered, longest, _ = desktop.probe.stop()
        assert answered > 20 and longest < 500
    finally:
        desktop.end()


def sound_server(desktop, kind):
    """A sound server of the kind given with one null sink, "speakers", on sockets of its own,
    run in the desktop's session; its sockets go into the desktop's environment."""
    folder = desktop.work / "sound"
    folder.mkdir(mode=0o700)
    env = dict(desktop.env, HOME=str(folder), XDG_RUNTIME_DIR=str(folder))
    log = open(desktop.work / "sound.log", "w")
    if kind == "pulseaudio":
        socket = folder / "socket"
        desktop.started.append(subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-level=error", "-L", "module-null-sink sink_name=speakers",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}"],
            env=env, stdout=log, stderr=subprocess.STDOUT))
    else:
        socket = folder / "pulse" / "native"
        for server in ("pipewire", "wireplumber", "pipewire-pulse"):
            desktop.started.append(subprocess.Popen([server], env=env, stdout=log,
                                                    stderr=subprocess.STDOUT))
            if server == "pipewire":
                wait((folder / "pipewire-0").exists, "PipeWire", 10)
        desktop.env["PIPEWIRE_REMOTE"] = str(folder / "pipewire-0")
    wait(socket.exists, f"{kind}'s socket", 10)
    desktop.env["PULSE_SERVER"] = f"unix:{socket}"
    if kind != "pulseaudio":
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=speakers"],
                       env=desktop.env, check=True, stdout=subprocess.DEVNULL)
        # The new sink reaches PipeWire's PulseAudio service a moment later on a busy machine.
        wait(lambda: subprocess.run(["pactl", "set-default-sink", "speakers"], env=desktop.env,
                                    stderr=subprocess.DEVNULL).returncode == 0,
             "the sink as the default", 10, 0.1)


def wav_of_channels(source, target, channels):
    """The 16-bit mono sound of source as a WAV of that many channels: the sound in the first
    two, silence in the others."""
    with wave.open(str(source)) as w:
        rate, frames = w.getframerate(), w.readframes(w.getnframes())
    silence = b"\0\0" * (channels - 2)
    with wave.open(str(target), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(frames[i:i + 2] * 2 + silence for i in range(0, len(frames), 2)))


def sounds(recording):
    """The lengths heard of the sounds a recorder printed, in ms."""
    return [float(line.split()[4]) for line in recording.splitlines()
            if line.startswith("sound ")]


def length_of(path):
    out = subprocess.run([RECORDER, "--file", str(path)], capture_output=True, text=True,
                         check=True).stdout
    return sounds(out)[0]


@pytest.mark.parametrize("server", ["pulseaudio", "pipewire"])
@pytest.mark.parametrize("swapped,channels", [("po.wav", 7), ("po.wav", 8), ("bakyun.wav", 8)])
def test_a_sound_of_many_channels_plays(base, server, swapped, channels):
    # A 16-bit WAV of 7 or 8 channels, for which no sound server has a default channel map, in
    # place of one of the two sounds: the game starts, plays both sounds whole, and never
    # aborts.
    if not RECORDER:
        pytest.fail("GARUTORAN_SOUNDRECORDER names the recorder")
    play = shared_folder(base, 0o755)
    (play / "hyo.txt").write_bytes(b'9000,"A",9000,"B",9000,"C",9000,"D"\r\n')
    pop, shot = length_of(play / "po.wav"), length_of(play / "bakyun.wav")
    wav_of_channels(ASSETS / swapped, play / swapped, channels)
    desktop = Desktop(base, 0)
    try:
        sound_server(desktop, server)
        recorder = desktop.start([RECORDER, "--threshold", "300", "speakers.monitor"],
                                 stdout=subprocess.PIPE, text=True)
        assert recorder.stdout.readline().strip() == "ready"
        desktop.play(play)
        desktop.pass_title()
        pops = int(desktop.ui("start-and-shoot", "0.4").split()[0])
        assert re.fullmatch(r"得点は ?\d+てんです。", desktop.ui("message").strip())
        desktop.ui("ok")
        time.sleep(1)
        recorder.send_signal(signal.SIGINT)
        heard = sounds(recorder.communicate(timeout=10)[0])
        desktop.quit()
    finally:
        desktop.end()
    whole_pops = [h for h in heard if abs(h - pop) <= 0.1 * pop]
    whole_shots = [h for h in heard if abs(h - shot) <= 0.1 * shot]
    # The title's shot and the hit's; each pop-up's sound. A server under load may drop one.
    assert whole_shots and whole_pops, f"heard {heard} (pop-up {pop} ms, shot {shot} ms)"
    assert len(heard) <= pops + 2, heard
    assert desktop.output() == "", desktop.output()
