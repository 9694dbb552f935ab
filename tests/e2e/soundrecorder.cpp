// Tells the sounds a sound server played: records a source (a null sink's monitor) and prints
// one line per sound once it has ended: "sound ONSET_MS LENGTH_MS PEAK HEARD_MS", the onset on
// the monotonic clock that the game's and the benchmark's stamps use, HEARD_MS how much of it
// was louder than the threshold: a sound played whole is heard as long as its file, even where
// a busy server slipped a moment of silence into it; one cut short is not. Given --file, reads a
// 16-bit PCM WAV file instead and prints its sounds the same way, the onset from the file's start,
// so that a recording can be held against the file it came from.
//
// Usage: soundrecorder [--threshold N] [--gap MS] [--latency-ms MS] [--xruns] [--pipewire] SOURCE
//        soundrecorder --file WAV
// A sound is a run of samples louder than the threshold (300 of 32767 by default) that ends
// after the gap (30 ms) of quiet. The recording asks the server for blocks of MS (1 by
// default), which a PipeWire server takes as the least period its graph may run at. With
// --xruns it also prints "xrun AT_MS COUNT" each time a PipeWire server says that its graph
// missed a cycle or began one late, stamped with the last cycle on time: a sound heard short
// then may have been dropped by the server rather than cut. "ready" says that recording has begun
// in earnest; it ends at SIGTERM or SIGINT. With --pipewire the recording is made natively on
// PipeWire, each cycle's samples stamped with the cycle's time, so that the stamps stay exact
// however long the period the recording asks for; through PipeWire's PulseAudio service the blocks
// come a period at a time, stamped when they came.
#include <pipewire/extensions/profiler.h>
#include <pipewire/impl-module.h>
#include <pipewire/pipewire.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/profiler.h>
#include <spa/pod/parser.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t stopping = 0;

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class Sounds {
public:
    Sounds(int threshold, double gapMs, unsigned rate)
        : threshold_(threshold), gap_(int64_t(gapMs * rate / 1000)), rate_(rate) {}

    // The next sample, the n-th, heard at the time given.
    void add(int16_t sample, double atMs) {
        const int level = std::abs(int(sample));
        if (level > threshold_) {
            if (!inSound_) {
                inSound_ = true;
                onsetMs_ = atMs;
                first_ = n_;
                peak_ = 0;
                loud_ = 0;
            }
            last_ = n_;
            ++loud_;
            peak_ = std::max(peak_, level);
        } else if (inSound_ && n_ - last_ > gap_) {
            end();
        }
        ++n_;
    }

    // Lengths are counted in samples: the stamps come with the blocks as they reach the
    // recorder, which may be late.
    void end() {
        if (!inSound_)
            return;
        inSound_ = false;
        std::printf("sound %.3f %.3f %d %.3f\n", onsetMs_, double(last_ - first_) * 1e3 / rate_,
                    peak_, double(loud_) * 1e3 / rate_);
        std::fflush(stdout);
    }

private:
    int threshold_;
    int64_t gap_;
    unsigned rate_;
    int64_t n_ = 0, first_ = 0, last_ = 0, loud_ = 0;
    bool inSound_ = false;
    double onsetMs_ = 0;
    int peak_ = 0;
};

uint32_t little(const unsigned char *p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

int readFile(const char *name, int threshold, double gapMs) {
    std::ifstream in(name, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return std::fprintf(stderr, "%s: no WAV file\n", name), 1;
    unsigned channels = 0, rate = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = little(&b[at + 4], 4);
        const size_t body = at + 8;
        if (!std::memcmp(&b[at], "fmt ", 4) && body + 16 <= b.size()) {
            channels = little(&b[body + 2], 2);
            rate = little(&b[body + 4], 4);
            bits = little(&b[body + 14], 2);
        } else if (!std::memcmp(&b[at], "data", 4) && bits == 16 && channels > 0 && rate > 0) {
            const size_t end = std::min(b.size(), body + size);
            const size_t frame = 2 * channels;
            Sounds sounds(threshold, gapMs, rate);
            for (size_t i = 0; body + (i + 1) * frame <= end; ++i)
                sounds.add(int16_t(little(&b[body + i * frame], 2)), double(i) * 1e3 / rate);
            sounds.end();
            return 0;
        }
        at = body + size + (size & 1);
    }
    return std::fprintf(stderr, "%s: no 16-bit PCM data\n", name), 1;
}

// Watches a PipeWire server's profiler, which tells each cycle of the graph and how many the
// graph has missed so far; prints a line when that count grows.
class XrunWatch {
public:
    XrunWatch() {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("xruns", nullptr);
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        // The client side of the profiler's interface.
        pw_context_load_module(context_, PW_EXTENSION_MODULE_PROFILER, nullptr, nullptr);
        pw_thread_loop_lock(loop_);
        core_ = pw_context_connect(context_, nullptr, 0);
        if (core_) {
            registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
            static const pw_registry_events events = {
                .version = PW_VERSION_REGISTRY_EVENTS, .global = onGlobal, .global_remove = {}};
            pw_registry_add_listener(registry_, &registryListener_, &events, this);
        }
        pw_thread_loop_start(loop_);
        pw_thread_loop_unlock(loop_);
    }
    ~XrunWatch() {
        pw_thread_loop_stop(loop_);
        if (profiler_)
            pw_proxy_destroy(profiler_);
        if (registry_)
            pw_proxy_destroy(reinterpret_cast<pw_proxy *>(registry_));
        if (core_)
            pw_core_disconnect(core_);
        pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
    }
    bool connected() const { return core_ != nullptr; }

private:
    static void onGlobal(void *data, uint32_t id, uint32_t, const char *type, uint32_t,
                         const spa_dict *) {
        auto *self = static_cast<XrunWatch *>(data);
        if (self->profiler_ || std::strcmp(type, PW_TYPE_INTERFACE_Profiler) != 0)
            return;
        self->profiler_ = static_cast<pw_proxy *>(
            pw_registry_bind(self->registry_, id, type, PW_VERSION_PROFILER, 0));
        if (!self->profiler_)
            return;
        static const pw_profiler_events events = {.version = PW_VERSION_PROFILER_EVENTS,
                                                  .profile = onProfile};
        pw_profiler_add_listener(self->profiler_, &self->profilerListener_, &events, self);
    }

    // A struct of profiler objects, one per driver and cycle: its info (the count of missed
    // cycles is the fifth field) and its clock (the cycle's time is the fourth).
    static void onProfile(void *data, const spa_pod *pod) {
        auto *self = static_cast<XrunWatch *>(data);
        const void *body = SPA_POD_BODY_CONST(pod);
        for (auto *object = static_cast<const spa_pod *>(body);
             spa_pod_is_inside(body, SPA_POD_BODY_SIZE(pod), object);
             object = static_cast<const spa_pod *>(spa_pod_next(object))) {
            if (!spa_pod_is_object_type(object, SPA_TYPE_OBJECT_Profiler))
                continue;
            int64_t counter = 0, nsec = 0, position = 0, duration = 0, delay = 0, next = 0;
            float fast = 0, medium = 0, slow = 0;
            int32_t xruns = -1, flags = 0, clockId = 0;
            const char *name = nullptr;
            spa_fraction rate = {};
            double rateDiff = 0;
            const spa_pod_prop *prop;
            SPA_POD_OBJECT_FOREACH(reinterpret_cast<const spa_pod_object *>(object), prop) {
                if (prop->key == SPA_PROFILER_info)
                    spa_pod_parse_struct(&prop->value, SPA_POD_Long(&counter), SPA_POD_Float(&fast),
                                         SPA_POD_Float(&medium), SPA_POD_Float(&slow),
                                         SPA_POD_Int(&xruns));
                else if (prop->key == SPA_PROFILER_clock)
                    spa_pod_parse_struct(&prop->value, SPA_POD_Int(&flags), SPA_POD_Int(&clockId),
                                         SPA_POD_String(&name), SPA_POD_Long(&nsec),
                                         SPA_POD_Fraction(&rate), SPA_POD_Long(&position),
                                         SPA_POD_Long(&duration), SPA_POD_Long(&delay),
                                         SPA_POD_Double(&rateDiff), SPA_POD_Long(&next));
            }
            if (xruns < 0 || duration <= 0 || rate.denom == 0)
                continue;
            // A cycle that began later than the one before it ended: the graph missed the time
            // between, though 0.3's count of missed cycles does not tell a stalled server. A
            // graph that had nothing to play and paused is not late.
            const double gap = double(nsec - self->lastNsec_);
            const bool late =
                self->lastNsec_ > 0 && gap < 1e9 &&
                gap > 1.5e9 * double(self->lastDuration_) * rate.num / double(rate.denom);
            if (self->xruns_ >= 0 && (xruns > self->xruns_ || late)) {
                self->missed_ += std::max(1, xruns - self->xruns_);
                std::printf("xrun %.3f %d\n", double(self->lastNsec_) / 1e6, self->missed_);
                std::fflush(stdout);
            }
            self->xruns_ = xruns;
            self->lastNsec_ = nsec;
            self->lastDuration_ = duration;
        }
    }

    pw_thread_loop *loop_ = nullptr;
    pw_context *context_ = nullptr;
    pw_core *core_ = nullptr;
    pw_registry *registry_ = nullptr;
    pw_proxy *profiler_ = nullptr;
    spa_hook registryListener_ = {}, profilerListener_ = {};
    int32_t xruns_ = -1; // what the graph had missed before we watched is none of ours
    int missed_ = 0;
    int64_t lastNsec_ = 0, lastDuration_ = 0;
};

// Records a PipeWire sink natively: each cycle's samples are stamped with the time the graph
// ran that cycle, however seldom the recording itself asks to be woken.
class PipeWireRecording {
public:
    PipeWireRecording(const char *sink, int threshold, double gapMs, double latencyMs)
        : sounds_(threshold, gapMs, Rate) {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("recording", nullptr);
        // The stream's own thread in real time where the system allows it, so that it takes
        // every cycle's samples however short the period.
        context_ =
            pw_context_new(pw_thread_loop_get_loop(loop_),
                           pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        pw_thread_loop_lock(loop_);
        pw_thread_loop_start(loop_);
        core_ = pw_context_connect(context_, nullptr, 0);
        const std::string latency = std::to_string(int(latencyMs * Rate / 1000)) + "/48000";
        static const pw_stream_events events = [] {
            pw_stream_events table = {};
            table.version = PW_VERSION_STREAM_EVENTS;
            table.process = onProcess;
            return table;
        }();
        if (!core_) {
            pw_thread_loop_unlock(loop_);
            std::fprintf(stderr, "soundrecorder: no PipeWire server\n");
            return;
        }
        stream_ = pw_stream_new(core_, "soundrecorder",
                                pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                                  "Capture", PW_KEY_STREAM_CAPTURE_SINK, "true",
                                                  PW_KEY_TARGET_OBJECT, sink, PW_KEY_NODE_LATENCY,
                                                  latency.c_str(), nullptr));
        pw_stream_add_listener(stream_, &listener_, &events, this);
        uint8_t bytes[512];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
        spa_audio_info_raw info = {};
        info.format = SPA_AUDIO_FORMAT_S16_LE;
        info.rate = Rate;
        info.channels = 1;
        const spa_pod *params[] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        pw_stream_connect(stream_, PW_DIRECTION_INPUT, PW_ID_ANY,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          params, 1);
        pw_thread_loop_unlock(loop_);
    }
    ~PipeWireRecording() {
        pw_thread_loop_stop(loop_);
        sounds_.end();
        if (stream_)
            pw_stream_destroy(stream_);
        if (core_)
            pw_core_disconnect(core_);
        pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
    }

private:
    static constexpr unsigned Rate = 48000;

    static void onProcess(void *data) {
        auto *self = static_cast<PipeWireRecording *>(data);
        pw_buffer *buffer = pw_stream_dequeue_buffer(self->stream_);
        if (!buffer)
            return;
        pw_time time = {};
        pw_stream_get_time_n(self->stream_, &time, sizeof time);
        const spa_data &in = buffer->buffer->datas[0];
        if (in.data && in.chunk) {
            const auto *samples = reinterpret_cast<const int16_t *>(
                static_cast<const uint8_t *>(in.data) + in.chunk->offset);
            const uint32_t count = in.chunk->size / sizeof(int16_t);
            const double cycleMs = double(time.now) / 1e6;
            for (uint32_t i = 0; i < count; ++i)
                self->sounds_.add(samples[i], cycleMs + double(i) * 1e3 / Rate);
            self->recorded_ += count;
            if (!self->ready_ && self->recorded_ > Rate * 3 / 10) {
                self->ready_ = true;
                std::printf("ready\n");
                std::fflush(stdout);
            }
        }
        pw_stream_queue_buffer(self->stream_, buffer);
    }

    Sounds sounds_;
    pw_thread_loop *loop_ = nullptr;
    pw_context *context_ = nullptr;
    pw_core *core_ = nullptr;
    pw_stream *stream_ = nullptr;
    spa_hook listener_ = {};
    uint64_t recorded_ = 0;
    bool ready_ = false;
};

int record(const char *source, int threshold, double gapMs, double latencyMs) {
    // PipeWire's rate: recorded at another, through its PulseAudio service, the samples come
    // a few in a thousand more or fewer than the time they cover, and the stamps drift.
    constexpr unsigned Rate = 48000;
    const pa_sample_spec format = {PA_SAMPLE_S16LE, Rate, 1};
    // Read in small blocks, so that each is stamped about when it came.
    constexpr size_t Frames = Rate / 1000;
    pa_buffer_attr attr = {};
    // Room for two seconds: a busy machine may keep the recorder from reading for a while.
    attr.maxlength = uint32_t(2 * Rate * sizeof(int16_t));
    attr.fragsize = uint32_t(latencyMs * Rate / 1000) * 2;
    int error = 0;
    pa_simple *s = pa_simple_new(nullptr, "soundrecorder", PA_STREAM_RECORD, source, "recording",
                                 &format, nullptr, &attr, &error);
    if (!s)
        return std::fprintf(stderr, "soundrecorder: %s\n", pa_strerror(error)), 1;
    Sounds sounds(threshold, gapMs, Rate);
    // Sample n was made at origin + n / Rate. The server hands over what it made in one cycle
    // at once, so a block that had to be waited for begins with the first sample of a cycle,
    // made about when it came (no earlier); blocks read without waiting came with an earlier
    // one and tell nothing. The origin is the earliest those allow. A sink renders ahead until
    // a recording asks it for low latency, so the recorder is ready once the origin has settled.
    double origin = INFINITY, settledSince = nowMs();
    bool ready = false;
    int16_t block[Frames];
    for (int64_t n = 0; !stopping; n += Frames) {
        const double asked = nowMs();
        if (pa_simple_read(s, block, sizeof block, &error) < 0) {
            std::fprintf(stderr, "soundrecorder: %s\n", pa_strerror(error));
            break;
        }
        const double now = nowMs();
        const double arrived = now - double(n) * 1e3 / Rate;
        if (now - asked > 0.2 || origin == INFINITY) {
            if (arrived < origin - 0.5)
                settledSince = now;
            origin = std::min(origin, arrived);
        }
        if (!ready && now - settledSince > 300) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        for (size_t i = 0; i < Frames; ++i)
            sounds.add(block[i], origin + double(n + int64_t(i)) * 1e3 / Rate);
    }
    sounds.end();
    pa_simple_free(s);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    int threshold = 300;
    double gapMs = 30, latencyMs = 1;
    bool xruns = false, native = false;
    const char *file = nullptr, *source = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threshold" && i + 1 < argc)
            threshold = std::atoi(argv[++i]);
        else if (arg == "--gap" && i + 1 < argc)
            gapMs = std::atof(argv[++i]);
        else if (arg == "--latency-ms" && i + 1 < argc)
            latencyMs = std::atof(argv[++i]);
        else if (arg == "--xruns")
            xruns = true;
        else if (arg == "--pipewire")
            native = true;
        else if (arg == "--file" && i + 1 < argc)
            file = argv[++i];
        else
            source = argv[i];
    }
    if (!file && !source)
        return std::fprintf(stderr,
                            "usage: soundrecorder [--threshold N] [--gap MS] "
                            "[--latency-ms MS] [--xruns] [--pipewire] SOURCE | --file WAV\n"),
               2;
    if (file)
        return readFile(file, threshold, gapMs);
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::signal(SIGINT, [](int) { stopping = 1; });
    std::unique_ptr<XrunWatch> watch;
    if (xruns) {
        watch = std::make_unique<XrunWatch>();
        if (!watch->connected())
            return std::fprintf(stderr, "soundrecorder: no PipeWire server to watch\n"), 1;
    }
    if (native) {
        // The sink of its monitor source.
        std::string sink = source;
        if (sink.size() > 8 && sink.compare(sink.size() - 8, 8, ".monitor") == 0)
            sink.resize(sink.size() - 8);
        PipeWireRecording recording(sink.c_str(), threshold, gapMs, latencyMs);
        while (!stopping)
            pause();
        return 0;
    }
    return record(source, threshold, gapMs, latencyMs);
}
