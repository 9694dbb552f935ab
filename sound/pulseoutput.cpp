// The sounds on a PulseAudio server. libpulse and the codecs it brings are loaded only here,
// on a desktop that needs them, so that neither start-up nor a PipeWire desktop pays for them.
#include "sound/runtimelibrary.h"
#include "sound/soundoutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The stream's target length: the server takes the sound as soon as this is due.
constexpr pa_usec_t TargetLengthUs = 10000;

#define GARUTORAN_PULSE_FUNCTIONS(F)                                                               \
    F(pa_threaded_mainloop_new)                                                                    \
    F(pa_threaded_mainloop_free)                                                                   \
    F(pa_threaded_mainloop_start)                                                                  \
    F(pa_threaded_mainloop_stop)                                                                   \
    F(pa_threaded_mainloop_lock)                                                                   \
    F(pa_threaded_mainloop_unlock)                                                                 \
    F(pa_threaded_mainloop_wait)                                                                   \
    F(pa_threaded_mainloop_signal)                                                                 \
    F(pa_threaded_mainloop_get_api)                                                                \
    F(pa_proplist_new)                                                                             \
    F(pa_proplist_sets)                                                                            \
    F(pa_proplist_free)                                                                            \
    F(pa_context_new_with_proplist)                                                                \
    F(pa_context_set_state_callback)                                                               \
    F(pa_context_connect)                                                                          \
    F(pa_context_disconnect)                                                                       \
    F(pa_context_unref)                                                                            \
    F(pa_context_get_state)                                                                        \
    F(pa_context_errno)                                                                            \
    F(pa_stream_new_with_proplist)                                                                 \
    F(pa_stream_set_state_callback)                                                                \
    F(pa_stream_set_write_callback)                                                                \
    F(pa_stream_connect_playback)                                                                  \
    F(pa_stream_disconnect)                                                                        \
    F(pa_stream_unref)                                                                             \
    F(pa_stream_get_state)                                                                         \
    F(pa_stream_write)                                                                             \
    F(pa_stream_cork)                                                                              \
    F(pa_stream_flush)                                                                             \
    F(pa_operation_unref)                                                                          \
    F(pa_usec_to_bytes)                                                                            \
    F(pa_strerror)

// The functions of libpulse the output calls.
GARUTORAN_RUNTIME_LIBRARY(PulseLibrary, "libpulse.so.0", GARUTORAN_PULSE_FUNCTIONS)

class PulseOutput : public SoundOutput {
public:
    PulseOutput(std::shared_ptr<const PulseLibrary> library, StreamFormat format)
        : library_(std::move(library)), pa_(*library_), format_(format), voice_(format) {}
    ~PulseOutput() override;

    // On the server named, or the one libpulse finds itself for an empty name.
    bool open(const QByteArray &server, QString *reason);
    bool play(std::shared_ptr<const DecodedSound> sound) override;
    void rest() override;
    bool isAlive() const override;
    bool isServer() const override { return true; }

private:
    static void onContextState(pa_context *context, void *data);
    static void onStreamState(pa_stream *stream, void *data);
    static void onWritable(pa_stream *stream, size_t bytes, void *data);
    // Hands the server what the voice has left, up to the bytes given; locked.
    void write(size_t bytes, pa_seek_mode_t seek);
    void cork(bool corked);

    // Kept open until the output is gone: declared first, so that it is closed last.
    const std::shared_ptr<const PulseLibrary> library_;
    const PulseLibrary &pa_;
    StreamFormat format_;
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
    bool corked_ = false;
    Voice voice_; // the loop's, under its lock
};

PulseOutput::~PulseOutput() {
    if (!loop_)
        return;
    pa_.pa_threaded_mainloop_lock(loop_);
    if (stream_) {
        pa_.pa_stream_disconnect(stream_);
        pa_.pa_stream_unref(stream_);
    }
    if (context_) {
        pa_.pa_context_disconnect(context_);
        pa_.pa_context_unref(context_);
    }
    pa_.pa_threaded_mainloop_unlock(loop_);
    pa_.pa_threaded_mainloop_stop(loop_);
    pa_.pa_threaded_mainloop_free(loop_);
}

void PulseOutput::onContextState(pa_context *, void *data) {
    auto *self = static_cast<PulseOutput *>(data);
    self->pa_.pa_threaded_mainloop_signal(self->loop_, 0);
}

void PulseOutput::onStreamState(pa_stream *, void *data) {
    auto *self = static_cast<PulseOutput *>(data);
    self->pa_.pa_threaded_mainloop_signal(self->loop_, 0);
}

void PulseOutput::onWritable(pa_stream *, size_t bytes, void *data) {
    static_cast<PulseOutput *>(data)->write(bytes, PA_SEEK_RELATIVE);
}

void PulseOutput::write(size_t bytes, pa_seek_mode_t seek) {
    const size_t frameBytes = size_t(format_.channels) * sizeof(int16_t);
    int64_t frames = std::min<int64_t>(voice_.remainingFrames(), int64_t(bytes / frameBytes));
    if (frames <= 0)
        return;
    std::vector<int16_t> block(size_t(frames) * size_t(format_.channels));
    voice_.render(block.data(), frames);
    pa_.pa_stream_write(stream_, block.data(), block.size() * sizeof(int16_t), nullptr, 0, seek);
}

bool PulseOutput::isAlive() const {
    pa_.pa_threaded_mainloop_lock(loop_);
    const bool alive = PA_CONTEXT_IS_GOOD(pa_.pa_context_get_state(context_)) &&
                       PA_STREAM_IS_GOOD(pa_.pa_stream_get_state(stream_));
    pa_.pa_threaded_mainloop_unlock(loop_);
    return alive;
}

bool PulseOutput::open(const QByteArray &server, QString *reason) {
    loop_ = pa_.pa_threaded_mainloop_new();
    if (!loop_ || pa_.pa_threaded_mainloop_start(loop_) < 0) {
        *reason = QStringLiteral("PulseAudio could not be set up");
        return false;
    }
    pa_.pa_threaded_mainloop_lock(loop_);
    // The name a sound settings window shows, in the player's language.
    const QByteArray name = QCoreApplication::translate("Sound", "ガルトラン").toUtf8();
    pa_proplist *properties = pa_.pa_proplist_new();
    if (!properties) {
        pa_.pa_threaded_mainloop_unlock(loop_);
        *reason = QStringLiteral("PulseAudio could not be set up");
        return false;
    }
    pa_.pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, name.constData());
    pa_.pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "io.github.garutoran.Garutoran");
    pa_.pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME,
                         "io.github.garutoran.Garutoran");
    context_ = pa_.pa_context_new_with_proplist(pa_.pa_threaded_mainloop_get_api(loop_), nullptr,
                                                properties);
    bool ready = context_ != nullptr;
    if (ready) {
        pa_.pa_context_set_state_callback(context_, onContextState, this);
        ready = pa_.pa_context_connect(context_, server.isEmpty() ? nullptr : server.constData(),
                                       PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    }
    while (ready && pa_.pa_context_get_state(context_) != PA_CONTEXT_READY) {
        ready = PA_CONTEXT_IS_GOOD(pa_.pa_context_get_state(context_));
        if (ready)
            pa_.pa_threaded_mainloop_wait(loop_);
    }
    const pa_sample_spec sampleFormat = {PA_SAMPLE_S16LE, uint32_t(format_.rate),
                                         uint8_t(format_.channels)};
    if (ready) {
        pa_.pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
        stream_ = pa_.pa_stream_new_with_proplist(context_, name.constData(), &sampleFormat,
                                                  nullptr, properties);
        // No stream for a format the server cannot map to its channels: said, not played.
        ready = stream_ != nullptr;
    }
    if (ready) {
        pa_.pa_stream_set_state_callback(stream_, onStreamState, this);
        pa_.pa_stream_set_write_callback(stream_, onWritable, this);
        // No prebuffering: a sound plays as soon as it is written, and the stream never
        // stops for want of data; room for a whole sound at once.
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(pa_.pa_usec_to_bytes(TargetLengthUs, &sampleFormat));
        attributes.prebuf = 0;
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        ready = pa_.pa_stream_connect_playback(stream_, nullptr, &attributes,
                                               PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0;
        while (ready && pa_.pa_stream_get_state(stream_) != PA_STREAM_READY) {
            ready = PA_STREAM_IS_GOOD(pa_.pa_stream_get_state(stream_));
            if (ready)
                pa_.pa_threaded_mainloop_wait(loop_);
        }
    }
    pa_.pa_proplist_free(properties);
    if (!ready)
        *reason = context_ ? QString::fromUtf8(pa_.pa_strerror(pa_.pa_context_errno(context_)))
                           : QStringLiteral("PulseAudio could not be set up");
    pa_.pa_threaded_mainloop_unlock(loop_);
    return ready;
}

void PulseOutput::cork(bool corked) {
    if (corked_ == corked)
        return;
    if (pa_operation *operation = pa_.pa_stream_cork(stream_, corked, nullptr, nullptr))
        pa_.pa_operation_unref(operation);
    corked_ = corked;
}

bool PulseOutput::play(std::shared_ptr<const DecodedSound> sound) {
    if (!isAlive())
        return false;
    pa_.pa_threaded_mainloop_lock(loop_);
    voice_.start(std::move(sound));
    // What the server still holds of the last sound goes; the new one follows at once, whole,
    // so that the server plays it through however busy the machine. A very long one follows
    // as the server asks for more.
    // Both commands pass through the ring of about 32 KiB that libpulse shares with a local
    // server: its pages become resident one by one as sounds are played, until it has gone
    // round once (some 400 sounds), and then stay as they are.
    if (pa_operation *operation = pa_.pa_stream_flush(stream_, nullptr, nullptr))
        pa_.pa_operation_unref(operation);
    write(1 << 20, PA_SEEK_RELATIVE_ON_READ);
    cork(false);
    pa_.pa_threaded_mainloop_unlock(loop_);
    return true;
}

void PulseOutput::rest() {
    // A corked stream does not keep the sink from suspending.
    pa_.pa_threaded_mainloop_lock(loop_);
    cork(true);
    pa_.pa_threaded_mainloop_unlock(loop_);
}

} // namespace

std::optional<QByteArray> pulseServerToConnect(const QByteArray &pulseServerOfDisplay) {
    // The session's socket in the runtime folder libpulse would use, or the system's.
    QString runtime = qEnvironmentVariable("PULSE_RUNTIME_PATH");
    if (runtime.isEmpty() && !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        runtime = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse");
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER") ||
        (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/native"))) ||
        QFileInfo::exists(QStringLiteral("/run/pulse/native")))
        return QByteArray();
    if (!pulseServerOfDisplay.isEmpty())
        return pulseServerOfDisplay;
    return std::nullopt;
}

std::unique_ptr<SoundOutput>
openPulseOutput(StreamFormat format, const QByteArray &pulseServerOfDisplay, QString *reason) {
    const std::optional<QByteArray> server = pulseServerToConnect(pulseServerOfDisplay);
    if (!server) {
        *reason = QStringLiteral("no PulseAudio server");
        return nullptr;
    }
    std::shared_ptr<const PulseLibrary> pa = loadPulseLibrary();
    if (!pa) {
        *reason = QStringLiteral("no libpulse");
        return nullptr;
    }
    auto output = std::make_unique<PulseOutput>(std::move(pa), format);
    if (!output->open(*server, reason))
        return nullptr;
    return output;
}
