// Tells the sounds a sound server played: records a source (a null sink's monitor) and prints
// one line per sound once it has ended: "sound ONSET_MS LENGTH_MS PEAK HEARD_MS", the onset on
// the monotonic clock that the game's and the benchmark's stamps use, HEARD_MS how much of it
// was louder than the threshold: a sound played whole is heard as long as its file, even where
// a busy server slipped a moment of silence into it; one cut short is not. Given --file, reads a
// 16-bit PCM WAV file instead and prints its sounds the same way, the onset from the file's start,
// so that a recording can be held against the file it came from.
//
// Usage: soundrecorder [--threshold N] [--gap MS] SOURCE | --file WAV
// A sound is a run of samples louder than the threshold (300 of 32767 by default) that ends
// after the gap (30 ms) of quiet. "ready" says that recording has begun in earnest; it ends at
// SIGTERM or SIGINT.
#include <pulse/error.h>
#include <pulse/simple.h>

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
#include <string>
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

int record(const char *source, int threshold, double gapMs) {
    constexpr unsigned Rate = 44100;
    const pa_sample_spec format = {PA_SAMPLE_S16LE, Rate, 1};
    // Small fragments, so that each block is stamped about when the server made it.
    constexpr size_t Frames = Rate / 1000;
    pa_buffer_attr attr = {};
    // Room for two seconds: a busy machine may keep the recorder from reading for a while.
    attr.maxlength = uint32_t(2 * Rate * sizeof(int16_t));
    attr.fragsize = uint32_t(Frames * 2);
    int error = 0;
    pa_simple *s = pa_simple_new(nullptr, "soundrecorder", PA_STREAM_RECORD, source, "recording",
                                 &format, nullptr, &attr, &error);
    if (!s)
        return std::fprintf(stderr, "soundrecorder: %s\n", pa_strerror(error)), 1;
    Sounds sounds(threshold, gapMs, Rate);
    // Sample n was made at origin + n / Rate. The origin is the earliest any block allows: a
    // block reaches the recorder at once or later, never earlier. A sink renders ahead until a
    // recording asks it for low latency, so the recorder is ready once the origin has settled.
    double origin = INFINITY, settledSince = nowMs();
    bool ready = false;
    int16_t block[Frames];
    for (int64_t n = 0; !stopping; n += Frames) {
        if (pa_simple_read(s, block, sizeof block, &error) < 0) {
            std::fprintf(stderr, "soundrecorder: %s\n", pa_strerror(error));
            break;
        }
        const double now = nowMs();
        const double arrived = now - double(n + Frames - 1) * 1e3 / Rate;
        if (arrived < origin - 0.5)
            settledSince = now;
        origin = std::min(origin, arrived);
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
    double gapMs = 30;
    const char *file = nullptr, *source = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threshold" && i + 1 < argc)
            threshold = std::atoi(argv[++i]);
        else if (arg == "--gap" && i + 1 < argc)
            gapMs = std::atof(argv[++i]);
        else if (arg == "--file" && i + 1 < argc)
            file = argv[++i];
        else
            source = argv[i];
    }
    if (!file && !source)
        return std::fprintf(stderr, "usage: soundrecorder [--threshold N] [--gap MS] SOURCE | "
                                    "--file WAV\n"),
               2;
    if (file)
        return readFile(file, threshold, gapMs);
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::signal(SIGINT, [](int) { stopping = 1; });
    return record(source, threshold, gapMs);
}
