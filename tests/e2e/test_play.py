"""The title screen and play as on a desktop: the help window without its file, the window's
class and the box over it on X11, fractional and double scales, Wayland's app_id and the boxes'
own title bar, and the title screen closed by the window manager."""
import re
import shutil
import subprocess
import time

import pytest

from desktop import wait_until
from session import ASSETS, HERE, TITLE_SCREEN, line

# Four places no game of these cases can take: no name window comes between the games.
FULL_TABLE = line((100, "A"), (100, "B"), (100, "C"), (100, "D"))
PACKAGING = ASSETS.parent / "packaging"


def test_missing_help(session):
    # Help without its file says so and opens nothing; with the file back it opens.
    shutil.copy(ASSETS / "hyo.txt", session.play)
    (session.play / "ガルトラン.txt").unlink()
    game = session.start_game()
    game.pass_title()
    game.click("ヘルプ(H)")
    game.expect_message("ヘルプのファイル「ガルトラン.txt」を読み込めませんでした。\n"
                        "ゲームのフォルダーにこのファイルがありません。")
    assert game.windows() == "frame: ガルトラン", f"windows open: {game.windows()}"
    game.expect_running()
    shutil.copy(ASSETS / "ガルトラン.txt", session.play)
    game.expect_help()
    game.quit()


def test_desktop(session):
    # On X11 the window's class is the one the menu entry names; a message box opens centred
    # over the window it belongs to; Return presses the focused button.
    (session.play / "hyo.txt").write_bytes(FULL_TABLE)
    game = session.start_game()
    game.pass_title()
    game.extents()
    wm_class = subprocess.run(["xprop", "-id", game.main_window(), "WM_CLASS"],
                              capture_output=True, text=True, env=game.env).stdout
    got = re.search(r'", "(.*)"$', wm_class.strip())[1]
    entry = re.search(r"^StartupWMClass=(.*)$", (PACKAGING / "garutoran.desktop.in").read_text(),
                      re.M)[1]
    assert got == entry, f"the window's class is {got}, the menu entry's {entry}"
    # Into the window, then Tab from the range to はじめ and Return.
    x, y, w, h = game.extents()
    game.xdotool("mousemove", x + w // 2, y + h * 3 // 4, "click", "1")
    game.xdotool("key", "Tab", "Return")
    game.ui("await-figure", "8")
    game.ui("shoot-range")
    # Centred within the middle third of the window, as Qt places a dialog over its parent.
    bx, by, bw, bh = game.extents("alert")
    dx, dy = bx + bw // 2 - x - w // 2, by + bh // 2 - y - h // 2
    assert dx * dx * 36 <= w * w and dy * dy * 36 <= h * h, \
        f"the message box at {bx},{by} {bw}x{bh} is not centred over the window at {x},{y} {w}x{h}"
    game.expect_message("得点は 0てんです。")
    game.quit()


@pytest.mark.parametrize("scale", [
    "1.25", pytest.param("2", marks=pytest.mark.screen("1600x1200x24"))])
def test_scale(session, scale):
    # At a fractional and a double scale the range's border shows whole, and a click on the
    # gunman's centre hits him.
    (session.play / "hyo.txt").write_bytes(FULL_TABLE)
    game = session.start_game(env={"QT_SCALE_FACTOR": scale})
    game.pass_title()
    game.extents()  # the main window is up
    time.sleep(0.5)  # and painted
    picture = session.work / "window.png"
    subprocess.run(["import", "-window", game.main_window(), picture], check=True, env=game.env)
    if subprocess.run(["/usr/bin/python3", HERE / "border.py", picture]).returncode != 0:
        shutil.copy(picture, f"e2e-scale-{scale}-window.png")
        pytest.fail(f"the range's border is not whole at scale {scale}")
    points = game.play_and_hit()
    assert points > 0, f"the shot on the gunman scored {points}"
    game.quit()


def test_wayland(session):
    # On Wayland the window's app_id is the name of the menu entry, and a message box, whose
    # decorations Qt would draw itself, has a title bar of its own, its title whole.
    (session.play / "hyo.txt").write_bytes(b"damaged")
    if not shutil.which("weston"):
        pytest.fail("no weston here")
    runtime = session.work / "wayland"
    runtime.mkdir(mode=0o700)
    session.spawn(["weston", "--backend=headless-backend.so", "--socket=wayland-e2e",
                   "--width=1024", "--height=768", "--idle-time=0"], session.work / "weston.log",
                  env=dict(session.env, XDG_RUNTIME_DIR=str(runtime)))
    wait_until(lambda: (runtime / "wayland-e2e").exists(), "weston to start")
    game = session.start_game(env={"XDG_RUNTIME_DIR": str(runtime),
                                   "WAYLAND_DISPLAY": "wayland-e2e",
                                   "QT_QPA_PLATFORM": "wayland", "WAYLAND_DEBUG": "1"})
    app_id = r'xdg_toplevel@\d+\.set_app_id\("(.*)"\)'
    wait_until(lambda: re.search(app_id, game.output()), "the window's app_id", 10)
    game.expect_running()
    got = re.search(app_id, game.output())[1]
    entry = re.search(r"^set\(GARUTORAN_APP_ID (.*)\)$",
                      (PACKAGING / "CMakeLists.txt").read_text(), re.M)
    assert entry and got == entry[1], f"the app_id is [{got}], the menu entry's name [{entry}]"
    game.ui("activate", "OK", TITLE_SCREEN)
    game.message()
    time.sleep(1)
    tree = game.ui("tree").split("\n")
    # Qt reports a title bar as text.
    assert "  text [ナブレク]" in tree, "no title bar of the box's own:\n" + "\n".join(tree)
    game.ui("activate", "OK", "ナブレク")


@pytest.mark.parametrize("when", ["at-once", "in-hand-over"])
def test_close_title(session, when):
    # The title screen, the only window, closed by the window manager ends the game: at once,
    # and after OK, while the main window is still to come.
    (session.play / "hyo.txt").write_bytes(FULL_TABLE)
    game = session.start_game()
    title = game.title_window()
    if when == "in-hand-over":
        game.pass_title()

        # The shot is on the screen: the negative portrait's white ground.
        def white():
            return "white" in subprocess.run(
                ["import", "-window", title, "-crop", "1x1+14+26", "txt:-"],
                capture_output=True, text=True, env=game.env).stdout
        wait_until(white, "OK's shot", 1.5, 0.05)
    game.close_window(title)
    game.expect_ended("the title screen was closed")

