#!/usr/bin/python3
"""The usual screenshot sequence: the real game under Xvfb (with openbox, or no window manager),
played from the title to the help window, a picture of the screen after each step. The wall
clock is stopped (the suite's fixedclock.so, preloaded), so every reseed deals alike and two builds can be compared pixel by
pixel: `--compare BEFORE` fails unless every step matches BEFORE's exactly (ImageMagick AE 0).

Usage: screenshots.py GAME ASSETS FIXEDCLOCK OUT [--wm openbox|none] [--env NAME=VALUE ...]
                      [--compare BEFORE]
FIXEDCLOCK is fixedclock.so from the build's tests/e2e folder.

A step that shows a blinking text cursor is taken a few times; it matches when one of its
pictures matches one of BEFORE's for that step."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import ui  # noqa: E402

# Three places below 0 for each of three games that score 0: 第 2位, 第 3位, then 第 4位.
TABLE = b'50,"A",-1,"B",-2,"C",-3,"D"\r\n'


def free_display():
    for n in range(60, 100):
        if not Path(f"/tmp/.X{n}-lock").exists() and not Path(f"/tmp/.X11-unix/X{n}").exists():
            return n
    sys.exit("screenshots.py: no free X display")


class Session:
    def __init__(self, args, work):
        self.args, self.work, self.processes = args, work, []
        self.out = Path(args.out)
        self.out.mkdir(parents=True, exist_ok=True)
        self.step = 0

    def spawn(self, command, **kw):
        p = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, **kw)
        self.processes.append(p)
        return p

    def start(self):
        n = free_display()
        self.spawn(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                    "-noreset"])
        os.environ["DISPLAY"] = f":{n}"
        for _ in range(100):
            if subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0:
                break
            time.sleep(0.05)
        if self.args.wm == "openbox":
            self.spawn(["openbox", "--sm-disable"])
            time.sleep(0.5)
        play = self.work / "play"
        play.mkdir()
        for name in ("ガルトラン.txt", "bakyun.wav", "po.wav"):
            shutil.copy(Path(self.args.assets) / name, play)
        (play / "hyo.txt").write_bytes(TABLE)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   LD_PRELOAD=str(Path(self.args.fixedclock).resolve()))
        env.pop("QT_QPA_PLATFORM", None)
        env.update(kv.split("=", 1) for kv in self.args.env)
        self.game = self.spawn([str(Path(self.args.game).resolve())], cwd=play, env=env)
        os.environ["GARUTORAN_E2E_PID"] = str(self.game.pid)
        self.play = play

    def stop(self):
        for p in reversed(self.processes):
            p.terminate()
        for p in self.processes:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()

    def shot(self, name, blinking=False):
        """Pictures of the screen once it has settled; a few where a text cursor blinks."""
        self.step += 1
        time.sleep(0.4)
        for i in range(4 if blinking else 1):
            if i:
                time.sleep(0.35)
            path = self.out / f"{self.step:02d}-{name}-{i}.png"
            subprocess.run(["import", "-window", "root", str(path)], check=True)


def ui_do(*argv):
    subprocess.run([sys.executable, str(HERE / "ui.py"), *argv], check=True,
                   stdout=subprocess.DEVNULL)


def ui_out(*argv):
    return subprocess.run([sys.executable, str(HERE / "ui.py"), *argv], check=True,
                          capture_output=True, text=True).stdout


def figure_up(which):
    found = ui.range_images()
    if found is None:
        return None
    gunman, civilian, _ = found[0]
    node = gunman if which == "gunman" else civilian
    return node if ui.showing(node) else None


def title_window():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                            os.environ["GARUTORAN_E2E_PID"], "--name", "^ガルトラン$"],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def enter_name(s, name):
    s.shot("place-box")
    ui_do("ok")
    s.shot("name-window", blinking=True)
    ui_do("type", "最高得点登録", name)
    s.shot("name-typed", blinking=True)
    ui_do("click", "ＯＫ", "最高得点登録")
    s.shot("board")


def play(s):
    title = ui.wait_for(title_window, "the title screen")
    s.shot("title")
    # The OK button's centre, in the title's own pixels: the accessibility tree does not know
    # where a window manager put the title.
    # Qt takes a press only after the pointer has moved onto the button.
    subprocess.run(["xdotool", "mousemove", "--window", title, "250", "160", "sleep", "0.2",
                    "mousemove", "--window", title, "267", "165", "sleep", "0.2", "click", "1"],
                   check=True)
    s.shot("title-shot")
    ui.wait_for(lambda: ui.window("main"), "the main window")
    s.shot("main-window")

    # A game that ends on the first figure: a civilian shot, or the gunman left to run out.
    ui_do("click", "はじめ", "main")
    ui.wait_for(lambda: figure_up("civilian") or figure_up("gunman"), "a figure", 40)
    s.shot("first-figure")
    civilian = figure_up("civilian")
    if civilian is not None:
        ui.click_at(civilian)
    ui.wait_for(ui.message, "the score box", 10)
    s.shot("score-box")
    ui_do("ok")
    enter_name(s, "ABC")
    ui_do("click", "クリア", "main")
    s.shot("cleared")

    # The gunman up, and his count run out.
    ui_do("click", "はじめ", "main")
    ui.wait_for(lambda: figure_up("gunman"), "the gunman", 40)
    s.shot("gunman-up")
    ui.wait_for(ui.message, "the score box", 10)
    s.shot("count-run-out-box")
    ui_do("ok")
    enter_name(s, "DEF")
    ui_do("click", "クリア", "main")

    # A shot on the empty range while a figure is up.
    ui_do("click", "はじめ", "main")
    ui.wait_for(lambda: figure_up("civilian") or figure_up("gunman"), "a figure", 40)
    s.shot("figure-before-range-shot")
    ui_do("shoot-range")
    ui.wait_for(ui.message, "the score box", 10)
    s.shot("range-shot-box")
    ui_do("ok")
    enter_name(s, "GHI")
    s.shot("game-over")
    ui_do("click", "ヘルプ(H)", "main")
    s.shot("help", blinking=True)
    ui_do("click", "ゲームに戻る", "ガルトラン")
    s.shot("back")
    ui_do("click", "ゲーム(G)", "main")
    ui_do("click", "また会いましょう(X)", "main")
    s.game.wait(10)
    shutil.copy(s.play / "hyo.txt", s.out / "hyo.txt")


def same(a, b):
    r = subprocess.run(["compare", "-metric", "AE", str(a), str(b), "null:"],
                       capture_output=True, text=True)
    return r.stderr.strip() == "0"


def compare(out, before):
    failed = 0
    steps = sorted({p.name.rsplit("-", 1)[0] for p in Path(out).glob("*.png")})
    if steps != sorted({p.name.rsplit("-", 1)[0] for p in Path(before).glob("*.png")}):
        print("the two runs took different steps")
        return 1
    for step in steps:
        ours = sorted(Path(out).glob(f"{step}-*.png"))
        theirs = sorted(Path(before).glob(f"{step}-*.png"))
        ok = any(same(a, b) for a in ours for b in theirs)
        print(f"{step}: {'AE 0' if ok else 'DIFFERS'}")
        failed += not ok
    if (Path(out) / "hyo.txt").read_bytes() != (Path(before) / "hyo.txt").read_bytes():
        print("hyo.txt: DIFFERS")
        failed += 1
    else:
        print("hyo.txt: byte-identical")
    return 1 if failed else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("game")
    p.add_argument("assets")
    p.add_argument("fixedclock")
    p.add_argument("out")
    p.add_argument("--wm", choices=("openbox", "none"), default="openbox")
    p.add_argument("--env", action="append", default=[])
    p.add_argument("--compare")
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as work:
        s = Session(args, Path(work))
        try:
            s.start()
            play(s)
        finally:
            s.stop()
    if args.compare:
        sys.exit(compare(args.out, args.compare))


if __name__ == "__main__":
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ or "GARUTORAN_SHOTS_BUS" not in os.environ:
        # A session bus of its own, which the accessibility bus needs.
        os.environ["GARUTORAN_SHOTS_BUS"] = "1"
        os.environ["XDG_RUNTIME_DIR"] = tempfile.mkdtemp()
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    main()
