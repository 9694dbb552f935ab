# What Debian's screen reader, Orca, says while a game is played: the real Orca on a real X
# server with a window manager, in a D-Bus session of its own with its accessibility bus, speaking
# through a speech-dispatcher of its own into ALSA's null output. Orca's debug log, written line
# by line, records every utterance; the case reads them in order.
# Run with /usr/bin/python3 -m pytest (the module needs gi); GARUTORAN_GAME names the program,
# GARUTORAN_ASSETS the assets folder, GARUTORAN_E2E_DISPLAYS the X displays it may take.
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

from desktop import end_processes, start_xvfb, wait_until

HERE = Path(__file__).resolve().parent
GAME = os.environ.get("GARUTORAN_GAME", "")
ASSETS = os.environ.get("GARUTORAN_ASSETS", str(HERE.parent.parent / "assets"))
DISPLAYS = os.environ.get("GARUTORAN_E2E_DISPLAYS", " ".join(map(str, range(45, 55)))).split()

# Orca, run from its own script with its debug log opened line-buffered: Orca opens the file of
# --debug-file with Python's default buffering, which keeps the last utterances in memory. Orca
# refuses to start beside another Orca of the same user, as other suites' may be: only this
# session's bus is its concern.
ORCA_LAUNCHER = r"""
import runpy, sys
log, prefs = sys.argv[1], sys.argv[2]
orca = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, "w", buffering=1, encoding="utf-8")
orca["main"].__globals__["otherOrcas"] = lambda: []
sys.argv = ["orca", "--user-prefs", prefs]
sys.exit(orca["main"]())
"""

SPEECHD_CONF = """\
AudioOutputMethod "alsa"
AudioALSADevice "default"
DefaultModule dummy
AddModule "dummy" "sd_dummy" ""
LanguageDefaultModule "ja" "dummy"
DefaultLanguage "ja"
Timeout 0
"""

# ALSA's null device as the default, for speech-dispatcher: its pulse output would wait for a
# server that is not there.
ASOUNDRC = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"


class Processes:
    """Processes this case started, ended in reverse order, each by its own id."""

    def __init__(self):
        self.started = []

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, **kwargs)
        self.started.append(process)
        return process

    def end(self):
        end_processes(self.started)


@pytest.fixture
def work(tmp_path):
    (tmp_path / "run").mkdir(mode=0o700)
    return tmp_path


@pytest.fixture
def processes():
    started = Processes()
    yield started
    started.end()


@pytest.fixture
def session(work, processes):
    """A D-Bus session of its own, which starts the accessibility bus when asked."""
    env = dict(os.environ, XDG_RUNTIME_DIR=str(work / "run"), HOME=str(work),
               XDG_CONFIG_HOME=str(work / "config"), XDG_DATA_HOME=str(work / "data"),
               XDG_CACHE_HOME=str(work / "cache"),
               LANG="C.UTF-8", LANGUAGE="ja", NO_AT_BRIDGE="1")
    for name in ("DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY",
                 "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "SPEECHD_ADDRESS"):
        env.pop(name, None)
    (work / ".asoundrc").write_text(ASOUNDRC)
    bus = processes.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          env=env, stdout=subprocess.PIPE, text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    return env


@pytest.fixture
def display(session, work, processes):
    """Xvfb on a free display of those given, and openbox on it."""
    log = open(work / "xvfb.log", "w")
    session["DISPLAY"], _ = start_xvfb(
        [int(n) for n in DISPLAYS], "1280x1024x24",
        lambda argv: processes.start(argv, env=session, stdout=log, stderr=subprocess.STDOUT))
    processes.start(["openbox", "--sm-disable"], env=session,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return session["DISPLAY"]


@pytest.fixture
def speech(session, work, processes):
    """speech-dispatcher with a configuration of its own, on a socket of its own."""
    conf = work / "speechd"
    (conf / "modules").mkdir(parents=True)
    (conf / "speechd.conf").write_text(SPEECHD_CONF)
    socket = work / "run" / "speechd.sock"
    log = open(work / "speechd.log", "w")
    processes.start(["speech-dispatcher", "--run-single", "--communication-method",
                     "unix_socket", "--socket-path", str(socket), "--config-dir", str(conf),
                     "--timeout", "0", "--log-dir", str(work / "speechd-logs")],
                    env=session, stdout=log, stderr=subprocess.STDOUT)
    wait_until(socket.exists, "speech-dispatcher's socket", 15, step=0.05)
    session["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"
    return socket


class Orca:
    def __init__(self, log):
        self.log = log

    def lines(self):
        try:
            return self.log.read_text(encoding="utf-8", errors="replace").splitlines()
        except FileNotFoundError:
            return []

    def spoken_at(self, utterance):
        """The clock time of Orca's last saying the utterance, in seconds since the epoch."""
        for line in reversed(self.lines()):
            m = re.match(r"(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'"
                         r"(?: voice=\w+)?(?:\{.*\})?$", line)
            if m and m.group(4) == utterance:
                day = time.localtime()
                midnight = time.mktime((day.tm_year, day.tm_mon, day.tm_mday, 0, 0, 0, 0, 0, -1))
                return midnight + int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
        return None

    def utterances(self):
        """What Orca spoke, in order: the text of each SPEECH OUTPUT line."""
        said = []
        for line in self.lines():
            m = re.search(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?:\{.*\})?$", line)
            if m:
                said.append(m.group(1))
        return said


def start_orca(work, session, processes):
    """Orca, once it has started its registry."""
    prefs = work / "orca"
    prefs.mkdir()
    # Speech on, through speech-dispatcher; no tutorial messages, no key echo.
    general = {"enableSpeech": True, "speechServerFactory": "orca.speechdispatcherfactory",
               "enableTutorialMessages": False, "enableKeyEcho": False,
               "enableEchoByCharacter": False, "enableEchoByWord": False,
               "enableBraille": False, "enableSound": False}
    (prefs / "user-settings.conf").write_text(json.dumps(
        {"general": general, "keybindings": {}, "pronunciations": {},
         "profiles": {"default": {"profile": ["Default", "default"]}}}))
    log = work / "orca.log"
    err = open(work / "orca.err", "w")
    processes.start([sys.executable, "-c", ORCA_LAUNCHER, str(log), str(prefs)],
                    env=session, stdout=err, stderr=subprocess.STDOUT)
    reader = Orca(log)
    wait_until(lambda: any("Starting registry" in line for line in reader.lines()),
               "Orca's start", 30, step=0.05)
    return reader


@pytest.fixture
def orca(display, speech, session, work, processes):
    return start_orca(work, session, processes)


@pytest.fixture
def play(work):
    folder = work / "play"
    folder.mkdir()
    for name in ("ガルトラン.txt", "bakyun.wav", "po.wav"):
        shutil.copy(Path(ASSETS) / name, folder / name)
    return folder


def ui(env, *args):
    result = subprocess.run(["/usr/bin/python3", str(HERE / "ui.py"), *args], env=env,
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        pytest.fail(f"ui.py {' '.join(args)}: {result.stderr}{result.stdout}")
    return result.stdout


def key(env, *keys):
    subprocess.run(["xdotool", "key", "--delay", "100", *keys], env=env, check=True)


@pytest.fixture
def game(orca, play, session, work, processes):
    """The game, started as a player starts it with the screen reader running."""
    output = work / "game.log"
    started = processes.start([GAME], cwd=play, env=session, stdout=open(output, "w"),
                              stderr=subprocess.STDOUT)
    session["GARUTORAN_E2E_PID"] = str(started.pid)
    yield output
    if started.poll() is None:
        started.terminate()
        started.wait(10)


def said_in_order(orca, wanted, timeout=30.0):
    """Waits until Orca has said each of the wanted utterances, in that order (others may come
    between); a tuple names the ways one may be said. Returns the index of the last one in
    Orca's utterances."""
    def found():
        said = orca.utterances()
        at = -1
        for want in wanted:
            ways = want if isinstance(want, tuple) else (want,)
            at = next((i for i in range(at + 1, len(said)) if said[i] in ways), None)
            if at is None:
                return None
        return at + 1
    end = time.monotonic() + timeout
    while (at := found()) is None:
        if time.monotonic() > end:
            pytest.fail(f"Orca did not say {wanted} in that order; it said:\n"
                        + "\n".join(orca.utterances()))
        time.sleep(0.05)
    return at - 1


def keys_orca_heard(orca):
    return [m.group(1) for line in orca.lines()
            if (m := re.search(r"PROCESS ATSPI_KEY_PRESSED_EVENT: '(.*)' \(\d+\) vvvvv", line))]


def test_a_game_is_heard_as_it_is_seen(orca, game, play, session):
    # Played by keyboard and mouse: OK by Return, はじめ by a click, which leaves the focus on
    # the button, the gunman shot the moment he shows, the boxes and the name by keyboard.
    (play / "hyo.txt").write_bytes(b'90,"A",80,"B",70,"C",-1,"D"\r\n')
    said_in_order(orca, ["ガルトラン タイトル画面 フレーム.", "OK プッシュボタン."])
    key(session, "Return")
    begins = said_in_order(orca, ["ガルトラン フレーム.", "射撃場."]) + 1
    pops, seen = ui(session, "start-and-shoot", "0").split()
    pops = int(pops)
    text = ui(session, "message").strip()
    points = int(re.fullmatch(r"得点は ?(\d+)てんです。", text).group(1))
    # The shot is fired the moment the gunman shows, but a busy machine may delay it: the
    # place and the board are worked out from the score the box said.
    table = [(90, "A"), (80, "B"), (70, "C"), (-1, "D")]
    slot = sum(1 for score, _ in table if score >= points)
    assert slot < 4, f"the hit scored {points}, which earns no place"
    board_rows = table[:slot] + [(points, "abc")] + table[slot:3]
    places = ["一位", "二位", "三位", "四位"]
    figures = ["市民."] * (pops - 1) + ["ガンマン."]
    # Each figure as it comes up, though the focus is on はじめ; the box whole, as a dialog.
    said_in_order(orca, ["はじめ プッシュボタン."] + figures + [f"ナブレク ダイアログ {text}"])
    key(session, "Return")
    said_in_order(orca, [f"ナブレク ダイアログ 第 {slot + 1}位です。名前を入力して下さい。"])
    key(session, "Return")
    # Orca ends the window's utterance with a full stop or, on a busy machine, at times without
    # one: the same words either way.
    said_in_order(orca, [("最高得点登録 ダイアログ.", "最高得点登録 ダイアログ"), "名前 テキスト."])
    subprocess.run(["xdotool", "type", "--delay", "50", "abc"], env=session, check=True)
    key(session, "Tab", "Return")
    # Back in the main window: the new place, then the board place by place.
    rows = [f"{places[i]} {score} {name}" for i, (score, name) in enumerate(board_rows)]
    board = f"{rows[slot]}。" + "、".join(rows) + "."
    said_in_order(orca, ["ガルトラン フレーム.", board])
    # After the window and its focus, which would cut it short.
    time.sleep(1)
    assert orca.utterances()[-1] == board
    said = orca.utterances()[begins:]
    # Each figure once, as it came up.
    assert [u for u in said if u in ("市民.", "ガンマン.")] == figures, said
    assert not [u for u in said if "警告" in u], said
    assert not [line for line in orca.lines() if "bad content sent to speak" in line]
    # Every key reached Orca through the accessibility bus, and the game, which acted on each
    # above. Qt holds a key for at most 100 ms for the screen reader's answer; where a busy
    # Orca answers later, Qt says so (keyEventError NoReply) and hands the key on at once.
    assert keys_orca_heard(orca) == ["Return", "Return", "Return", "a", "b", "c", "Tab", "Return"]
    print(f"keys handed on without the screen reader's answer: "
          f"{game.read_text().count('keyEventError')}")
    spoken = orca.spoken_at("ガンマン.")
    print(f"the gunman at pop-up {pops}: said {spoken - float(seen):.3f} s after the accessibility "
          "tree showed him")


def test_the_three_windows_are_told_apart(orca, game, play, session):
    # The title screen, the main window and the help window share their caption.
    shutil.copy(Path(ASSETS) / "hyo.txt", play / "hyo.txt")
    said_in_order(orca, ["ガルトラン タイトル画面 フレーム.", "OK プッシュボタン."])
    key(session, "Return")
    said_in_order(orca, ["ガルトラン フレーム.", "射撃場."])
    ui(session, "click", "ヘルプ(H)", "main")
    said_in_order(orca, ["ガルトラン ヘルプ フレーム.", "ゲームに戻る プッシュボタン."])
    key(session, "Return")
    said_in_order(orca, ["ガルトラン ヘルプ フレーム.", "ガルトラン フレーム."])


def test_a_screen_reader_that_hears_the_game_late_is_told_its_window(display, speech, play,
                                                                     session, work, processes):
    # Qt's bridge comes up only once the accessibility bus has answered; on a busy machine that
    # can be after the title was activated, and after Orca has looked for the active window. Made
    # so here: a desktop with the screen reader turned on, the game started first, and held still
    # (as a busy machine holds it) from its title's activation until Orca has started, which
    # starts the bus.
    subprocess.run(["gsettings", "set", "org.gnome.desktop.a11y.applications",
                    "screen-reader-enabled", "true"], env=session, check=True)
    game = processes.start([GAME], cwd=play, env=session, stdout=open(work / "game.log", "w"),
                           stderr=subprocess.STDOUT)

    def active_window():
        return subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=session,
                              capture_output=True, text=True).stdout.strip()
    wait_until(lambda: active_window() == "ガルトラン", "the title's activation", 30, step=0.05)
    os.kill(game.pid, signal.SIGSTOP)
    try:
        orca = start_orca(work, session, processes)
        time.sleep(0.5)
    finally:
        os.kill(game.pid, signal.SIGCONT)
    said_in_order(orca, ["ガルトラン タイトル画面 フレーム.", "OK プッシュボタン."])
