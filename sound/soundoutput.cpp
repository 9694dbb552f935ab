/*
 * Turns the bytes of a WAV file into shared 16-bit samples and converts them to an output's rate
 * and channels as they are played. Voice keeps its place as a fixed-point position with 16
 * fraction bits: start() sets position, end and step, render() moves the position on, and
 * remainingFrames() works from the same three. Nothing here locks, so start() and render() on one
 * Voice must not overlap.
 */
#include "sound/soundoutput.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

std::shared_ptr<const DecodedSound> decodeWave(const QByteArray &file) {
    // Little-endian fields, byte by byte; each is read only where it lies within the file.
    const auto at = [&file](qsizetype offset, int bytes) {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | quint8(file[offset + i]);
        return value;
    };
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return nullptr;
    // Zeros fail the checks below, so a data chunk that comes before the fmt chunk gives nullptr.
    int format = 0, channels = 0, rate = 0, bits = 0;
    // Each chunk: four letters, its size, its bytes, padded to an even length.
    for (qsizetype chunk = 12; chunk + 8 <= file.size();) {
        const qint64 size = at(chunk + 4, 4);
        const qsizetype body = chunk + 8;
        const QByteArray name = file.mid(chunk, 4);
        if (name == "fmt " && size >= 16 && body + 16 <= file.size()) {
            format = int(at(body, 2));
            channels = int(at(body + 2, 2));
            rate = int(at(body + 4, 4));
            bits = int(at(body + 14, 2));
        } else if (name == "data") {
            // 1 is plain PCM, 0xfffe the extensible header that may carry it.
            if ((format != 1 && format != 0xfffe) || bits != 16 || channels < 1 || channels > 8 ||
                rate < 1000 || rate > 384000)
                return nullptr;
            const qint64 bytes = std::min<qint64>(size, file.size() - body);
            auto sound = std::make_shared<DecodedSound>();
            sound->rate = rate;
            sound->channels = channels;
            // Whole frames only, as render() reads every channel of a frame: 10 bytes of stereo
            // give 2 frames, and the last 2 bytes are dropped.
            sound->samples.resize(size_t(bytes / (2 * channels)) * size_t(channels));
            if (sound->samples.empty())
                return nullptr;
            std::memcpy(sound->samples.data(), file.constData() + body,
                        sound->samples.size() * sizeof(int16_t));
            if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
                for (int16_t &sample : sound->samples)
                    sample = qFromLittleEndian(sample);
            return sound;
        }
        chunk = body + size + (size & 1);
    }
    return nullptr;
}

std::shared_ptr<const DecodedSound> Voice::start(std::shared_ptr<const DecodedSound> sound) {
    std::swap(sound_, sound);
    position_ = 0;
    end_ = sound_ ? uint64_t(sound_->frames()) << 16 : 0;
    // 44100 Hz on a 48000 Hz output gives 60211, about 0.919 of a frame a step. The output's rate
    // must not be zero.
    step_ = sound_ ? (uint64_t(sound_->rate) << 16) / uint64_t(format_.rate) : 0;
    return sound;
}

int64_t Voice::remainingFrames() const {
    // Rounded up to match the loop in render(): 3 frames left at a step of 2 still give 2.
    return playing() && step_ > 0 ? int64_t((end_ - position_ + step_ - 1) / step_) : 0;
}

void Voice::render(int16_t *out, int64_t frames) {
    const int channels = format_.channels;
    int64_t done = 0;
    if (sound_) {
        const int16_t *samples = sound_->samples.data();
        const int from = sound_->channels;
        // The last frame blends with itself instead of reading past the end; a sound without
        // frames would wrap this round.
        const uint64_t last = uint64_t(sound_->frames() - 1);
        for (; done < frames && position_ < end_; ++done, position_ += step_) {
            const uint64_t frame = position_ >> 16;
            const int64_t fraction = int64_t(position_ & 0xffff);
            const uint64_t next = std::min(frame + 1, last);
            for (int c = 0; c < channels; ++c) {
                // A mono sound goes to every channel; a channel the sound lacks takes its first.
                const int source = c < from ? c : 0;
                // 64 bits, since a difference of up to 65535 times the fraction overflows 32.
                // Halfway from 100 to 200 gives 150.
                const int64_t a = samples[frame * from + source];
                const int64_t b = samples[next * from + source];
                out[done * channels + c] = int16_t(a + (b - a) * fraction / 65536);
            }
        }
    }
    std::fill(out + done * channels, out + frames * channels, int16_t(0));
}
