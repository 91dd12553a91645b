// The mix of the players' voices, for the sound card and for renders alike:
// cuts fade out instead of clicking, and a live output places every start to
// the frame, whatever its buffer and however late the caller ran.

#include "temp_folder.h"
#include "playback/live_mixer.h"
#include "playback/mixer.h"
#include "playback/recording.h"
#include "wav_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using playback::LiveMixer;
using playback::MixFormat;
using playback::Mixer;
using playback::Recording;

constexpr MixFormat kFormat{44100, 2};

// A low tone at full strength, `seconds` long, in the mix's own format.
std::shared_ptr<const Recording> tone(double hz, double seconds)
{
    std::vector<std::int16_t> samples;
    const int frames = static_cast<int>(seconds * kFormat.rate);
    for (int n = 0; n < frames; ++n) {
        const auto value = static_cast<std::int16_t>(std::lround(30000 * std::sin(2 * M_PI * hz * n / kFormat.rate)));
        samples.insert(samples.end(), {value, value});
    }
    const TempFolder temp("mixer");
    const fs::path &folder = temp.path();
    std::ofstream(folder / "tone.wav", std::ios::binary) << wav_fixture::pcm16Wav(samples, kFormat.rate, 2);
    auto recording = std::make_shared<const Recording>(playback::SoundFile{folder, "tone.wav"}, kFormat);
    return recording;
}

std::vector<std::int16_t> mixed(const Mixer &mixer, std::int64_t from, std::int64_t frames)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames * kFormat.channels));
    mixer.mix(from, out);
    return out;
}

int largestStep(const std::vector<std::int16_t> &samples, std::size_t from, std::size_t to)
{
    int largest = 0;
    for (std::size_t n = from + 2; n < to; n += 2)
        largest = std::max(largest, std::abs(samples[n] - samples[n - 2]));
    return largest;
}

TEST(mixer, CutFadesOutWithoutAClickAndMovesNothingBefore)
{
    const auto sound = tone(150, 1.0);
    Mixer mixer(kFormat);
    const auto voice = mixer.start(sound, 100);
    // The tone is near its peak here: a hard cut would step by 30000.
    const std::int64_t cut = 100 + kFormat.rate * 5 / 3 / 150;
    mixer.cut(voice, cut);
    const auto out = mixed(mixer, 0, kFormat.rate);

    const auto whole = sound->samples();
    for (std::int64_t frame = 100; frame < cut; ++frame)
        ASSERT_EQ(out[static_cast<std::size_t>(frame * 2)], whole[static_cast<std::size_t>((frame - 100) * 2)]) << frame;
    const auto at = static_cast<std::size_t>(cut * 2);
    const int inside = largestStep(out, 200, at);
    EXPECT_LE(largestStep(out, at - 2, out.size()), inside);
    // Silent within the fade's few milliseconds, and it took some.
    EXPECT_EQ(mixer.end(), cut + mixer.fadeFrames());
    EXPECT_GE(mixer.fadeFrames(), kFormat.rate * 3 / 1000);
    EXPECT_LE(mixer.fadeFrames(), kFormat.rate * 5 / 1000);
    for (std::size_t n = static_cast<std::size_t>(mixer.end() * 2); n < out.size(); ++n)
        ASSERT_EQ(out[n], 0) << n;
}

TEST(mixer, VoiceCutBeforeItStartsNeverSounds)
{
    Mixer mixer(kFormat);
    const auto voice = mixer.start(tone(440, 0.1), 1000);
    mixer.cut(voice, 500);
    const auto out = mixed(mixer, 0, 10000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_FALSE(mixer.sounding(voice, 0));
}

TEST(mixer, SumIsClippedNotWrapped)
{
    const auto sound = tone(100, 0.1);
    Mixer mixer(kFormat);
    mixer.start(sound, 0);
    mixer.start(sound, 0);
    const auto out = mixed(mixer, 0, 4410);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
}

// The output asks for its buffers on time; the caller starts and cuts
// voices at ticks 300 ms apart, each call late by up to 40 ms. What comes
// out must be what a render of the same run holds, shifted by one constant.
class live_mixer : public ::testing::TestWithParam<int> {};

TEST_P(live_mixer, PlacesEveryStartToTheFrameWhateverTheBufferAndLateness)
{
    const int buffer = GetParam();
    const auto latency = std::chrono::nanoseconds(std::int64_t{buffer} * 1'000'000'000 / kFormat.rate) + 50ms;
    LiveMixer::Clock::time_point now{std::chrono::seconds(1000)};
    LiveMixer live(kFormat, latency, [&now] { return now; });
    Mixer render(kFormat);

    const auto low = tone(200, 0.7);
    const auto high = tone(330, 0.7);
    const auto start = now;
    std::vector<std::int16_t> heard;
    std::vector<std::int16_t> block(static_cast<std::size_t>(buffer * 2));
    std::int64_t asked = 0;
    const auto askUntil = [&](LiveMixer::Clock::time_point until) {
        // On time: each buffer is asked for when the one before has played.
        for (;;) {
            const auto due = start + std::chrono::nanoseconds(asked * 1'000'000'000 / kFormat.rate);
            if (due > until)
                break;
            now = due;
            live.fill(block, now);
            heard.insert(heard.end(), block.begin(), block.end());
            asked += buffer;
        }
        now = until;
    };

    std::mt19937 random(buffer);
    std::uniform_int_distribution<int> lateMs(0, 40);
    Mixer::VoiceId voices[2] = {0, 0};
    Mixer::VoiceId rendered[2] = {0, 0};
    for (int k = 0; k < 12; ++k) {
        const auto due = start + 300ms * (k + 1);
        askUntil(due + std::chrono::milliseconds(lateMs(random)));
        const int player = k % 2;
        const std::int64_t frame = std::int64_t{k + 1} * kFormat.rate * 3 / 10;
        if (voices[player] != 0) {
            live.cut(voices[player], due);
            render.cut(rendered[player], frame);
        }
        voices[player] = live.start(player == 0 ? low : high, due);
        rendered[player] = render.start(player == 0 ? low : high, frame);
    }
    askUntil(start + 6s);

    const auto wanted = mixed(render, 0, render.end());
    const auto firstSound = [](const std::vector<std::int16_t> &samples) {
        return static_cast<std::size_t>(std::find_if(samples.begin(), samples.end(), [](std::int16_t v) { return v != 0; }) -
                                        samples.begin()) / 2 * 2;
    };
    const std::size_t liveFrom = firstSound(heard);
    const std::size_t renderFrom = firstSound(wanted);
    ASSERT_LE(liveFrom - renderFrom + wanted.size(), heard.size());
    const std::vector<std::int16_t> aligned(heard.begin() + static_cast<std::ptrdiff_t>(liveFrom - renderFrom),
                                            heard.begin() + static_cast<std::ptrdiff_t>(liveFrom - renderFrom + wanted.size()));
    EXPECT_TRUE(aligned == wanted) << "buffer " << buffer;
    // A constant latency after the first tick, to within a frame.
    const double latencyMs = (static_cast<double>(liveFrom) / 2 / kFormat.rate - 0.3) * 1000;
    const double wantedMs = std::chrono::duration<double, std::milli>(latency).count();
    EXPECT_NEAR(latencyMs, wantedMs, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Buffers, live_mixer, ::testing::Values(256, 1024, 4096));

TEST(live_mixer_stop, CutOutsideATickSilencesAtTheNextFrameMixed)
{
    LiveMixer::Clock::time_point now{std::chrono::seconds(1000)};
    LiveMixer live(kFormat, 100ms, [&now] { return now; });
    std::vector<std::int16_t> block(2048); // 1024 frames, 23 ms
    const auto nextBlock = [&] {
        live.fill(block, now);
        now += std::chrono::nanoseconds(1024LL * 1'000'000'000 / kFormat.rate);
    };
    nextBlock();
    const auto voice = live.start(tone(200, 2.0), now);
    for (int i = 0; i < 6; ++i) // past the latency: it sounds
        nextBlock();
    ASSERT_TRUE(std::any_of(block.begin(), block.end(), [](std::int16_t v) { return v != 0; }));
    live.cut(voice, std::nullopt);
    EXPECT_TRUE(live.sounding(voice)) << "the fade is still to come";
    nextBlock(); // the fade, then silence
    EXPECT_TRUE(std::all_of(block.begin() + 400, block.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_FALSE(live.sounding(voice));
}

} // namespace
