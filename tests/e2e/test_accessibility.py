"""What a screen reader is told, read through the accessibility tree as one reads it, and what
the game gives fixed colours under a dark and a high-contrast theme."""
import re
import subprocess
import time

from session import line


def has(tree, want):
    assert want in tree.split("\n"), f"no [{want}] in:\n{tree}"


def test_accessibility(session):
    (session.play / "hyo.txt").write_bytes(line((90, "A"), (80, "B"), (70, "C"), (-1, "D")))
    game = session.start_game()
    game.windows()
    title = game.ui("tree")
    game.pass_title()
    game.ui("tree")
    game.click("はじめ")
    game.ui("await-figure", "10")
    popped = game.ui("tree")
    game.ui("shoot-range")
    game.expect_message("得点は 0てんです。")
    game.expect_message("第 4位です。名前を入力して下さい。")
    name = game.ui("tree")
    has(title, "frame [ガルトラン タイトル画面]")
    has(title, "  image [ガンマン]")
    has(title, "  separator []")
    has(title, "  push button [OK]")
    has(popped, "frame [ガルトラン]")
    # The figure that came up, a civilian or the gunman at a first pop-up, is told by a
    # notification in a status bar, and is an image of that name on the range.
    figure = re.search(r"^      notification \[(市民|ガンマン)\]$", popped, re.M)
    assert figure, f"no notification says who came up:\n{popped}"
    has(popped, "    status bar []")
    has(popped, "    filler [射撃場]")
    has(popped, f"      image [{figure[1]}]")
    has(popped, "      panel [一位 90 A]")
    has(popped, "        label [ 90]")
    has(popped, "    menu item [ヘルプ(H)]")
    has(name, "      image [弾痕]")
    has(name, "dialog [最高得点登録]")
    has(name, "  text [名前] labelled-by=名前")
    has(name, "  push button [ＯＫ]")
    game.quit()


def test_themes(session):
    # Under a dark and a high-contrast theme, what the game gives fixed colours looks as
    # under the default one: the title screen, the score and the board; the rest follows the
    # theme. GTK's own accessibility bridge stays out (NO_AT_BRIDGE), beside Qt's.
    (session.play / "hyo.txt").write_bytes(line((96, "ABC"), (50, "XYZ"), (0, ""), (0, "")))
    work = session.work

    def grab(name, crop):
        subprocess.run(["import", "-display", session.display, "-window", "root", "-crop", crop,
                        "+repage", work / name], check=True)

    def shots(theme, **env):
        game = session.start_game(env=dict(env, NO_AT_BRIDGE="1"))
        time.sleep(1.5)
        grab(f"title-{theme}.png", "419x190+149+144")
        game.pass_title()
        x, y, _, height = game.extents()
        time.sleep(0.5)
        # The score and the board, on the client area at the window's foot.
        grab(f"board-{theme}.png", f"496x40+{x + 96}+{y + height - 397 + 6}")
        game.quit()

    shots("default")
    shots("dark", QT_QPA_PLATFORMTHEME="gtk3", GTK_THEME="Adwaita:dark")
    shots("contrast", QT_QPA_PLATFORMTHEME="gtk3", GTK_THEME="HighContrastInverse")
    for theme in ("dark", "contrast"):
        for part in ("title", "board"):
            differ = subprocess.run(["compare", "-metric", "AE", work / f"{part}-default.png",
                                     work / f"{part}-{theme}.png", "null:"],
                                    capture_output=True, text=True).stderr.strip()
            assert differ == "0", f"the {part} differs under the {theme} theme in {differ} pixels"
