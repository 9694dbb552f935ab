// Feeds arbitrary bytes to the WAV reader, as a sound file the player swapped. Bytes it takes
// must give a sound an output can play: 1 to 8 channels, a rate in range, whole frames, no more
// samples than the bytes hold; played through a voice in the format an output opens for it, it
// must come to its end, and then give silence.
#include "sound/soundoutput.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "fuzz_wave: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::shared_ptr<const DecodedSound> sound = decodeWave(bytes);
    if (!sound)
        return 0;
    if (sound->channels < 1 || sound->channels > 8)
        fail("a sound of a channel count no output takes");
    if (sound->rate < 1000 || sound->rate > 384000)
        fail("a sound of a rate out of range");
    if (sound->samples.empty() || sound->samples.size() % size_t(sound->channels) != 0)
        fail("a sound of no frames or of a frame cut");
    if (qsizetype(sound->samples.size() * sizeof(int16_t)) > bytes.size())
        fail("more samples than the file holds");

    // As the player opens an output for it: the sound's rate, at most two channels; and at the
    // graph's rate, as on PipeWire.
    for (const StreamFormat format : {StreamFormat{sound->rate, std::min(sound->channels, 2)},
                                      StreamFormat{48000, std::min(sound->channels, 2)}}) {
        Voice voice(format);
        voice.start(sound);
        const int64_t expected = voice.remainingFrames();
        if (expected <= 0)
            fail("a sound that plays nothing");
        std::vector<int16_t> block(size_t(4096) * size_t(format.channels));
        int64_t played = 0;
        while (voice.playing()) {
            voice.render(block.data(), 4096);
            played += 4096;
            if (played > expected + 4096)
                fail("a voice that plays on past its sound");
        }
        voice.render(block.data(), 4096);
        if (std::any_of(block.begin(), block.end(), [](int16_t s) { return s != 0; }))
            fail("no silence after the sound");
    }
    return 0;
}
