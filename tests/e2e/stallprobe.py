# The window-stall probe (stallprobe.cpp) for a harness in Python: watches a program's windows
# from outside and tells the longest time its GUI thread left them unanswered.
#   probe = StallProbe(probe_binary, pid, env)   # env holds the DISPLAY
#   ...
#   probe.check(500)  # stops it; fails with the stalls seen if one was longer than 500 ms
import os
import re
import signal
import subprocess


class StallProbe:
    def __init__(self, binary, pid, env, prefix=()):
        # prefix: a command to run the probe through (as another user, say).
        self.process = subprocess.Popen([*prefix, binary, str(pid)], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        self.result = None

    def stop(self):
        """Ends the probe; (pings answered, longest stall in ms, the stall lines)."""
        if self.result is None:
            if self.process.poll() is None:
                self.process.send_signal(signal.SIGTERM)
            out, _ = self.process.communicate(timeout=10)
            m = re.search(r"^answered (\d+) longest (\d+)$", out, re.M)
            if not m:
                raise AssertionError(f"the stall probe said: {out!r}")
            stalls = [line for line in out.splitlines() if line.startswith("stall")]
            self.result = (int(m.group(1)), int(m.group(2)), stalls)
        return self.result

    def check(self, limit_ms=500):
        """Stops the probe and fails where the window went unanswered longer than limit_ms, or
        was never answered at all (no window found is no proof of none stalling)."""
        answered, longest, stalls = self.stop()
        assert answered > 0, "the stall probe never had an answer from the game's windows"
        assert longest <= limit_ms, (f"the game's windows went unanswered for {longest} ms: "
                                     + "; ".join(stalls))
        return longest


def binary():
    return os.environ.get("GARUTORAN_STALLPROBE", "")
