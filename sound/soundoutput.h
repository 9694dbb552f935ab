#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A sound decoded once from its file: 16-bit samples, the channels of a frame side by side.
struct DecodedSound {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
    int64_t durationMs() const { return rate > 0 ? frames() * 1000 / rate : 0; }
};

// The sound a 16-bit PCM WAV file holds, or nullptr for bytes that hold none. A data chunk cut
// short by the end of the file gives what is there.
std::shared_ptr<const DecodedSound> decodeWave(const QByteArray &file);

// Rate and channels of an output stream.
struct StreamFormat {
    int rate = 0;
    int channels = 0;
};

// The sound an output plays, from where it has got to, converted to the output's format on the
// way (the game's files share one format, which the output takes: then it is a plain copy).
class Voice {
public:
    explicit Voice(StreamFormat format) : format_(format) {}

    // Starts a sound from its beginning, or silence for nullptr; returns the sound it replaces,
    // for the caller to let go of where freeing memory does no harm.
    std::shared_ptr<const DecodedSound> start(std::shared_ptr<const DecodedSound> sound);

    // Writes frames of the output's format into out: the sound while it lasts, then silence.
    void render(int16_t *out, int64_t frames);

    bool playing() const { return sound_ && position_ < end_; }
    // Frames of the output's format still to come.
    int64_t remainingFrames() const;

private:
    StreamFormat format_;
    std::shared_ptr<const DecodedSound> sound_;
    // Positions in the sound in 1/65536 of its frames, so that any rate converts.
    uint64_t position_ = 0, end_ = 0, step_ = 0;
};

// Where the sounds go: a stream of a sound server, or a sound device, kept open for the next
// sound. Its calls come from one thread.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Plays the sound from its start, cutting the one still playing (nullptr only cuts);
    // returns at once. False where the output no longer works.
    virtual bool play(std::shared_ptr<const DecodedSound> sound) = 0;

    // No sound is expected for a while: lets the server's sink or the device rest (suspend).
    // The next play wakes it.
    virtual void rest() = 0;

    // False once the server went away or the device failed: the output is to be made afresh.
    virtual bool isAlive() const = 0;

    // Whether the output is a sound server's rather than a device opened directly.
    virtual bool isServer() const = 0;
};

// A native PipeWire stream that asks for a short period of the graph; nullptr and the reason
// where there is no PipeWire server to play on.
std::unique_ptr<SoundOutput> openPipeWireOutput(StreamFormat format, QString *reason);

// Whether a PipeWire server's socket is where libpipewire would connect (PIPEWIRE_REMOTE, by
// default pipewire-0 in the runtime folder): told without loading the library or starting its
// threads, which a machine without the server would otherwise pay for at every sound.
bool pipeWireServerFindable();

// A PulseAudio playback stream with a small target length (libpulse is loaded at this call,
// where a server can be found). The server the X display names is given by the caller.
std::unique_ptr<SoundOutput>
openPulseOutput(StreamFormat format, const QByteArray &pulseServerOfDisplay, QString *reason);

// The PulseAudio server to connect to, told without loading libpulse: libpulse cannot be
// unloaded again, nor the libraries and codecs it brings, so that a desktop without PulseAudio
// would keep them for nothing. An empty name where libpulse finds a server itself (PULSE_SERVER,
// the session's or the system's socket); the X display's where only the display names one
// (libpulse does not look there itself); none where there is no server to find. libpulse is
// never asked to start one.
std::optional<QByteArray> pulseServerToConnect(const QByteArray &pulseServerOfDisplay);

// ALSA's default device, for a machine without a sound server (libasound loaded at this call,
// where there is a sound device or an ALSA configuration of the machine's own).
std::unique_ptr<SoundOutput> openAlsaOutput(StreamFormat format, QString *reason);
