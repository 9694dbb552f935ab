"""Fixtures of the end-to-end cases (session.py holds what they start). A case marked
private_mounts runs again in a mount namespace of its own, which the game inherits; one marked
as_nobody runs again, as root, as the user nobody: as root it could read what a player may not.
A case that cannot be set up so fails with the reason."""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

import session as e2e

INNER = "GARUTORAN_E2E_INNER"
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def pytest_configure(config):
    config.addinivalue_line("markers", "private_mounts: runs in a mount namespace of its own")
    config.addinivalue_line("markers", "as_nobody: runs as the user nobody when run as root")
    config.addinivalue_line("markers", "screen(GEOMETRY): the first X server's screen")
    config.addinivalue_line("markers", "window_manager: openbox on the first X server")


def outer_run(item):
    """How the case must run again, as (command prefix, environment, folder of the copy the
    case runs from or None), or None where it runs here."""
    if os.environ.get(INNER):
        return None
    env = dict(os.environ, **{INNER: "1"})
    if item.get_closest_marker("private_mounts"):
        if os.getuid() == 0 and subprocess.run(["unshare", "-m", "true"]).returncode == 0:
            return ["unshare", "-m"], env, None
        if subprocess.run(["unshare", "--user", "--map-root-user", "-m", "true"]).returncode == 0:
            return ["unshare", "--user", "--map-root-user", "-m"], env, None
        pytest.fail("cannot make a mount namespace here (unshare -m, as root or in a user "
                    "namespace)")
    if item.get_closest_marker("as_nobody") and os.getuid() == 0:
        env.update(HOME="/nonexistent", TMPDIR="/tmp", PYTHONDONTWRITEBYTECODE="1")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        reachable = subprocess.run(
            [*NOBODY, "test", "-x", str(e2e.GAME.resolve()), "-a", "-r", str(e2e.HERE / "ui.py"),
             "-a", "-r", str(e2e.ASSETS / "po.wav")]).returncode == 0
        if reachable:
            return NOBODY, env, None
        # A checkout or build nobody can reach (under a home folder at 0700, say): the case
        # runs from a copy in a folder of its own that nobody may enter.
        copy = Path(tempfile.mkdtemp(prefix="garutoran-e2e-nobody."))
        shutil.copytree(e2e.HERE, copy / "e2e", ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copy(e2e.GAME.resolve(), copy / "garutoran")
        shutil.copytree(e2e.ASSETS, copy / "assets")
        subprocess.run(["chmod", "-R", "a+rX", str(copy)], check=True)
        env.update(GARUTORAN_GAME=str(copy / "garutoran"), GARUTORAN_ASSETS=str(copy / "assets"))
        return NOBODY, env, copy
    return None


def pytest_pyfunc_call(pyfuncitem):
    run = outer_run(pyfuncitem)
    if run is None:
        return None
    prefix, env, copy = run
    module = Path(pyfuncitem.path)
    if copy:
        module = copy / "e2e" / module.name
    try:
        status = subprocess.run([*prefix, sys.executable, "-m", "pytest", "-q", "-s",
                                 "-p", "no:cacheprovider", f"{module}::{pyfuncitem.name}"],
                                env=env, cwd=copy or None).returncode
    finally:
        if copy:
            shutil.rmtree(copy, ignore_errors=True)
    assert status == 0, f"the case, run again ({' '.join(prefix)}), failed: status {status}"
    return True


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    if report.when == "call":
        item.failed_call = report.failed


@pytest.fixture
def session(request):
    """The case's session bus, its first X server (with openbox where the case is marked
    window_manager, else with no window manager) and its play
    folder with the shipped files; every process started through it ends with the case. A
    failing case leaves its screen as e2e-CASE.png where it ran and prints the games' output."""
    if outer_run(request.node) is not None:
        yield None  # the case runs again elsewhere
        return
    work = e2e.make_work()
    s = e2e.Session(work)
    try:
        screen = request.node.get_closest_marker("screen")
        if screen:
            s.screen = screen.args[0]
        display = s.start_x()
        if request.node.get_closest_marker("window_manager"):
            s.start_openbox(display)
        yield s
    finally:
        if getattr(request.node, "failed_call", False):
            picture = Path.cwd() / f"e2e-{request.node.name}.png"
            if s.xservers and s.screenshot(picture):
                print(f"the screen at that moment: {picture}")
            print(s.logs())
        s.stop()
        e2e.remove_work(work)
