"""The game played on weston, mutter and KWin, natively on Wayland and through Xwayland, at
scale 1 and 2: the title answers Return, a box opens over the main window, nothing of a figure
or a shot is left on the range after the box and クリア, the next game's figures are drawn
whole, and closing by the compositor does what it does on X11."""
import os
import subprocess
import time

import pytest

from desktop import (GREEN, MAROON, WINDOW, Desktop, locate_range, wait_until, window_opened)

GAME = os.environ.get("GARUTORAN_GAME", "")
ASSETS = os.environ.get("GARUTORAN_ASSETS", "")
# Kept for the record of a run: the pictures of each case (GARUTORAN_DESKTOP_SHOTS).
SHOTS = os.environ.get("GARUTORAN_DESKTOP_SHOTS")
# The widths of the main window's client area and of the title screen, in the game's pixels at
# scale 1.
CLIENT_WIDTH, TITLE_WIDTH = 595, 419
# Four places no game of these cases can take: no name window comes between the games.
TABLE = b'100,"A",100,"B",100,"C",100,"D"\r\n'

COMPOSITORS = ("weston", "mutter", "kwin")
CASES = [(c, p, s) for c in COMPOSITORS for p in ("wayland", "xcb") for s in (1, 2)] + \
    [("openbox", "xcb", 1)]
# weston binds no key to close a window; mutter, KWin and openbox bind Alt+F4.
CLOSES_BY_KEY = {"mutter", "kwin", "openbox"}
# Where a box opens over the main window: everywhere but weston, which places it where it likes.
PLACES_OVER_PARENT = {"mutter", "kwin", "openbox"}


def case_id(case):
    compositor, platform, scale = case
    if compositor == "openbox":
        return "openbox-x11"
    return f"{compositor}-{'native' if platform == 'wayland' else 'xwayland'}-x{scale}"


@pytest.fixture
def desktop(request, tmp_path):
    if not GAME:
        pytest.fail("GARUTORAN_GAME names no game")
    d = Desktop(*request.param, tmp_path)
    d.start()
    try:
        d.start_game(GAME, ASSETS, TABLE)
        yield d
    finally:
        d.stop()
        print(f"--- {case_id(request.param)}: compositor log tail ---")
        if d.log.exists():
            print("\n".join(d.log.read_text(errors="replace").splitlines()[-15:]))
        print("--- game log ---\n" + d.game_log())


def keep(d, name, picture):
    if SHOTS:
        folder = os.path.join(SHOTS, case_id((d.compositor, d.platform, d.scale)))
        os.makedirs(folder, exist_ok=True)
        picture.save(os.path.join(folder, name + ".png"))


def figure_shown(d, inside, timeout=10):
    """The first picture with a figure on the range, and the figure's rectangle: the same in
    two pictures in a row, since a nested compositor's output reaches Xvfb piece by piece."""
    seen = []
    def look():
        picture = d.grab()
        found = picture.painted(inside)
        seen.append(found)
        return (picture, found) if found and len(seen) > 1 and found == seen[-2] else None
    return wait_until(look, "a figure on the range", timeout, 0.1)


def box_shown(d, window_pixels):
    """The first picture with a box up: the box's window colour added to the screen's."""
    threshold = window_pixels + 6000 * d.zoom * d.zoom
    def look():
        picture = d.grab()
        return picture if picture.count(WINDOW) > threshold else None
    return wait_until(look, "the box", 10, 0.2)


def box_gone(d, window_pixels):
    threshold = window_pixels + 3000 * d.zoom * d.zoom
    def look():
        picture = d.grab()
        return picture if picture.count(WINDOW) < threshold else None
    return wait_until(look, "the box to close", 10, 0.2)


# The buttons' centres from the range's top left corner, in the game's pixels.
START, CLEAR = (21, -16), (65, -16)


def press(d, inside, button, key):
    """A button pressed after a box: by the key that moves the focus onto it and Space where
    the compositor gives the main window the keyboard back as the box closes, as mutter and
    KWin do; by a click on weston, which hands it back only later."""
    if d.compositor == "weston":
        d.click(inside[0] + button[0] * d.zoom, inside[1] + button[1] * d.zoom)
    else:
        d.key(key, "space")


def assert_over(client, box, what):
    cx, cy = (client[0] + client[2]) / 2, (client[1] + client[3]) / 2
    bx, by = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    w, h = client[2] - client[0], client[3] - client[1]
    assert abs(bx - cx) <= w / 4 and abs(by - cy) <= h / 4, \
        f"{what} at {box}, not over the main window's client area {client}"


@pytest.mark.parametrize("desktop", CASES, ids=case_id, indirect=True)
def test_two_games(desktop):
    d = desktop
    # The title screen takes the keyboard as it shows: Return presses its OK. weston's window
    # manager for Xwayland gives no window the keyboard unasked, nor when asked: there the
    # player clicks OK.
    if (d.compositor, d.platform) == ("weston", "xcb"):
        title = d.grab().bounds(GREEN)
        zoom = round((title[2] - title[0]) / TITLE_WIDTH)
        d.click(title[0] + 267 * zoom, title[1] + 165 * zoom)
    else:
        d.key("Return")
    wait_until(lambda: d.grab().bounds(MAROON), "the main window after Return on the title", 10,
               0.3)
    assert d.game.poll() is None
    time.sleep(1.0)
    empty = d.grab()
    keep(d, "01-main-window", empty)
    assert not empty.bounds(GREEN), "the title screen is still up"
    client, inside = locate_range(empty)
    # The game's own pixels to the screen's: the compositor's scale, or 1 where it shows an
    # X11 client unscaled.
    d.zoom = round((client[2] - client[0]) / CLIENT_WIDTH)
    window_pixels = empty.count(WINDOW)

    # First game: はじめ by keyboard, then a shot on the empty range beside the first figure.
    d.key("Tab", "space")
    picture, figure = figure_shown(d, inside)
    keep(d, "02-first-figure", picture)
    whole = (figure[2] - figure[0], figure[3] - figure[1])
    if figure[0] - inside[0] > inside[2] - figure[2]:
        far_x = inside[0] + 20 * d.zoom
    else:
        far_x = inside[2] - 20 * d.zoom
    d.click(far_x, (inside[1] + inside[3]) // 2)
    boxed = box_shown(d, window_pixels)
    keep(d, "03-score-box", boxed)
    d.key("Return")
    unboxed = box_gone(d, window_pixels)
    box = window_opened(WINDOW, unboxed, boxed, 40 * d.zoom)
    assert box, "no box found in the pictures"
    if d.compositor in PLACES_OVER_PARENT:
        assert_over(client, box, "the score box")

    # クリア: the range as black as before the game, nothing of the figure or the shot on it.
    press(d, inside, CLEAR, "shift+Tab")
    time.sleep(1.0)
    cleared = d.grab()
    keep(d, "04-cleared", cleared)
    # weston, enlarging an X11 client, repaints a box's frame away a pixel short: a dim seam of
    # its shadow stays across the range (no channel above 24), where nothing of the game was.
    seam = 24 if (d.compositor, d.platform, d.scale) == ("weston", "xcb", 2) else 0
    left = cleared.painted(inside, seam)
    assert left is None, f"pixels left on the range after the box and クリア at {left}"
    if not seam:
        assert cleared.crop(inside) == empty.crop(inside)

    # Second game: its first figure drawn whole, then shot.
    press(d, inside, START, "shift+Tab")
    picture, figure = figure_shown(d, inside)
    keep(d, "05-second-figure", picture)
    size = (figure[2] - figure[0], figure[3] - figure[1])
    # The gunman is narrower than the civilian with his arms up; both are as tall, and a
    # figure drawn cut off is shorter.
    assert size[1] == whole[1], f"a figure of {size} in the second game, {whole} in the first"
    d.click((figure[0] + figure[2]) // 2, (figure[1] + figure[3]) // 2)
    boxed = box_shown(d, window_pixels)
    keep(d, "06-second-box", boxed)

    # Closed by the compositor: the box as by OK, then the main window ends the game.
    if d.compositor in CLOSES_BY_KEY:
        d.key("alt+F4")
        box_gone(d, window_pixels)
        assert d.game.poll() is None, "closing the box ended the game"
        time.sleep(0.5)
        d.key("alt+F4")
    else:
        d.key("Return")
        box_gone(d, window_pixels)
        # The game's menu, opened by a click (weston gives the keyboard back late), then its
        # letter for また会いましょう.
        d.click(client[0] + 25 * d.zoom, client[1] - 9 * d.zoom)
        time.sleep(0.5)
        d.key("x")
    assert d.game.wait(10) == 0


@pytest.mark.parametrize("desktop", [("openbox", "xcb", 1)], ids=case_id, indirect=True)
def test_minimised_box_comes_back_with_the_main_window(desktop):
    """openbox offers to minimise a box whatever the box asks, and takes the main window with
    it; restored from a task bar or openbox's window list, both come back together, the box on
    top and answering Return."""
    d = desktop
    d.key("Return")
    wait_until(lambda: d.grab().bounds(MAROON), "the main window", 10, 0.3)
    time.sleep(1.0)
    empty = d.grab()
    client, inside = locate_range(empty)
    d.zoom = 1
    window_pixels = empty.count(WINDOW)
    d.key("Tab", "space")
    figure_shown(d, inside)
    d.click(inside[0] + 20, inside[1] + 20)
    box_shown(d, window_pixels)

    def windows(name):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                              capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=d.xvfb)).stdout.split()
    box = windows("^ナブレク$")
    assert len(box) == 1
    main = [w for w in windows("^ガルトラン$")]
    d.xdotool("windowminimize", box[0])
    wait_until(lambda: not windows("^ナブレク$|^ガルトラン$"), "both windows minimised", 5)
    d.xdotool("windowactivate", main[0])
    wait_until(lambda: len(windows("^ナブレク$|^ガルトラン$")) == 2, "both windows back", 5)
    box_shown(d, window_pixels)
    d.key("Return")
    box_gone(d, window_pixels)
    assert d.game.poll() is None


TITLE_CASES = [(c, p, 1) for c in ("mutter", "kwin") for p in ("wayland", "xcb")] + \
    [("openbox", "xcb", 1)]


@pytest.mark.parametrize("desktop", TITLE_CASES, ids=case_id, indirect=True)
def test_title_closed_by_the_compositor(desktop):
    """Alt+F4 on the title screen ends the game, as its close does under openbox."""
    desktop.key("alt+F4")
    assert desktop.game.wait(10) == 0
