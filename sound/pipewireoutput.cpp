// The sounds on a PipeWire server, natively: through its PulseAudio service a stream sounds
// no sooner than the service's own period (about 16 ms), whatever it asks for.
#include "sound/runtimelibrary.h"
#include "sound/soundoutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <pipewire/pipewire.h>
#include <spa/node/io.h>
#include <spa/param/audio/format-utils.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

#define GARUTORAN_PIPEWIRE_FUNCTIONS(F)                                                            \
    F(pw_init)                                                                                     \
    F(pw_deinit)                                                                                   \
    F(pw_context_new)                                                                              \
    F(pw_context_connect)                                                                          \
    F(pw_context_destroy)                                                                          \
    F(pw_core_disconnect)                                                                          \
    F(pw_properties_new)                                                                           \
    F(pw_stream_new)                                                                               \
    F(pw_stream_add_listener)                                                                      \
    F(pw_stream_connect)                                                                           \
    F(pw_stream_dequeue_buffer)                                                                    \
    F(pw_stream_queue_buffer)                                                                      \
    F(pw_stream_set_active)                                                                        \
    F(pw_stream_destroy)                                                                           \
    F(pw_thread_loop_new)                                                                          \
    F(pw_thread_loop_get_loop)                                                                     \
    F(pw_thread_loop_get_time)                                                                     \
    F(pw_thread_loop_start)                                                                        \
    F(pw_thread_loop_stop)                                                                         \
    F(pw_thread_loop_lock)                                                                         \
    F(pw_thread_loop_unlock)                                                                       \
    F(pw_thread_loop_signal)                                                                       \
    F(pw_thread_loop_timed_wait_full)                                                              \
    F(pw_thread_loop_destroy)

// The functions of libpipewire the output calls.
GARUTORAN_RUNTIME_LIBRARY(PipeWireLibrary, "libpipewire-0.3.so.0", GARUTORAN_PIPEWIRE_FUNCTIONS)

// libpipewire, set up (its support plugins loaded) for as long as an output uses it.
std::shared_ptr<const PipeWireLibrary> setUpPipeWire() {
    return loadWithSetUp<PipeWireLibrary>(
        loadPipeWireLibrary, [](const PipeWireLibrary &pw) { pw.pw_init(nullptr, nullptr); },
        [](const PipeWireLibrary &pw) { pw.pw_deinit(); });
}

// The period the stream asks of the graph while it plays: 5.3 ms, so that a sound starts in
// the next cycle or the one after. At 128 frames the sink lost whole cycles of the sounds now
// and then, though the graph reported none missed.
constexpr const char *PeriodOfTheGraph = "256/48000";
// The graph's own rate: the stream plays at it, converted by the voice, so that the server
// resamples nothing (its resampler at a period this short lost samples of every sound).
constexpr int RateOfTheGraph = 48000;
// How long a new connection may take to reach the sink, in ms.
constexpr int64_t ConnectTimeoutMs = 2000;

class PipeWireOutput : public SoundOutput {
public:
    PipeWireOutput(std::shared_ptr<const PipeWireLibrary> library, StreamFormat format)
        : library_(std::move(library)), pw_(*library_), format_{RateOfTheGraph, format.channels},
          voice_(format_) {}
    ~PipeWireOutput() override;

    bool open(QString *reason);
    bool play(std::shared_ptr<const DecodedSound> sound) override;
    void rest() override;
    bool isAlive() const override { return alive_; }
    bool isServer() const override { return true; }

private:
    static void onCoreError(void *data, uint32_t id, int seq, int res, const char *message);
    static void onStateChanged(void *data, pw_stream_state old, pw_stream_state state,
                               const char *error);
    static void onProcess(void *data);
    static void onIoChanged(void *data, uint32_t id, void *area, uint32_t size);
    // Waits on the loop (locked) until the stream streams or fails, or the time is up.
    bool waitUntilStreaming();

    // Kept set up until the output is gone: declared first, so that it is closed last.
    const std::shared_ptr<const PipeWireLibrary> library_;
    const PipeWireLibrary &pw_;
    StreamFormat format_;
    pw_thread_loop *loop_ = nullptr;
    pw_context *context_ = nullptr;
    pw_core *core_ = nullptr;
    pw_stream *stream_ = nullptr;
    spa_hook coreListener_ = {}, streamListener_ = {};
    pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
    QString error_;
    std::atomic<bool> alive_ = true;
    bool active_ = true;

    // A new sound is handed to the stream's real-time thread, which only ever tries the lock:
    // it never waits, and takes the sound in the next cycle at the latest.
    std::mutex handover_;
    std::shared_ptr<const DecodedSound> next_, retired_;
    bool hasNext_ = false;
    Voice voice_; // the real-time thread's alone
    // The graph's position, which tells how many frames this cycle takes.
    spa_io_position *position_ = nullptr;
};

PipeWireOutput::~PipeWireOutput() {
    if (loop_)
        pw_.pw_thread_loop_stop(loop_);
    if (stream_)
        pw_.pw_stream_destroy(stream_);
    if (core_)
        pw_.pw_core_disconnect(core_);
    if (context_)
        pw_.pw_context_destroy(context_);
    if (loop_)
        pw_.pw_thread_loop_destroy(loop_);
}

void PipeWireOutput::onCoreError(void *data, uint32_t id, int, int res, const char *message) {
    auto *self = static_cast<PipeWireOutput *>(data);
    if (id == PW_ID_CORE && res == -EPIPE) { // the server is gone
        self->alive_ = false;
        self->error_ = QString::fromUtf8(message);
        self->pw_.pw_thread_loop_signal(self->loop_, false);
    }
}

void PipeWireOutput::onStateChanged(void *data, pw_stream_state, pw_stream_state state,
                                    const char *error) {
    auto *self = static_cast<PipeWireOutput *>(data);
    self->state_ = state;
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
        self->alive_ = false;
        self->error_ = QString::fromUtf8(error ? error : "the stream was disconnected");
    }
    self->pw_.pw_thread_loop_signal(self->loop_, false);
}

void PipeWireOutput::onIoChanged(void *data, uint32_t id, void *area, uint32_t) {
    if (id == SPA_IO_Position)
        static_cast<PipeWireOutput *>(data)->position_ = static_cast<spa_io_position *>(area);
}

void PipeWireOutput::onProcess(void *data) {
    auto *self = static_cast<PipeWireOutput *>(data);
    pw_buffer *buffer = self->pw_.pw_stream_dequeue_buffer(self->stream_);
    if (!buffer)
        return;
    spa_data &out = buffer->buffer->datas[0];
    if (out.data) {
        const uint32_t stride = uint32_t(self->format_.channels) * sizeof(int16_t);
        // Exactly the cycle's frames: the stream plays at the graph's rate. Fewer would leave
        // the rest of the cycle silent.
        uint32_t frames = out.maxsize / stride;
        if (self->position_ && self->position_->clock.duration > 0 &&
            self->position_->clock.duration < frames)
            frames = uint32_t(self->position_->clock.duration);
        else if (buffer->requested > 0 && buffer->requested < frames)
            frames = uint32_t(buffer->requested);
        if (self->handover_.try_lock()) {
            if (self->hasNext_) {
                self->retired_ = self->voice_.start(std::move(self->next_));
                self->hasNext_ = false;
            }
            self->handover_.unlock();
        }
        self->voice_.render(static_cast<int16_t *>(out.data), frames);
        out.chunk->offset = 0;
        out.chunk->stride = int32_t(stride);
        out.chunk->size = frames * stride;
    }
    self->pw_.pw_stream_queue_buffer(self->stream_, buffer);
}

bool PipeWireOutput::waitUntilStreaming() {
    timespec deadline;
    pw_.pw_thread_loop_get_time(loop_, &deadline, ConnectTimeoutMs * SPA_NSEC_PER_MSEC);
    while (alive_ && state_ != PW_STREAM_STATE_STREAMING)
        if (pw_.pw_thread_loop_timed_wait_full(loop_, &deadline) != 0)
            break;
    return alive_ && state_ == PW_STREAM_STATE_STREAMING;
}

bool PipeWireOutput::open(QString *reason) {
    loop_ = pw_.pw_thread_loop_new("sound-pipewire", nullptr);
    // The client configuration that gives the stream's thread real-time priority where the
    // system allows it, so that a busy machine does not make it miss a cycle; it comes with
    // the server's programs, and without it the default one.
    for (const char *configuration : {"client-rt.conf", "client.conf"})
        if (loop_ && !context_)
            context_ = pw_.pw_context_new(
                pw_.pw_thread_loop_get_loop(loop_),
                pw_.pw_properties_new(PW_KEY_CONFIG_NAME, configuration, nullptr), 0);
    if (!context_ || pw_.pw_thread_loop_start(loop_) < 0) {
        *reason = QStringLiteral("PipeWire could not be set up");
        return false;
    }
    pw_.pw_thread_loop_lock(loop_);
    // The name a sound settings window shows, in the player's language.
    const QByteArray name = QCoreApplication::translate("Sound", "ガルトラン").toUtf8();
    core_ = pw_.pw_context_connect(
        context_,
        pw_.pw_properties_new(PW_KEY_APP_NAME, name.constData(), PW_KEY_APP_ID,
                              "io.github.garutoran.Garutoran", PW_KEY_APP_ICON_NAME,
                              "io.github.garutoran.Garutoran", nullptr),
        0);
    if (!core_) {
        pw_.pw_thread_loop_unlock(loop_);
        *reason = QStringLiteral("no PipeWire server");
        return false;
    }
    static const pw_core_events coreEvents = [] {
        pw_core_events events = {};
        events.version = PW_VERSION_CORE_EVENTS;
        events.error = onCoreError;
        return events;
    }();
    pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
    stream_ =
        pw_.pw_stream_new(core_, name.constData(),
                          pw_.pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                                "Playback", PW_KEY_MEDIA_ROLE, "Game",
                                                PW_KEY_NODE_LATENCY, PeriodOfTheGraph, nullptr));
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events = {};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = onStateChanged;
        events.io_changed = onIoChanged;
        events.process = onProcess;
        return events;
    }();
    if (stream_)
        pw_.pw_stream_add_listener(stream_, &streamListener_, &streamEvents, this);
    uint8_t bytes[512];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
    spa_audio_info_raw info = {};
    info.format = SPA_AUDIO_FORMAT_S16_LE;
    info.rate = uint32_t(format_.rate);
    info.channels = uint32_t(format_.channels);
    const spa_pod *params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    const bool streaming = stream_ &&
                           pw_.pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                                 pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT |
                                                                 PW_STREAM_FLAG_MAP_BUFFERS |
                                                                 PW_STREAM_FLAG_RT_PROCESS),
                                                 params, 1) == 0 &&
                           waitUntilStreaming();
    pw_.pw_thread_loop_unlock(loop_);
    if (!streaming)
        *reason = error_.isEmpty() ? QStringLiteral("PipeWire has no sound output for the game")
                                   : u"PipeWire: "_qs + error_;
    return streaming;
}

bool PipeWireOutput::play(std::shared_ptr<const DecodedSound> sound) {
    if (!alive_)
        return false;
    {
        const std::lock_guard<std::mutex> lock(handover_);
        retired_.reset();
        next_ = std::move(sound);
        hasNext_ = true;
    }
    if (!active_) {
        pw_.pw_thread_loop_lock(loop_);
        pw_.pw_stream_set_active(stream_, true);
        pw_.pw_thread_loop_unlock(loop_);
        active_ = true;
    }
    return alive_;
}

void PipeWireOutput::rest() {
    if (!active_ || !alive_)
        return;
    // A paused stream leaves the graph, which goes back to its own period, and the sink may
    // suspend.
    pw_.pw_thread_loop_lock(loop_);
    pw_.pw_stream_set_active(stream_, false);
    pw_.pw_thread_loop_unlock(loop_);
    active_ = false;
    const std::lock_guard<std::mutex> lock(handover_);
    retired_.reset();
}

} // namespace

bool pipeWireServerFindable() {
    QString remote = qEnvironmentVariable("PIPEWIRE_REMOTE");
    if (remote.isEmpty())
        remote = QStringLiteral("pipewire-0");
    if (QDir::isAbsolutePath(remote))
        return QFileInfo::exists(remote);
    QString runtime = qEnvironmentVariable("PIPEWIRE_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without a runtime folder libpipewire finds no server either.
    return !runtime.isEmpty() && QFileInfo::exists(runtime + u'/' + remote);
}

std::unique_ptr<SoundOutput> openPipeWireOutput(StreamFormat format, QString *reason) {
    if (!pipeWireServerFindable()) {
        *reason = QStringLiteral("no PipeWire server");
        return nullptr;
    }
    std::shared_ptr<const PipeWireLibrary> pw = setUpPipeWire();
    if (!pw) {
        *reason = QStringLiteral("no libpipewire");
        return nullptr;
    }
    auto output = std::make_unique<PipeWireOutput>(std::move(pw), format);
    if (!output->open(reason))
        return nullptr;
    return output;
}
