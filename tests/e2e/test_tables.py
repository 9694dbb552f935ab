"""The high-score table the game finds in its folder: none, a truncated one, binary garbage,
one its owner may not read, a folder that cannot be written."""
import os
import re
import subprocess

import pytest

from session import ASSETS, SAVED_LATER, board, garbage, line

EMPTY_BOARD = board((0, ""), (0, ""), (0, ""), (0, ""))
UNREADABLE = "得点表のファイル「hyo.txt」を読み込めませんでした。"
EMPTIED = "得点表を空にして続けます。このファイルは、次に得点を登録するときに「hyo.txt.bak」として残します。"


def test_missing_table(session):
    # Without hyo.txt the game starts silently with an empty table; the first entry creates
    # the file. The temporary file of a save that was killed is gone once the title shows.
    (session.play / ".hyo.txt.AbC123").write_bytes(line((0, ""), (0, ""), (0, ""), (0, "")))
    game = session.start_game()
    game.pass_title()
    game.expect_board(EMPTY_BOARD)
    game.expect_no_message()
    session.expect_files("bakyun.wav po.wav ガルトラン.txt")
    points = game.play_and_hit()
    game.enter_name(1, "ACE")
    game.expect_board(board((points, "ACE"), (0, ""), (0, ""), (0, "")))
    session.expect_file("hyo.txt", line((points, "ACE"), (0, ""), (0, ""), (0, "")))
    session.expect_files("bakyun.wav hyo.txt po.wav ガルトラン.txt")
    game.quit()
    # Without a sound server or device the game says so once, with the reason, and nothing else.
    assert re.fullmatch(r"garutoran: no sound server or sound device \(.+\): playing without "
                        r"sound\n", game.output()), f"the game printed: {game.output()}"


@pytest.mark.parametrize("kind", ["truncated", "garbage"])
def test_table_that_holds_none(session, kind):
    # A file that holds no table is named with the reason; the game goes on with an empty
    # table and keeps the file as hyo.txt.bak when the first entry replaces it.
    if kind == "truncated":
        bad = (ASSETS / "hyo.txt").read_bytes()[:11]  # the second field cut inside a character
        reason = '2 番目の項目の名前が「"」で閉じられていません。'
    else:
        bad, reason = garbage(4096), None
    (session.play / "hyo.txt").write_bytes(bad)
    game = session.start_game()
    game.pass_title()
    got = game.message()
    assert re.fullmatch(re.escape(UNREADABLE) + r"\n.+\n\n" + re.escape(EMPTIED), got, re.S), \
        f"unexpected message [{got}]"
    assert reason is None or got == f"{UNREADABLE}\n{reason}\n\n{EMPTIED}", \
        f"unexpected reason in [{got}]"
    game.ok()
    game.expect_board(EMPTY_BOARD)
    game.expect_running()
    session.expect_file("hyo.txt", bad)
    points = game.play_and_hit()
    game.enter_name(1, "BAK")
    game.expect_board(board((points, "BAK"), (0, ""), (0, ""), (0, "")))
    session.expect_file("hyo.txt", line((points, "BAK"), (0, ""), (0, ""), (0, "")))
    session.expect_file("hyo.txt.bak", bad)
    session.expect_files("bakyun.wav hyo.txt hyo.txt.bak po.wav ガルトラン.txt")
    game.quit()


def test_read_only_folder(session):
    # A save into a folder that cannot be written says why; the board keeps the entry and the
    # file stays as it was. Root writes through permissions, so as root the folder is made
    # read-only by a bind mount that only the game's own mount namespace sees.
    table = line((5, "A"), (3, "B"), (1, "C"), (-1, "D"))
    (session.play / "hyo.txt").write_bytes(table)
    if os.getuid() == 0:
        if subprocess.run(["unshare", "-m", "true"]).returncode != 0:
            pytest.fail("cannot make a mount namespace here (unshare -m)")
        game = session.start_game(
            "unshare", "-m", "sh", "-c", 'mount --bind "$PWD" "$PWD" && '
            'mount -o remount,bind,ro "$PWD" && cd "$PWD" && exec "$0"')
    else:
        session.play.chmod(0o555)
        game = session.start_game()
    game.pass_title()
    game.expect_board(board((5, "A"), (3, "B"), (1, "C"), (-1, "D")))
    game.click("はじめ")
    game.ui("shoot-range")
    game.expect_message("得点は 0てんです。")
    game.enter_name(4, "RO")
    game.expect_message_like(r"得点表をファイル「hyo.txt」に保存できませんでした（.+）。\n"
                             + SAVED_LATER)
    kept = board((5, "A"), (3, "B"), (1, "C"), (0, "RO"))
    game.expect_board(kept)
    # Clear keeps the entry on the board; a second failure alike is not told again.
    game.click("クリア")
    game.expect_board(kept)
    game.expect_no_message()
    session.expect_file("hyo.txt", table)
    session.expect_files("bakyun.wav hyo.txt po.wav ガルトラン.txt")
    game.expect_running()
    # At the end the entry still not saved is named.
    game.quit(told="^次の得点は得点表のファイル「hyo.txt」に保存できませんでした: 0点（RO）")


@pytest.mark.as_nobody
def test_unreadable_table(session):
    # hyo.txt at mode 0000, which its owner may not read: the start says why and the game goes
    # on; the entry's save keeps the unreadable file as a backup and writes a table its owner
    # can read. Made unreadable again, the next save keeps it beside the first backup.
    assert os.getuid() != 0, "played as root, who reads any file"
    original = line((90, "A"), (80, "B"), (70, "C"), (60, "D"))
    table = session.play / "hyo.txt"
    table.write_bytes(original)
    table.chmod(0)
    game = session.start_game()
    game.pass_title()
    got = game.message()
    assert re.fullmatch(re.escape(UNREADABLE) + ".*アクセスが許可されていません.*", got, re.S), \
        f"unexpected message [{got}]"
    game.ok()
    # The board is empty: any hit enters.
    points = game.play_and_hit()
    game.enter_name(1, "ONE")
    first = line((points, "ONE"), (0, ""), (0, ""), (0, ""))
    umask = os.umask(0)
    os.umask(umask)
    mode = table.stat().st_mode & 0o777
    assert mode == 0o644 & ~umask, f"hyo.txt has mode {mode:o}, not {0o644 & ~umask:o}"
    session.expect_file("hyo.txt", first)
    table.chmod(0)
    game.click("クリア")
    game.expect_message(got)
    points = game.play_and_hit()
    game.enter_name(1, "TWO")
    (session.play / "hyo.txt.bak").chmod(0o600)
    (session.play / "hyo.txt.bak.1").chmod(0o600)
    session.expect_file("hyo.txt.bak", original)
    session.expect_file("hyo.txt.bak.1", first)
    session.expect_file("hyo.txt", line((points, "TWO"), (0, ""), (0, ""), (0, "")))
    game.quit()
