"""High scores and saves on the real game: two games in one folder, the folder's lock held by a
stopped process (also while the game is ended), odd files under the lock's old name, tables
edited by hand, a full disk. Every game is started through Session.start_game."""
import os
import signal
import subprocess
import time

import pytest

from desktop import wait_until
from session import (ASSETS, SAVED_LATER, SHIPPED_BOARD, SHIPPED_FILES, WAITS_FOR_LOCK, board, garbage,
                     line)

TABLE = line((5, "A"), (3, "B"), (1, "C"), (-1, "D"))
TABLE_BOARD = board((5, "A"), (3, "B"), (1, "C"), (-1, "D"))
LOW_TABLE = line((-1, "A"), (-2, "B"), (-3, "C"), (-4, "D"))


@pytest.fixture(autouse=True)
def watched(session):
    """Every game of these cases is watched by the stall probe (session.py)."""
    if session is not None:
        session.watch_stalls = True


def eventually(look, timeout=5.0):
    """Whether look comes true within the timeout (a save that waited on a lock, say)."""
    end = time.monotonic() + timeout
    while not look() and time.monotonic() < end:
        time.sleep(0.1)
    return bool(look())


def eventually_holds(path, want, timeout=5.0):
    def holds():
        try:
            return path.read_bytes() == want
        except OSError:
            return False
    return eventually(holds, timeout)


def test_two_games(session):
    # Two games in one folder, each with its name window open on the same table: the second to
    # press OK files its entry where its score belongs among the first one's, and its board
    # shows both.
    (session.play / "hyo.txt").write_bytes(LOW_TABLE)
    first = session.start_game()
    first.pass_title()
    second = session.start_second_game()
    second.pass_title()
    first.miss(1)
    first.type_name("ONE")
    second.miss(1)
    second.enter_name_and_ok("TWO")
    second.expect_board(board((0, "TWO"), (-1, "A"), (-2, "B"), (-3, "C")))
    session.expect_file("hyo.txt", line((0, "TWO"), (-1, "A"), (-2, "B"), (-3, "C")))
    first.press_ok()
    first.expect_board(board((0, "TWO"), (0, "ONE"), (-1, "A"), (-2, "B")))
    session.expect_file("hyo.txt", line((0, "TWO"), (0, "ONE"), (-1, "A"), (-2, "B")))
    session.expect_files("bakyun.wav hyo.txt po.wav ガルトラン.txt")
    second.quit()
    first.quit()


def test_fifo_at_ok(session):
    # A pipe that takes hyo.txt's place while the name window is open: OK says the table was
    # not saved, at once, and leaves the pipe alone.
    table = session.play / "hyo.txt"
    table.write_bytes(TABLE)
    game = session.start_game()
    game.pass_title()
    game.miss(4)
    game.type_name("PIPE")
    table.unlink()
    os.mkfifo(table)
    game.press_ok()
    game.expect_message("読めないファイル「hyo.txt」をバックアップとして残せなかったので、得点表を保存し"
                        "ませんでした（普通のファイルではありません）。\n" + SAVED_LATER)
    game.expect_board(board((5, "A"), (3, "B"), (1, "C"), (0, "PIPE")))
    assert table.is_fifo(), "hyo.txt is no longer the pipe"
    session.expect_files("bakyun.wav hyo.txt po.wav ガルトラン.txt")
    game.expect_running()
    game.quit(told="^次の得点は得点表のファイル「hyo.txt」に保存できませんでした: 0点（PIPE）")
    assert table.is_fifo(), "hyo.txt is no longer the pipe"


def test_lock_held(session):
    # Another process holds the folder's lock and is stopped there, as a game stopped while it
    # saves: OK answers at once and says the save waits; the entry stays on the board through
    # Clear, and is saved as soon as the lock is free.
    (session.play / "hyo.txt").write_bytes(TABLE)
    game = session.start_game()
    game.pass_title()
    holder = session.hold_lock(session.play)
    game.miss(4)
    game.type_name("WAIT")
    asked = time.monotonic()
    game.press_ok()
    got = game.message()
    answered = time.monotonic() - asked
    assert got == WAITS_FOR_LOCK
    # Far below the 12 s a waiting lock took: the window never waits on it.
    print(f"OK answered in {answered * 1000:.0f} ms")
    assert answered < 5, f"OK answered after {answered:.1f} s"
    game.ok()
    wait_board = board((5, "A"), (3, "B"), (1, "C"), (0, "WAIT"))
    game.expect_board(wait_board)
    game.click("クリア")
    game.expect_board(wait_board)
    session.expect_file("hyo.txt", TABLE)
    session.release(holder)
    want = line((5, "A"), (3, "B"), (1, "C"), (0, "WAIT"))
    eventually_holds(session.play / "hyo.txt", want)
    session.expect_file("hyo.txt", want)
    game.expect_no_message()
    session.expect_files("bakyun.wav hyo.txt po.wav ガルトラン.txt")
    game.quit()


@pytest.mark.parametrize("ending", ["TERM", "HUP", "INT", "x-server"])
def test_ended_while_waiting(session, ending):
    # An entry waits for the lock (another process holds it, stopped) when the session ends
    # the game: SIGTERM and SIGHUP as a logout or shutdown sends them, SIGINT as Ctrl+C, or
    # the X server going away. The game ends within the end's short wait, saying on standard
    # error where the entry waits; the next start, the lock free, merges it and says so.
    play = session.play
    (play / "hyo.txt").write_bytes(TABLE)
    holder = session.hold_lock(play)
    game = session.start_game()
    game.pass_title()
    game.miss(4)
    game.enter_name_and_ok(ending)
    game.expect_message(WAITS_FOR_LOCK)
    game.check_stalls()
    asked = time.monotonic()
    if ending == "x-server":
        session.stop_x(session.display)
        want_status = 1  # Qt's own status for a lost display
    else:
        game.process.send_signal(getattr(signal, "SIG" + ending))
        want_status = 0
    try:
        status = game.process.wait(5)
    except subprocess.TimeoutExpired:
        pytest.fail(f"the game still runs 5 s after {ending}")
    print(f"{ending}: ended in {(time.monotonic() - asked) * 1000:.0f} ms")
    assert status == want_status, f"the game ended with status {status} after {ending}"
    left = sorted(p.name for p in play.glob("hyo.txt.unsaved.*"))
    assert len(left) == 1, f"no one file keeps the entry after {ending}: {left}"
    kept = (play / left[0]).read_bytes()
    assert kept == line((0, ending)), f"{left[0]} holds {kept!r}"
    told = f"この得点はファイル「{left[0]}」に残し、次にゲームを始めたときに得点表に入れます。"
    assert told in game.output(), f"standard error does not say where: {game.output()}"
    session.expect_file("hyo.txt", TABLE)
    session.release(holder)
    if ending == "x-server":
        session.start_x()
    game = session.start_game()
    game.pass_title()
    game.expect_message("前回のゲームが保存できなかった次の得点を、得点表のファイル「hyo.txt」に"
                        f"入れました: 0点（{ending}）")
    game.expect_board(board((5, "A"), (3, "B"), (1, "C"), (0, ending)))
    session.expect_file("hyo.txt", line((5, "A"), (3, "B"), (1, "C"), (0, ending)))
    session.expect_files("bakyun.wav hyo.txt po.wav ガルトラン.txt")
    game.quit()


def make_odd(path, kind):
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "folder":
        path.mkdir()
    elif kind == "dangling-link":
        path.symlink_to("nowhere")
    else:  # another user's file the game may not read
        path.write_text("lock\n")
        try:
            os.chown(path, 65534, 65534)
        except PermissionError:
            pass
        path.chmod(0o600)


def test_odd_lock_files(session):
    # What an older game or anyone else leaves under the lock's old name, hyo.txt.lock, put
    # there before the game starts or while the name window is open, a pipe, a folder, a link
    # to nothing or another user's file it may not read, neither holds the game up nor stops a
    # save, and stays as it was. A folder under the first backup's name is left alone too.
    play = session.play
    lock = play / "hyo.txt.lock"
    (play / "hyo.txt").write_bytes(TABLE)
    os.mkfifo(lock)
    (play / "hyo.txt.bak").mkdir()
    game = session.start_game()
    game.pass_title()
    # One game for each: what takes the name, and whether it comes during the name entry.
    for kind, when in (("fifo", "during"), ("folder", "before"), ("dangling-link", "during"),
                       ("foreign-file", "before")):
        if lock.is_dir() and not lock.is_symlink():
            lock.rmdir()
        elif lock.exists() or lock.is_symlink():
            lock.unlink()
        if when == "before":
            make_odd(lock, kind)
        game.click("クリア")
        game.miss(4)
        game.type_name(kind)
        if when == "during":
            make_odd(lock, kind)
        game.press_ok()
        want = line((5, "A"), (3, "B"), (1, "C"), (0, kind))
        eventually_holds(play / "hyo.txt", want, 2)
        session.expect_file("hyo.txt", want)
        game.expect_no_message()
        assert lock.exists() or lock.is_symlink(), f"the {kind} went"
        (play / "hyo.txt").write_bytes(TABLE)
    assert lock.is_symlink() or lock.exists(), "the last odd file went"
    assert (play / "hyo.txt.bak").is_dir(), "the folder under the backup's name changed"
    game.expect_running()
    game.quit()


def test_second_game_stopped(session):
    # Two real games in one folder. A debugger stops the second inside its save, the lock
    # held, just before its new table takes the old one's place. The first game's OK answers
    # at once and says its save waits; once the second goes on, both entries are in hyo.txt.
    # The second game has a session bus of its own, so that reading the first one's windows
    # never waits on the stopped one.
    work = session.work
    (session.play / "hyo.txt").write_bytes(LOW_TABLE)
    first = session.start_game()
    first.pass_title()
    second = session.start_second_game(own_bus=True)
    second.pass_title()
    second.miss(1)
    second.type_name("TWO")
    second.unwatched()  # stopped in its save on purpose
    debugger = session.spawn(
        ["gdb", "-p", second.pid, "-batch", "-nx", "-ex", "set pagination off",
         "-ex", "break rename", "-ex", "shell touch attached", "-ex", "continue",
         "-ex", "shell touch stopped", "-ex", "shell while [ ! -e go ]; do sleep 0.1; done"],
        work / "gdb.log", cwd=work)
    wait_until((work / "attached").exists, "the debugger to attach", 20)
    time.sleep(0.5)
    second.press_ok()
    if not eventually((work / "stopped").exists, 10):
        pytest.fail(f"the second game did not stop in its save: {(work / 'gdb.log').read_text()}")
    first.miss(1)
    first.enter_name_and_ok("ONE")
    first.expect_message(WAITS_FOR_LOCK)
    first.expect_board(board((0, "ONE"), (-1, "A"), (-2, "B"), (-3, "C")))
    (work / "go").touch()
    debugger.wait(30)
    want = line((0, "TWO"), (0, "ONE"), (-1, "A"), (-2, "B"))
    eventually_holds(session.play / "hyo.txt", want)
    session.expect_file("hyo.txt", want)
    first.click("クリア")
    first.expect_board(board((0, "TWO"), (0, "ONE"), (-1, "A"), (-2, "B")))
    session.expect_files("bakyun.wav hyo.txt po.wav ガルトラン.txt")
    second.quit()
    first.quit()


def test_hand_edited_tables(session):
    # Tables a player edited by hand, on the real game: out of order, the new score goes in by
    # score and the lowest leaves; saved by an editor as UTF-8 with a byte order mark, it reads
    # and is saved in Shift-JIS again. Through a link, what a save killed half-way left beside
    # the linked file is gone once the game has started.
    elsewhere = session.work / "elsewhere"
    elsewhere.mkdir()
    scores = elsewhere / "scores.txt"
    scores.write_bytes(line((-10, "A"), (5, "B"), (-5, "C"), (-3, "D")))
    (session.play / "hyo.txt").symlink_to(scores)
    stale = elsewhere / ".scores.txt.Xy12Z9"
    stale.touch()
    game = session.start_game()
    game.pass_title()
    assert eventually(lambda: not stale.exists(), 5), \
        "the stale temporary file is still there"
    game.expect_board(board((-10, "A"), (5, "B"), (-5, "C"), (-3, "D")))
    game.miss(2)
    game.enter_name_and_ok("NEW")
    want = line((5, "B"), (0, "NEW"), (-3, "D"), (-5, "C"))
    eventually_holds(scores, want, 2)
    assert scores.read_bytes() == want, f"not saved through the link: {scores.read_bytes()!r}"
    assert sorted(os.listdir(elsewhere)) == ["scores.txt"], \
        f"left beside the linked file: {os.listdir(elsewhere)}"
    game.quit()
    (session.play / "hyo.txt").unlink()
    (session.play / "hyo.txt").write_bytes(
        b"\xef\xbb\xbf" + '90,"山田",80,"ｶﾅ",70,"C",-5,"D"\r\n'.encode())
    game = session.start_game()
    game.pass_title()
    game.expect_board(board((90, "山田"), (80, "ｶﾅ"), (70, "C"), (-5, "D")))
    game.miss(4)
    game.enter_name_and_ok("UTF")
    want = line((90, "山田"), (80, "ｶﾅ"), (70, "C"), (0, "UTF"))
    eventually_holds(session.play / "hyo.txt", want, 2)
    session.expect_file("hyo.txt", want)
    game.quit()


def fill_disk(folder, leave=0):
    """Fills the folder's disk, then frees the bytes given again."""
    filler = folder / "filler"
    with open(filler, "wb") as f:
        try:
            while True:
                f.write(b"\0" * 65536)
                f.flush()
        except OSError:
            pass
    with open(filler, "r+b") as f:
        f.truncate(max(0, os.path.getsize(filler) - leave))


@pytest.mark.private_mounts
def test_full_disk(session):
    # A save onto a full disk says why, in the message of a failed save; hyo.txt stays as it
    # was and no temporary file is left beside it.
    tmpfs(session, "64k")
    (session.play / "hyo.txt").write_bytes(TABLE)
    game = session.start_game()
    game.pass_title()
    game.expect_board(TABLE_BOARD)
    fill_disk(session.play)
    game.miss(4)
    game.enter_name_and_ok("FULL")
    game.expect_message_like(
        r"得点表をファイル「hyo.txt」に保存できませんでした（ディスクの空きが足りないか、資源が"
        r"足りません: .+）。\n" + SAVED_LATER)
    full_board = board((5, "A"), (3, "B"), (1, "C"), (0, "FULL"))
    game.expect_board(full_board)
    session.expect_file("hyo.txt", TABLE)
    session.expect_files("bakyun.wav filler hyo.txt po.wav ガルトラン.txt")
    # Room again: the next Clear saves the entry kept on the board, without a word.
    (session.play / "filler").unlink()
    game.click("クリア")
    game.expect_board(full_board)
    session.expect_file("hyo.txt", line((5, "A"), (3, "B"), (1, "C"), (0, "FULL")))
    game.expect_no_message()
    session.expect_files("bakyun.wav hyo.txt po.wav ガルトラン.txt")
    game.expect_running()
    game.quit()


@pytest.mark.private_mounts
def test_damaged_table_no_room(session):
    # A damaged table on a disk with less room than the file takes: the first entry keeps the
    # whole file as hyo.txt.bak and replaces it.
    tmpfs(session, "128k")
    bad = garbage(16384)
    (session.play / "hyo.txt").write_bytes(bad)
    game = session.start_game()
    game.pass_title()
    game.expect_message_like(r"得点表のファイル「hyo.txt」を読み込めませんでした。.*")
    fill_disk(session.play, 8192)
    free = os.statvfs(session.play)
    assert free.f_bavail * free.f_frsize < 16384, "room for a copy"
    points = game.play_and_hit()
    game.enter_name(1, "KEPT")
    game.expect_board(board((points, "KEPT"), (0, ""), (0, ""), (0, "")))
    game.expect_no_message()
    session.expect_file("hyo.txt", line((points, "KEPT"), (0, ""), (0, ""), (0, "")))
    session.expect_file("hyo.txt.bak", bad)
    session.expect_files("bakyun.wav filler hyo.txt hyo.txt.bak po.wav ガルトラン.txt")
    game.quit()


def tmpfs(session, size):
    """The play folder on a tmpfs of the size given, seeded with the shipped files as before."""
    seeds = {name: (session.play / name).read_bytes() for name in SHIPPED_FILES.split()}
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(session.play)],
                   check=True)
    for name, data in seeds.items():
        (session.play / name).write_bytes(data)


def test_installed_folder_locked(session):
    # Another process holds the lock of the installed game's folder and is stopped there, as a
    # game stopped in its save: the game still shows its title screen at once and plays there.
    home = session.work / "home"
    command = session.install()
    folder = home / ".local/share/garutoran"
    folder.mkdir(parents=True, mode=0o700)
    holder = session.hold_lock(folder)
    asked = time.monotonic()
    game = session.start_from_menu(command, env={"HOME": str(home), "XDG_DATA_HOME": None})
    game.title_window()
    shown = time.monotonic() - asked
    print(f"the title showed {shown * 1000:.0f} ms after the start")
    assert shown < 3, f"the title showed {shown:.1f} s after the start"
    assert game.cwd() == str(folder), f"the game plays in {game.cwd()}, not in {folder}"
    assert (folder / "hyo.txt").read_bytes() == (ASSETS / "hyo.txt").read_bytes(), \
        "the shipped hyo.txt is not in the folder"
    game.pass_title()
    game.expect_board(SHIPPED_BOARD)
    session.release(holder)
    game.quit()

