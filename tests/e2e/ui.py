#!/usr/bin/python3
# Reads the running game's windows through the accessibility tree and clicks its controls with
# xdotool, as a player would. One command per call; each waits a while for what it needs and
# fails with a message if it never comes.
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

APP = "garutoran"
# The captions as the game's language has them (Japanese unless a case says otherwise).
TITLE = os.environ.get("GARUTORAN_E2E_TITLE", "ナブレク")  # every message box
# The main window, the title screen and the help window.
MAIN = os.environ.get("GARUTORAN_E2E_MAIN", "ガルトラン")
WAIT = 30.0
# Qt gives the accessibility tree its sizes and places in device-independent pixels; the
# pointer moves in the screen's.
SCALE = float(os.environ.get("QT_SCALE_FACTOR", "1"))


def app():
    # With two games running, GARUTORAN_E2E_PID says which one is meant.
    pid = int(os.environ.get("GARUTORAN_E2E_PID") or 0)
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(i)
        if child is not None and child.get_name() == APP and (
                not pid or child.get_process_id() == pid):
            # Without the cache every look is fresh: windows come and go between two looks.
            child.set_cache_mask(Atspi.Cache.NONE)
            return child
    return None


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def windows():
    """The showing top-level windows of the game: (role, name, node)."""
    root = app()
    if root is None:
        return []
    found = []
    for i in range(root.get_child_count()):
        w = root.get_child_at_index(i)
        try:
            if w is not None and showing(w):
                found.append((w.get_role_name(), w.get_name(), w))
        except GLib.Error:
            continue  # the window went between the listing and the look: it shows no more
    return found


def wait_for(look, what, timeout=WAIT):
    end = time.monotonic() + timeout
    while True:
        try:
            result = look()
        except GLib.Error:
            result = None  # a window went away while it was read
        if result is not None:
            return result
        if time.monotonic() > end:
            sys.exit(f"ui.py: {what} did not come within {timeout:.0f} s")
        time.sleep(0.02)


def is_message(role, name):
    # A box that informs is a dialog, one that tells of a failure an alert.
    return role in ("alert", "dialog") and name == TITLE


def message():
    for role, name, w in windows():
        if is_message(role, name):
            return w
    return None


def has_menu_bar(node):
    return any(n.get_role_name() == "menu bar" for n in walk(node))


def window(name):
    """The window with that name; "main" is the main window, the frame with the menu bar,
    whose caption the title screen and the help window share: their names begin with it, so
    that the caption finds them too."""
    for role, wname, w in windows():
        if is_message(role, wname):
            continue
        wanted = MAIN if name == "main" else name
        if wname != wanted and not wname.startswith(wanted + " "):
            continue
        if (name == "main") == (role == "frame" and has_menu_bar(w)):
            return w
    return None


def control(name, within):
    """The first showing control with the name, in the window named `within`, or in the
    message box if `within` is the message title."""
    w = message() if within == TITLE else window(within)
    if w is None:
        return None
    for node in walk(w):
        if node.get_name() == name and showing(node) and node.get_role_name() != "label":
            return node
    return None


def text_box(within):
    w = window(within)
    for node in walk(w) if w else []:
        if node.get_role_name() == "text" and showing(node):
            return node
    return None


def extents(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return [round(v * SCALE) for v in (e.x, e.y, e.width, e.height)]


def click_at(node):
    x, y, width, height = extents(node)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2),
                    "click", "1"], check=True)


def range_images():
    w = window("main")
    if w is None:
        return None
    # The range is the filler that holds the three pictures: gunman, civilian, mark.
    for node in walk(w):
        if node.get_role_name() == "filler" and node.get_child_count() == 3:
            return [node.get_child_at_index(i) for i in range(3)], node
    return None


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "message":
        # Prints the text of the message box once it shows.
        box = wait_for(message, "a message box")
        texts = [n.get_name() for n in walk(box) if n.get_role_name() == "label"]
        print("\n".join(t for t in texts if t))
    elif command == "ok":
        # Presses OK in the message box and waits until that box is gone.
        box = wait_for(message, "a message box")
        path = box.path
        click_at(wait_for(lambda: control("OK", TITLE), "OK in the message box"))
        wait_for(lambda: None if any(w.path == path for _, _, w in windows()) else True,
                 "the message box to go")
    elif command == "click":
        # click NAME WINDOW: clicks the control with that name in that window.
        click_at(wait_for(lambda: control(args[0], args[1]), f"{args[0]} in {args[1]}"))
    elif command == "tree":
        # The accessibility tree of the game's showing windows: role, name, description and
        # what labels a node, indented by depth.
        def show(node, depth):
            if not showing(node):
                return
            labelled = [r.get_target(0).get_name() for r in node.get_relation_set()
                        if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
            extra = f" labelled-by={labelled[0]}" if labelled else ""
            desc = node.get_description()
            print("  " * depth + f"{node.get_role_name()} [{node.get_name()}]"
                  + (f" ({desc})" if desc else "") + extra)
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is not None:
                    show(child, depth + 1)
        for _, _, w in windows():
            show(w, 0)
    elif command == "activate":
        # activate NAME WINDOW: presses the control by its accessible action, where no pointer
        # can reach it (a headless Wayland compositor).
        node = wait_for(lambda: control(args[0], args[1]), f"{args[0]} in {args[1]}")
        node.get_action_iface().do_action(0)
    elif command == "windows":
        # The names of the game's showing windows, one a line.
        for role, name, _ in windows():
            print(f"{role}: {name}")
    elif command == "labels":
        # The captions of the labels in a window, one a line.
        w = wait_for(lambda: window(args[0]), args[0])
        for node in walk(w):
            if node.get_role_name() == "label" and showing(node):
                print(node.get_name())
    elif command == "type":
        # type WINDOW TEXT: clicks into the first text box of the window and types the text.
        click_at(wait_for(lambda: text_box(args[0]), f"a text box in {args[0]}"))
        subprocess.run(["xdotool", "type", "--delay", "30", args[1]], check=True)
    elif command == "text":
        # The text of the first text box in a window.
        node = wait_for(lambda: text_box(args[0]), f"a text box in {args[0]}")
        sys.stdout.write(node.get_text_iface().get_text(0, -1))
    elif command == "shoot":
        # shoot gunman|any: waits until the gunman (or any figure) is up on the range and
        # clicks him.
        def target():
            found = range_images()
            if found is None:
                return None
            gunman, civilian, _ = found[0]
            if showing(gunman):
                return gunman
            if args[0] == "any" and showing(civilian):
                return civilian
            return None
        click_at(wait_for(target, "a figure on the range", timeout=float(args[1])))
    elif command == "extents":
        # extents alert|main: the screen rectangle of the message box or the main window.
        w = wait_for(message if args[0] == "alert" else lambda: window("main"), args[0])
        print(*extents(w))
    elif command == "await-figure":
        # Waits until a figure is up on the range.
        wait_for(lambda: True if (found := range_images()) and any(map(showing, found[0][:2]))
                 else None, "a figure on the range", timeout=float(args[0]))
    elif command == "start-and-shoot":
        # start-and-shoot DELAY: presses はじめ, waits for the gunman, prints at which pop-up he
        # came (the pop-ups come every 3.2 s) and the clock time he was seen at, and shoots him
        # DELAY seconds after he showed.
        click_at(wait_for(lambda: control("はじめ", "main"), "はじめ in main"))
        started = time.monotonic()

        def gunman():
            found = range_images()
            return found[0][0] if found is not None and showing(found[0][0]) else None
        target = wait_for(gunman, "the gunman", timeout=40.0)
        print(round((time.monotonic() - started) / 3.2), f"{time.time():.3f}")
        time.sleep(float(args[0]))
        click_at(target)
    elif command == "shoot-range":
        # Clicks the empty range, away from the figures.
        found = wait_for(range_images, "the range")
        x, y, _, height = extents(found[1])
        subprocess.run(["xdotool", "mousemove", str(x + 5), str(y + height - 5), "click", "1"],
                       check=True)
    else:
        sys.exit(f"ui.py: unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
