// The sounds on ALSA's default device, where no sound server runs. libasound is loaded only
// then.
#include "sound/runtimelibrary.h"
#include "sound/soundoutput.h"

#include <QDir>
#include <QFileInfo>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What the device holds ahead, and the block written at a time: a new sound waits for the
// block being written, then cuts what the device holds.
constexpr unsigned DeviceLatencyUs = 50000;
constexpr int BlockMs = 10;

#define GARUTORAN_ALSA_FUNCTIONS(F)                                                                \
    F(snd_pcm_open)                                                                                \
    F(snd_pcm_set_params)                                                                          \
    F(snd_pcm_writei)                                                                              \
    F(snd_pcm_recover)                                                                             \
    F(snd_pcm_drop)                                                                                \
    F(snd_pcm_prepare)                                                                             \
    F(snd_pcm_close)                                                                               \
    F(snd_strerror)                                                                                \
    F(snd_lib_error_set_local)                                                                     \
    F(snd_config_update_free_global)

GARUTORAN_RUNTIME_LIBRARY(AlsaLibrary, "libasound.so.2", GARUTORAN_ALSA_FUNCTIONS)

class AlsaOutput : public SoundOutput {
public:
    AlsaOutput(std::shared_ptr<const AlsaLibrary> library, StreamFormat format)
        : library_(std::move(library)), alsa_(*library_), format_(format), voice_(format) {}
    ~AlsaOutput() override;

    bool open(QString *reason);
    bool play(std::shared_ptr<const DecodedSound> sound) override;
    // The device is closed when the player rests, by destroying the output.
    void rest() override {}
    bool isAlive() const override { return alive_; }
    bool isServer() const override { return false; }

private:
    // The writer's thread: writes the voice's blocks to the device, blocking, until stopped.
    void write();

    // Kept open until the output is gone: declared first, so that it is closed last.
    const std::shared_ptr<const AlsaLibrary> library_;
    const AlsaLibrary &alsa_;
    StreamFormat format_;
    snd_pcm_t *device_ = nullptr;
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<const DecodedSound> next_;
    bool hasNext_ = false, stopping_ = false;
    std::atomic<bool> alive_ = true;
    Voice voice_; // the writer's alone
};

AlsaOutput::~AlsaOutput() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable())
        writer_.join();
    if (device_) {
        alsa_.snd_pcm_drop(device_);
        alsa_.snd_pcm_close(device_);
    }
}

bool AlsaOutput::open(QString *reason) {
    // The game says once why it plays without sound; libasound would say more, each time.
    alsa_.snd_lib_error_set_local(
        [](const char *, int, const char *, int, const char *, va_list) {});
    int error = alsa_.snd_pcm_open(&device_, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (error >= 0)
        error = alsa_.snd_pcm_set_params(device_, SND_PCM_FORMAT_S16_LE,
                                         SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(format_.channels),
                                         unsigned(format_.rate), 1, DeviceLatencyUs);
    if (error < 0) {
        *reason = QString::fromUtf8(alsa_.snd_strerror(error));
        if (device_)
            alsa_.snd_pcm_close(device_);
        device_ = nullptr;
        return false;
    }
    writer_ = std::thread(&AlsaOutput::write, this);
    return true;
}

bool AlsaOutput::play(std::shared_ptr<const DecodedSound> sound) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        next_ = std::move(sound);
        hasNext_ = true;
    }
    wake_.notify_one();
    return alive_;
}

void AlsaOutput::write() {
    const int64_t blockFrames = int64_t(format_.rate) * BlockMs / 1000;
    std::vector<int16_t> block(size_t(blockFrames) * size_t(format_.channels));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (hasNext_) {
            std::shared_ptr<const DecodedSound> old = voice_.start(std::move(next_));
            hasNext_ = false;
            lock.unlock();
            old.reset();
            alsa_.snd_pcm_drop(device_); // the new sound cuts what the device still holds
            alsa_.snd_pcm_prepare(device_);
            lock.lock();
            continue;
        }
        if (!voice_.playing()) {
            wake_.wait(lock);
            continue;
        }
        lock.unlock();
        const int64_t frames = std::min(blockFrames, voice_.remainingFrames());
        voice_.render(block.data(), frames);
        snd_pcm_sframes_t written = alsa_.snd_pcm_writei(device_, block.data(), frames);
        if (written < 0 && alsa_.snd_pcm_recover(device_, int(written), 1) < 0)
            alive_ = false;
        lock.lock();
        if (!alive_)
            break;
    }
}

} // namespace

namespace {
// Whether ALSA's default device can lead anywhere: a sound card's PCM device, or a configuration
// of the system's or the player's own that may send it elsewhere. Without, libasound is not
// loaded: its configuration alone loads libpulse (to ask whether PulseAudio runs), which can
// never be unloaded.
bool alsaDeviceFindable() {
    if (!qEnvironmentVariableIsEmpty("ALSA_CONFIG_PATH") ||
        QFileInfo::exists(QStringLiteral("/etc/asound.conf")) ||
        QFileInfo::exists(QDir::homePath() + QStringLiteral("/.asoundrc")))
        return true;
    return !QDir(QStringLiteral("/dev/snd"))
                .entryList({QStringLiteral("pcm*")}, QDir::System | QDir::Files)
                .isEmpty();
}
} // namespace

std::unique_ptr<SoundOutput> openAlsaOutput(StreamFormat format, QString *reason) {
    if (!alsaDeviceFindable()) {
        *reason = QStringLiteral("no sound device");
        return nullptr;
    }
    // The configuration libasound read is freed before the library is closed: it would be left
    // allocated, with nothing pointing to it.
    std::shared_ptr<const AlsaLibrary> alsa =
        loadWithSetUp<AlsaLibrary>(loadAlsaLibrary, nullptr, [](const AlsaLibrary &library) {
            library.snd_config_update_free_global();
        });
    if (!alsa) {
        *reason = QStringLiteral("no libasound");
        return nullptr;
    }
    auto output = std::make_unique<AlsaOutput>(std::move(alsa), format);
    if (!output->open(reason))
        return nullptr;
    return output;
}
