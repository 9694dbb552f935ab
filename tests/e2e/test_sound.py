"""The game on real sound servers, PulseAudio and PipeWire, each with a null sink whose monitor
is recorded: every sound heard whole and in order, a new sound stopping the one still playing,
the server restarted under a running game, and sound files missing or broken."""
import math
import shutil
import struct
import time
import wave

import pytest

from session import ASSETS, SoundServer, heard_length, line, near

FULL_TABLE = line((100, "A"), (100, "B"), (100, "C"), (100, "D"))
KINDS = ["pulseaudio", "pipewire"]


def test_missing_sound(session):
    # A missing shot sound and a pop-up sound that is no WAV are never an error, and sound
    # nothing on a real sound server.
    play = session.play
    (play / "hyo.txt").write_bytes(FULL_TABLE)
    (play / "bakyun.wav").unlink()
    (play / "po.wav").write_bytes((ASSETS / "hyo.txt").read_bytes()[:1000])
    sound = SoundServer(session, "pulseaudio").start()
    heard = sound.record("heard", 300)
    game = session.start_game()
    game.pass_title()
    game.click("はじめ")
    game.ui("shoot", "any", "10")
    game.score()
    assert game.windows() == "frame: ガルトラン", f"windows open: {game.windows()}"
    session.expect_files("hyo.txt po.wav ガルトラン.txt")
    game.expect_running()
    game.quit()
    sound.stop_recording()
    assert heard.sounds() == [], f"sounds were heard: {heard.sounds()}"


class Ears:
    """Tells the sounds of a recording by their lengths: "pop" or "shot" for one heard whole,
    "dropped" for one heard short while the server said it missed a cycle (from 50 ms before the
    sound to 50 ms after its end), else how long it was heard."""

    def __init__(self, play):
        self.shot = heard_length(play / "bakyun.wav")
        self.pop = heard_length(play / "po.wav")

    def tell(self, recording):
        xruns = recording.xruns()
        told = []
        for onset, length, heard in recording.sounds():
            if near(heard, self.pop):
                told.append("pop")
            elif near(heard, self.shot):
                told.append("shot")
            elif any(onset - 50 < at < onset + length + 50 for at in xruns):
                told.append("dropped")
            else:
                told.append(f"{heard:g}ms")
        return told

    def play_and_hear(self, sound, game, recording, pop_ups, want=()):
        """With the recording running, plays games until at least the pop-ups given have come,
        each ending in a shot on the gunman once his pop-up sound has ended, and checks that
        every sound since the recording started was heard whole, in order; the sounds expected
        before the first game may be given. A sound the server dropped stands for the one
        expected there; how many were dropped."""
        want, came = list(want), 0
        while came < pop_ups:
            started = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
            n = int(game.ui("start-and-shoot", "0.4").split()[0])
            print(f"はじめ at {started:.0f} ms")
            game.score()
            game.click("クリア")
            came += n
            want += ["pop"] * n + ["shot"]
        time.sleep(1)
        sound.stop_recording()
        got = self.tell(recording)
        print("heard:", " ".join(got))
        mismatch = (f"expected the sounds {want}, heard {got} "
                    f"(pop-up {self.pop:g} ms, shot {self.shot:g} ms):\n"
                    + recording.path.read_text())
        assert len(got) == len(want), mismatch
        assert all(g in (w, "dropped") for g, w in zip(got, want)), mismatch
        return got.count("dropped")

    def hear_whole(self, sound, game, recording, pop_ups, want=()):
        """The same, then as many sounds again as the server dropped, up to three times."""
        dropped = self.play_and_hear(sound, game, recording, pop_ups, want)
        for _ in range(3):
            if not dropped:
                return
            print(f"the server dropped {dropped} sounds: hearing as many again")
            dropped = self.play_and_hear(sound, game, sound.record("heard", 300), dropped)
        pytest.fail("the server dropped sounds in every try")


def write_tone(path, seconds):
    """A long quiet tone of 440 Hz."""
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i / 22050 * 2 * math.pi * 440)))
                               for i in range(22050 * seconds)))


@pytest.mark.parametrize("kind", KINDS)
def test_sound(session, kind):
    # On a real sound server: the title's OK brings the shot, every pop-up the pop-up sound, a
    # hit the shot, each heard whole; a new sound stops the one still playing.
    play = session.play
    (play / "hyo.txt").write_bytes(FULL_TABLE)
    sound = SoundServer(session, kind).start()
    ears = Ears(play)

    # First a long quiet tone as the shot: the first pop-up comes while it still sounds.
    shutil.copy(play / "bakyun.wav", session.work / "shot.wav")
    write_tone(play / "bakyun.wav", 12)
    tone = sound.record("tone", 300)
    loud = sound.record("loud", 10000)  # the pop-up sound only, not the quieter tone
    game = session.start_game()
    game.pass_title()
    game.click("はじめ")
    game.ui("await-figure", "8")  # the first pop-up
    time.sleep(0.5)
    game.quit()
    sound.stop_recording()
    # Whether the pop-up sound is whole is told by the real sounds below; here it is only found.
    pops = loud.sounds()
    assert len(pops) == 1, f"expected one pop-up sound: {loud.path.read_text()}"
    pop_at, pop_length, _ = pops[0]
    # The tone ends, long before its 12 s, where the pop-up sound that cut it starts (PulseAudio:
    # the two run into one; PipeWire starts the new sound a little after it stopped the old),
    # and nothing of it sounds after.
    tones = tone.sounds()
    assert tones and len(tones) <= 2, f"the tone: {tones}"
    at, length, _ = tones[0]
    assert (all(onset >= pop_at - 20 for onset, _, _ in tones[1:]) and length < 9000
            and pop_at - 100 < at + length < pop_at + pop_length + 100), \
        f"the tone did not stop at the pop-up: heard {tones}, the pop-up at {pop_at} for " \
        f"{pop_length} ms"

    # Then the real sounds, over games enough for ten pop-ups; as many again as the server
    # dropped, up to three times.
    shutil.copy(session.work / "shot.wav", play / "bakyun.wav")
    heard = sound.record("heard", 300)
    game = session.start_game()
    game.pass_title()
    ears.hear_whole(sound, game, heard, 10, ["shot"])
    game.quit()
    # With a sound device a start prints nothing.
    assert game.output() == "", f"the game printed: {game.output()}"


@pytest.mark.parametrize("kind", KINDS)
def test_sound_restart(session, kind):
    # The sound server restarts under a running game, as a desktop may restart it: the game
    # plays again from the first sound after it is back, each sound heard whole.
    (session.play / "hyo.txt").write_bytes(FULL_TABLE)
    sound = SoundServer(session, kind).start()
    ears = Ears(session.play)
    heard = sound.record("heard", 300)
    game = session.start_game()
    game.pass_title()
    game.extents()  # the main window is up, the title's shot has ended
    time.sleep(0.5)
    sound.stop()
    got = ears.tell(heard)
    assert got == ["shot"], f"before the restart, expected the shot, heard {got}"
    sound.start()
    ears.hear_whole(sound, game, sound.record("heard", 300), 1)
    game.quit()
    assert game.output() == "", f"the game printed: {game.output()}"
