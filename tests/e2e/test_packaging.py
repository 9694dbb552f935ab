"""The installed game, under a prefix of its own and started from its menu entry's Exec line:
the player's folder prepared, or a file standing in its place. (Its folder held by another
process's lock is a case of test_saves.py.)"""
import re

from session import ASSETS, SHIPPED_BOARD


def test_installed(session):
    # The installed game started from its menu entry: it prepares the player's folder and plays
    # there, with the shipped table and help; the main window closed ends it.
    home = session.work / "home"
    game = session.start_from_menu(session.install(),
                                   env={"HOME": str(home), "XDG_DATA_HOME": None})
    folder = home / ".local/share/garutoran"
    game.title_window()
    assert game.cwd() == str(folder), f"the game plays in {game.cwd()}, not in {folder}"
    for name in ("hyo.txt", "ガルトラン.txt", "Garutoran-en.txt", "bakyun.wav", "po.wav"):
        assert (folder / name).read_bytes() == (ASSETS / name).read_bytes(), \
            f"{name} in the player's folder is not the shipped one"
    game.pass_title()
    game.expect_board(SHIPPED_BOARD)
    game.expect_help()
    game.close_window(game.main_window())
    game.expect_ended("the main window was closed")


def test_installed_unusable_folder(session):
    # The installed game whose folder cannot be made, a file standing in its place, says why in
    # its own box and on standard error, and ends with status 1 at OK.
    command = session.install()
    file = session.work / "file"
    file.touch()
    game = session.start_from_menu(command, env={"XDG_DATA_HOME": str(file)})
    got = game.message()
    head = f"ゲームのフォルダー「{file}/garutoran」を使えないので、ゲームを始められません。"
    assert re.fullmatch(re.escape(head) + r"\nその場所にフォルダーでないものがあります（.+）。", got), \
        f"unexpected message [{got}]"
    said = "garutoran: " + got.replace("\n", " ")
    assert said in game.output().split("\n"), f"standard error does not say it: {game.output()}"
    game.ok()
    game.expect_ended("OK", status=1)
    assert not (file / "garutoran").exists(), "something was made in place of the folder"
