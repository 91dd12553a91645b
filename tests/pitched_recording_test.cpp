// A recording decoded higher or lower than recorded, as speech-dispatcher's
// pitch asks: resampled, so that a tone rises by the factor and its sound
// is that much shorter; at 1 it is the recording as the window plays it.

#include "temp_folder.h"
#include "wav_fixture.h"

#include "playback/recording.h"
#include "playback/recording_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using playback::MixFormat;
using playback::Recording;
using playback::SoundFile;

constexpr int kRate = 22050;
// At 22050 frames a second this tone has exactly 50 frames to a period, so its period is a whole
// number of samples.
constexpr double kTone = 441.0;

// A 300 ms tone, as a recording of the voices' format.
SoundFile toneFile(const TempFolder &folder)
{
    std::vector<std::int16_t> samples(kRate * 3 / 10);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * kTone * static_cast<double>(i) / kRate)));
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before anyone decodes it.
    std::ofstream(folder.path() / "а.wav", std::ios::binary) << wav_fixture::pcm16Wav(samples, kRate, 1);
    return SoundFile{folder.path(), "а.wav"};
}

// The tone's frequency, from its rising zero crossings over the middle half
// of its first channel.
double frequencyOf(const Recording &recording)
{
    const auto samples = recording.samples();
    const auto channels = static_cast<std::size_t>(recording.format().channels);
    // Samples of the channels are interleaved, so stepping by the channel count stays on the first
    // one.
    auto at = [&](std::size_t frame) { return samples[frame * channels]; };
    const std::size_t frames = samples.size() / channels;
    const std::size_t from = frames / 4;
    const std::size_t to = frames * 3 / 4;
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        // A sample of exactly zero counts as risen, so each period is counted once even when it
        // passes through zero.
        if (at(i - 1) < 0 && at(i) >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // N crossings span N - 1 periods. For the tone as written, 6615 frames, the middle half holds
    // crossings at 1700, 1750 and on to 4950: 66 of them, so 65 * 22050 / 3250 = 441 Hz. Fewer
    // than two span no period, and the division would be by zero.
    return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(recording.format().rate) / static_cast<double>(last - first);
}

TEST(PitchedRecordingTest, RisesAndShortensByTheFactor)
{
    const TempFolder folder;
    const SoundFile file = toneFile(folder);
    // The second format also changes rate and channel count, so the pitch factor has to hold on
    // top of that conversion.
    for (const MixFormat format : {MixFormat{kRate, 1}, MixFormat{48000, 2}}) {
        const Recording plain(file, format);
        for (const double pitch : {1.5, 1 / 1.5, 1.2}) {
            const Recording pitched(file, format, pitch);
            EXPECT_NEAR(frequencyOf(pitched), kTone * pitch, kTone * pitch * 0.01) << pitch << " at " << format.rate;
            // Lengths are compared in frames of the output format, within 5 ms: at 22050 and
            // factor 1.5, about 4410 frames give or take 110.
            EXPECT_NEAR(static_cast<double>(pitched.frames()), static_cast<double>(plain.frames()) / pitch,
                        format.rate * 0.005)
                << pitch << " at " << format.rate;
            EXPECT_EQ(pitched.headFrames(), pitched.frames()) << "all of it decoded";
        }
    }
}

TEST(PitchedRecordingTest, AtOneIsTheRecordingAsItIs)
{
    const TempFolder folder;
    const SoundFile file = toneFile(folder);
    const Recording plain(file, MixFormat{kRate, 1});
    const Recording same(file, MixFormat{kRate, 1}, 1.0);
    EXPECT_TRUE(std::ranges::equal(plain.samples(), same.samples())) << "not resampled at all";
    EXPECT_NEAR(frequencyOf(plain), kTone, 1.0);
}

TEST(PitchedRecordingTest, IsKeptApartFromTheRecordingAsItIs)
{
    const TempFolder folder;
    const SoundFile file = toneFile(folder);
    playback::RecordingCache cache;
    const MixFormat format{kRate, 1};
    const auto plain = cache.load(file, format);
    const auto higher = cache.load(file, format, 1.5);
    EXPECT_NE(plain, higher);
    EXPECT_NEAR(frequencyOf(*higher), kTone * 1.5, kTone * 0.015);
    // A lookup that ignored the pitch would give back the higher recording here, the last one
    // loaded.
    EXPECT_EQ(cache.load(file, format), plain) << "each kept as decoded";
    EXPECT_EQ(cache.load(file, format, 1.5), higher);
    // A third pitch, not loaded before: the tone should come out at 294 Hz.
    cache.prepare({file}, format, 1 / 1.5);
    EXPECT_NEAR(frequencyOf(*cache.load(file, format, 1 / 1.5)), kTone / 1.5, kTone * 0.01);
}

} // namespace
