"""The game in another language than its own and without a UTF-8 locale: English from the title
to the board with the desktop's keys, and Japanese file names and tables under LC_ALL=C."""
import shutil
import time

from session import ASSETS, board, line, sjis

TABLE = line((90, "早撃ちジョー"), (80, "保安官"), (70, "さすらい人"), (-1, "見習い"))
ENTERED = line((90, "早撃ちジョー"), (80, "保安官"), (70, "さすらい人"), (0, "ACE"))


def has(tree, want):
    assert want in tree.split("\n"), f"no [{want}] in:\n{tree}"


def focus_main(game):
    """The keys go to the main window once the player has clicked into it: on its score's
    caption, which takes no click."""
    x, y, _, _ = game.extents()
    game.xdotool("mousemove", x + 110, y + 45, "click", "1")
    time.sleep(0.3)


def play_in(session, locale, caption, box_title, score, place, name_window, name_caption):
    """One game shot at the empty range, the name ACE entered: the game, its trees at the
    title, the main window and the name window, and the table it saved."""
    (session.play / "hyo.txt").write_bytes(TABLE)
    game = session.start_game(env={"LANGUAGE": None, "LC_ALL": None, "LC_MESSAGES": None,
                                   "LANG": locale, "GARUTORAN_E2E_MAIN": caption,
                                   "GARUTORAN_E2E_TITLE": box_title})
    game.ui("labels", caption)  # once the title shows
    trees = [game.ui("tree")]
    game.click("OK", caption)
    game.ui("labels", "main")
    trees.append(game.ui("tree"))
    # The desktop's key for a new game starts it, as はじめ does.
    focus_main(game)
    game.xdotool("key", "ctrl+n")
    game.ui("await-figure", "10")
    game.ui("shoot-range")
    game.expect_message(score)
    game.expect_message(place)
    trees.append(game.ui("tree"))
    game.ui("type", name_window, "ACE")
    game.click(name_caption, name_window)
    return game, trees, (session.play / "hyo.txt").read_bytes()


def test_english(session):
    # A game played under an English locale reads in English from the title to the board, with
    # the desktop's keys; its table is saved byte for byte as the same game saves it in
    # Japanese. The table's fourth place is below 0, so that a shot at the empty range enters.
    shutil.copy(ASSETS / "Garutoran-en.txt", session.play)
    game, (title, main, name), english = play_in(
        session, "en_US.UTF-8", "Garutoran", "Nabureku", "You scored 0 points.",
        "You take place 4. Please enter your name.", "New High Score", "OK")
    has(title, "frame [Garutoran title screen]")
    has(title, "  image [Gunman]")
    has(title, "  label [By the Garutoran Team]")
    has(main, "frame [Garutoran]")
    has(main, "    menu item [Game]")
    has(main, "    menu item [Help]")
    has(main, "    push button [Start]")
    has(main, "    push button [Clear]")
    has(main, "    label [Pts]")
    has(main, "      panel [1st 90 早撃ちジョー]")
    has(name, "dialog [New High Score]")
    has(name, "  text [Who] labelled-by=Who")
    has(name, "  push button [OK]")
    game.expect_board("1st| 90|早撃ちジョー|2nd| 80|保安官|3rd| 70|さすらい人|4th| 0|ACE")
    # F1 opens the English help text; Ctrl+Q ends the game.
    focus_main(game)
    game.xdotool("key", "F1")
    want = (ASSETS / "Garutoran-en.txt").read_text().replace("\r", "")
    assert game.ui("text", "Garutoran", raw=True) == want, "the help window shows another text"
    game.click("Back to the game", "Garutoran")
    focus_main(game)
    game.xdotool("key", "ctrl+q")
    game.expect_ended("Ctrl+Q")
    game, _, japanese = play_in(session, "ja_JP.UTF-8", "ガルトラン", "ナブレク", "得点は 0てんです。",
                                "第 4位です。名前を入力して下さい。", "最高得点登録", "ＯＫ")
    game.expect_board(board((90, "早撃ちジョー"), (80, "保安官"), (70, "さすらい人"), (0, "ACE")))
    game.quit()
    assert english == ENTERED, f"the English game saved {english!r}"
    assert english == japanese, "the two languages saved different tables"


def test_c_locale(session):
    # Without a UTF-8 locale the game still opens its files with Japanese names, reads the
    # Japanese names of its table and saves them back in Shift-JIS, plays, and shows its help.
    (session.play / "hyo.txt").write_bytes(
        line((0, "早撃ちジョー"), (0, "保安官"), (0, "さすらい人"), (0, "見習い")))
    game = session.start_game(env={"LANG": None, "LANGUAGE": None, "LC_ALL": "C"})
    game.pass_title()
    environ = open(f"/proc/{game.pid}/environ", "rb").read().split(b"\0")
    assert b"LC_ALL=C" in environ, "the game is not under LC_ALL=C"
    game.expect_board(board((0, "早撃ちジョー"), (0, "保安官"), (0, "さすらい人"), (0, "見習い")))
    points = game.play_and_hit()
    game.enter_name(1, "ACE")
    game.expect_board(board((points, "ACE"), (0, "早撃ちジョー"), (0, "保安官"), (0, "さすらい人")))
    session.expect_file("hyo.txt", sjis(f'{points},"ACE",0,"早撃ちジョー",0,"保安官",0,"さすらい人"\r\n'))
    game.expect_help()
    game.quit()
