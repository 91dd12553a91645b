// The mix of the players' voices, for the sound card and for renders alike:
// cuts fade out instead of clicking, and a live output places every start to
// the frame, whatever its buffer and however late the caller ran.

#include "temp_folder.h"
#include "playback/lead_in.h"
#include "playback/live_mixer.h"
#include "playback/mixer.h"
#include "playback/recording.h"
#include "playback/render.h"
#include "playback/scheduler.h"
#include "wav_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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
constexpr auto kTick = playback::kTickInterval;
constexpr std::int64_t kTickFrames = kFormat.rate * kTick.count() / 1000;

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

// A recording of `frames` frames in the mix's format, each sample its own
// (frame n holds 1 + n % 30000 on the left, its negative on the right), so
// that a frame out of place shows.
std::vector<std::int16_t> countingSamples(std::int64_t frames)
{
    std::vector<std::int16_t> samples;
    for (std::int64_t n = 0; n < frames; ++n) {
        const auto value = static_cast<std::int16_t>(1 + n % 30000);
        samples.insert(samples.end(), {value, static_cast<std::int16_t>(-value)});
    }
    return samples;
}

std::shared_ptr<const Recording> recordingOf(const std::vector<std::int16_t> &samples)
{
    const TempFolder temp("mixer");
    std::ofstream(temp.path() / "count.wav", std::ios::binary) << wav_fixture::pcm16Wav(samples, kFormat.rate, 2);
    return std::make_shared<const Recording>(playback::SoundFile{temp.path(), "count.wav"}, kFormat);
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

// Its first frame exactly at the frame it starts at, neither a frame late
// nor with its first frame lost: in the mix, in a render's players and in
// the live mixer.
TEST(mixer, VoiceStartsWithItsFirstFrameAtItsFrame)
{
    const auto sound = recordingOf(countingSamples(2000));
    const std::int64_t tickFrame = kTickFrames;
    const auto startsRight = [](const std::vector<std::int16_t> &out, std::int64_t at, const char *where) {
        ASSERT_GT(out.size(), static_cast<std::size_t>(at * 2 + 3)) << where;
        EXPECT_EQ(out[static_cast<std::size_t>(at * 2 - 2)], 0) << where << ": sounds before its frame";
        EXPECT_EQ(out[static_cast<std::size_t>(at * 2)], 1) << where << ": its first frame is not at its frame";
        EXPECT_EQ(out[static_cast<std::size_t>(at * 2 + 1)], -1) << where;
        EXPECT_EQ(out[static_cast<std::size_t>(at * 2 + 2)], 2) << where;
    };

    Mixer mixer(kFormat);
    mixer.start(sound, tickFrame);
    startsRight(mixed(mixer, 0, tickFrame + 10), tickFrame, "mixer");

    // The first code, missing, at once; the second a tick later.
    playback::Render render(kFormat);
    const TempFolder temp("mixer");
    std::ofstream(temp.path() / "b.wav", std::ios::binary)
        << wav_fixture::pcm16Wav(countingSamples(2000), kFormat.rate, 2);
    render.run(U"ab", temp.path(), [](const playback::PlaybackError &) {});
    startsRight(mixed(render.mixer(), 0, tickFrame + 10), tickFrame, "render");

    // The output's first ask fixes its clock: frame 0 is heard at `now`.
    LiveMixer::Clock::time_point now{std::chrono::seconds(1000)};
    const auto origin = now;
    LiveMixer live(kFormat, 50ms, [&now] { return now; });
    std::vector<std::int16_t> heard(static_cast<std::size_t>(kFormat.rate) * 2);
    std::vector<std::int16_t> block(882 * 2); // 20 ms
    live.fill(block, now);
    std::copy(block.begin(), block.end(), heard.begin());
    now = origin + kTick;
    live.start(sound, now);
    for (std::size_t at = block.size(); at + block.size() <= heard.size(); at += block.size()) {
        live.fill(block, now);
        std::copy(block.begin(), block.end(), heard.begin() + static_cast<std::ptrdiff_t>(at));
    }
    startsRight(heard, kTickFrames + kFormat.rate * 5 / 100, "live, a tick and the latency of 50 ms after the first ask");
}

// A voice heard past the head decoded at open goes on with the file itself,
// frame for frame, mixed in any blocks, and again from a second back (as a
// rewrite of what the server has queued asks).
TEST(mixer, VoicePastTheHeadPlaysTheFileFrameForFrame)
{
    const std::int64_t frames = kFormat.rate * 4;
    const auto samples = countingSamples(frames);
    const auto sound = recordingOf(samples);
    ASSERT_LT(sound->headFrames(), frames) << "the test wants a recording longer than its head";
    ASSERT_EQ(sound->frames(), frames);
    Mixer mixer(kFormat);
    mixer.start(sound, 5);
    std::vector<std::int16_t> out;
    for (std::int64_t from = 0; from < frames + 100; from += 777) {
        const auto block = mixed(mixer, from, 777);
        out.insert(out.end(), block.begin(), block.end());
    }
    ASSERT_GE(out.size(), static_cast<std::size_t>((frames + 5) * 2));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin() + 10));
    EXPECT_TRUE(std::all_of(out.begin() + (frames + 5) * 2, out.end(), [](std::int16_t v) { return v == 0; }));
    const auto again = mixed(mixer, frames - kFormat.rate, 1000);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), samples.begin() + (frames - kFormat.rate - 5) * 2));
    EXPECT_EQ(mixer.end(), frames + 5);

    // Played once more, it decodes its file afresh: the same frames.
    Mixer later(kFormat);
    later.start(sound, 0);
    const auto replayed = mixed(later, 0, frames);
    EXPECT_TRUE(replayed == samples);
}

// A mix looks only at the voices it hears: one long voice among many short
// ones, a voice started before the latest, and a cut voice dropped from the
// middle must each still be heard where they sound, block by block as a
// render mixes them.
TEST(mixer, EveryVoiceIsHeardWhereverItStandsAmongTheOthers)
{
    const auto shortOne = recordingOf(countingSamples(300));
    const auto longOne = recordingOf(countingSamples(20000));
    Mixer mixer(kFormat);
    struct Placed {
        std::shared_ptr<const Recording> recording;
        std::int64_t start;
        bool dropped = false;
    };
    std::vector<Placed> placed;
    std::vector<Mixer::VoiceId> ids;
    const auto start = [&](const std::shared_ptr<const Recording> &recording, std::int64_t at) {
        ids.push_back(mixer.start(recording, at));
        placed.push_back({recording, at});
    };
    start(longOne, 50);
    for (std::int64_t at = 100; at < 15000; at += 500)
        start(shortOne, at);
    start(shortOne, 7250); // before the latest
    start(shortOne, 9000);
    mixer.cut(ids.back(), 9000); // dropped before it sounds
    placed.back().dropped = true;

    std::vector<std::int32_t> expected(static_cast<std::size_t>(21000 * kFormat.channels), 0);
    for (const Placed &voice : placed) {
        if (voice.dropped)
            continue;
        const auto samples = voice.recording->samples();
        for (std::size_t n = 0; n < samples.size(); ++n)
            expected[static_cast<std::size_t>(voice.start * kFormat.channels) + n] += samples[n];
    }
    for (std::int64_t from = 0; from < 21000; from += 1000) {
        const auto out = mixed(mixer, from, 1000);
        for (std::size_t n = 0; n < out.size(); ++n) {
            const auto want = std::clamp(expected[static_cast<std::size_t>(from * kFormat.channels) + n], -32768, 32767);
            ASSERT_EQ(out[n], want) << "frame " << from + static_cast<std::int64_t>(n) / kFormat.channels;
        }
    }
    EXPECT_EQ(mixer.end(), 50 + 20000);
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

TEST(mixer, GainScalesTheSumBeforeItIsClipped)
{
    const auto sound = tone(100, 0.1);
    Mixer mixer(kFormat);
    mixer.start(sound, 0);
    mixer.start(sound, 0);
    const auto full = mixed(mixer, 0, 4410);
    mixer.setGain(0.5F);
    const auto half = mixed(mixer, 0, 4410);
    const auto single = mixed([&] {
        Mixer one(kFormat);
        one.start(sound, 0);
        return one;
    }(), 0, 4410);
    // Two voices at half: one voice as recorded, to a step of rounding, and nothing clipped.
    ASSERT_EQ(half.size(), single.size());
    for (std::size_t i = 0; i < half.size(); ++i)
        ASSERT_LE(std::abs(half[i] - single[i]), 1) << i;
    EXPECT_NE(full, half);
    mixer.setGain(3.0F);
    EXPECT_EQ(mixer.gain(), Mixer::kLoudestGain) << "never louder than the loudest gain";
    mixer.setGain(-1.0F);
    const auto silent = mixed(mixer, 0, 4410);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](std::int16_t v) { return v == 0; }));
}

// The output asks for its buffers on time; the caller starts and cuts
// voices a tick apart, each call late by up to 40 ms. What comes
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
        const auto due = start + kTick * (k + 1);
        askUntil(due + std::chrono::milliseconds(lateMs(random)));
        const int player = k % 2;
        const std::int64_t frame = std::int64_t{k + 1} * kTickFrames;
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
    const double latencyMs = static_cast<double>(liveFrom) / 2 / kFormat.rate * 1000 - static_cast<double>(kTick.count());
    const double wantedMs = std::chrono::duration<double, std::milli>(latency).count();
    EXPECT_NEAR(latencyMs, wantedMs, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Buffers, live_mixer, ::testing::Values(256, 1024, 4096));

// A start between two frames lands on the nearer one, so that a grid of
// times a whole number of frames apart stays exact whatever the clock's
// rounding to nanoseconds.
TEST(live_mixer_rounding, StartLandsOnTheNearestFrame)
{
    const auto sound = recordingOf(countingSamples(100));
    constexpr std::int64_t kFrame = 2000;
    struct Case {
        double within; // where the start's time lies between kFrame and kFrame + 1
        std::int64_t lands;
    };
    for (const Case &c : {Case{0.0, kFrame}, Case{0.3, kFrame}, Case{0.49, kFrame}, Case{0.51, kFrame + 1},
                          Case{0.7, kFrame + 1}, Case{0.999, kFrame + 1}}) {
        const LiveMixer::Clock::time_point origin{std::chrono::seconds(1000)};
        LiveMixer::Clock::time_point now = origin;
        const auto latency = 50ms;
        LiveMixer live(kFormat, latency, [&now] { return now; });
        std::vector<std::int16_t> block(512); // 256 frames, asked at once: frame 0 is due now
        live.fill(block, now);
        const auto sinceOrigin = std::chrono::nanoseconds(
            std::llround((static_cast<double>(kFrame) + c.within) * 1e9 / kFormat.rate));
        live.start(sound, origin + sinceOrigin - latency);
        std::vector<std::int16_t> heard(block);
        for (std::int64_t mixedFrames = 256; mixedFrames < kFrame + 256; mixedFrames += 256) {
            live.fill(block, now);
            heard.insert(heard.end(), block.begin(), block.end());
        }
        const auto first = std::find_if(heard.begin(), heard.end(), [](std::int16_t v) { return v != 0; });
        ASSERT_NE(first, heard.end()) << c.within;
        EXPECT_EQ((first - heard.begin()) / kFormat.channels, c.lands) << "a start " << c.within << " past frame " << kFrame;
        EXPECT_EQ(*first, 1) << "its first frame";
    }
}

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

std::int64_t firstSoundFrame(const std::vector<std::int16_t> &samples)
{
    return (std::find_if(samples.begin(), samples.end(), [](std::int16_t v) { return v != 0; }) - samples.begin()) / 2;
}

// An output that keeps `queued` frames it was given where they can still be
// written again, as PulseAudio does: it asks for a buffer each time one has
// been heard, and takes the rewrites of frames not yet heard.
struct QueuedOutput {
    static constexpr std::int64_t kBuffer = 882; // 20 ms
    QueuedOutput(LiveMixer &mixer, LiveMixer::Clock::time_point &clock, std::int64_t frames)
        : live(mixer), now(clock), start(clock), queued(frames)
    {
        live.keepReplaceable(2 * queued);
    }
    LiveMixer &live;
    LiveMixer::Clock::time_point &now;
    const LiveMixer::Clock::time_point start;
    const std::int64_t queued;
    std::vector<std::int16_t> written;
    std::int64_t rewrites = 0;

    std::int64_t heard() const
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count() * kFormat.rate /
               1'000'000'000;
    }
    void askUntil(LiveMixer::Clock::time_point until)
    {
        std::vector<std::int16_t> block(static_cast<std::size_t>(kBuffer * 2));
        for (;;) {
            const std::int64_t asked = static_cast<std::int64_t>(written.size()) / 2;
            const auto due = start + std::chrono::nanoseconds(std::max<std::int64_t>(0, asked - queued) *
                                                              1'000'000'000 / kFormat.rate);
            if (due > until)
                break;
            now = due;
            live.fill(block, now);
            written.insert(written.end(), block.begin(), block.end());
        }
        now = until;
    }
    // What the output can still replace: 10 ms ahead of what is heard.
    std::int64_t replaceable() const { return heard() + kFormat.rate / 100; }
    void takeRewrite()
    {
        auto rewrite = live.takeRewrite();
        if (!rewrite)
            return;
        ++rewrites;
        ASSERT_GE(rewrite->from, heard()) << "a rewrite of frames heard already";
        ASSERT_EQ(static_cast<std::size_t>(rewrite->from * 2) + rewrite->samples.size(), written.size());
        std::copy(rewrite->samples.begin(), rewrite->samples.end(), written.begin() + rewrite->from * 2);
    }
};

TEST(live_mixer_queued, StopWritesOverWhatIsQueuedAndIsHeardAtOnce)
{
    LiveMixer::Clock::time_point now{std::chrono::seconds(1000)};
    LiveMixer live(kFormat, 30ms, [&now] { return now; });
    QueuedOutput output(live, now, 3528); // 80 ms queued
    Mixer render(kFormat);
    const auto sound = tone(200, 2.0);

    output.askUntil(now + 100ms);
    const auto voice = live.start(sound, now, output.replaceable());
    output.takeRewrite();
    output.askUntil(now + 500ms);
    const std::int64_t heardAtStop = output.heard();
    live.cut(voice, std::nullopt, output.replaceable());
    output.takeRewrite();
    EXPECT_EQ(output.rewrites, 1);
    EXPECT_FALSE(live.sounding(voice)) << "faded out within what was queued";
    output.askUntil(now + 200ms);

    // Silent from 10 ms after what was heard at Стоп, once the fade is over,
    // and otherwise what a render with that cut holds.
    const std::int64_t firstSound = firstSoundFrame(output.written);
    const std::int64_t cutAt = heardAtStop + kFormat.rate / 100;
    // The tone's first sample is 0.
    render.cut(render.start(sound, firstSound - 1), cutAt);
    const auto wanted = mixed(render, 0, static_cast<std::int64_t>(output.written.size()) / 2);
    EXPECT_TRUE(wanted == output.written);
    EXPECT_TRUE(std::all_of(output.written.begin() + (cutAt + render.fadeFrames()) * 2, output.written.end(),
                            [](std::int16_t v) { return v == 0; }));
    EXPECT_LE(largestStep(output.written, static_cast<std::size_t>(cutAt * 2 - 200), output.written.size()),
              largestStep(output.written, static_cast<std::size_t>(firstSound * 2 + 2),
                          static_cast<std::size_t>(cutAt * 2 - 200)));
}

// A stream asks for its whole queue at once, then, once it has read a
// request's worth (PulseAudio's null sink takes 10 ms of it at once), for
// that: the first start after the flow is placed a latency after it is due
// by the clock the second ask told, not a buffer later, and not by the first
// ask, which would put it where the output has mixed already.
TEST(live_mixer_flow, FirstStartIsPlacedByTheClockOfTheAskThatFlows)
{
    LiveMixer::Clock::time_point now{std::chrono::seconds(1000)};
    LiveMixer live(kFormat, 30ms, [&now] { return now; });
    constexpr std::int64_t kQueue = kFormat.rate * 60 / 1000;
    constexpr std::int64_t kRequest = kFormat.rate * 20 / 1000;
    std::vector<std::int16_t> written;
    const auto ask = [&](std::int64_t frames) {
        std::vector<std::int16_t> block(static_cast<std::size_t>(frames * 2));
        live.fill(block, now);
        written.insert(written.end(), block.begin(), block.end());
    };
    const auto frameDue = [](std::int64_t frame) {
        return std::chrono::nanoseconds(frame * 1'000'000'000 / kFormat.rate);
    };

    ask(kQueue);
    now += 10ms;
    const auto frameZeroDue = now - frameDue(kQueue);
    ask(kRequest);
    live.awaitFlow(2, 1); // asked twice already: at once
    now += 1ms;
    const auto at = now;
    live.start(tone(200, 0.5), at);
    while (static_cast<std::int64_t>(written.size()) / 2 < kFormat.rate / 2) {
        now = frameZeroDue + frameDue(static_cast<std::int64_t>(written.size()) / 2);
        ask(kRequest);
    }

    const std::int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(at + 30ms - frameZeroDue).count() *
                             kFormat.rate / 1'000'000;
    // The tone's first sample is 0.
    EXPECT_EQ(firstSoundFrame(written), due + 1);
}

// Ticks late by more than the latency: each start is written over what is
// queued, still on the grid, for as long as it has not been heard.
class live_mixer_late : public ::testing::TestWithParam<int> {};

TEST_P(live_mixer_late, StartsLaterThanTheLatencyKeepTheGridWhileQueued)
{
    const auto late = std::chrono::milliseconds(GetParam());
    LiveMixer::Clock::time_point now{std::chrono::seconds(1000)};
    LiveMixer live(kFormat, 30ms, [&now] { return now; });
    QueuedOutput output(live, now, 3528); // 80 ms queued
    Mixer render(kFormat);
    const auto low = tone(200, 0.7);
    const auto high = tone(330, 0.7);

    const auto start = now;
    Mixer::VoiceId voices[2] = {0, 0};
    Mixer::VoiceId rendered[2] = {0, 0};
    for (int k = 0; k < 8; ++k) {
        const auto due = start + kTick * (k + 1);
        // Every other tick late, so that the grid shows between them.
        output.askUntil(due + (k % 2 == 1 ? late : 0ms));
        const int player = k % 2;
        const std::int64_t frame = std::int64_t{k + 1} * kTickFrames;
        if (voices[player] != 0) {
            live.cut(voices[player], due, output.replaceable());
            render.cut(rendered[player], frame);
        }
        voices[player] = live.start(player == 0 ? low : high, due, output.replaceable());
        rendered[player] = render.start(player == 0 ? low : high, frame);
        output.takeRewrite();
    }
    output.askUntil(start + 4s);
    EXPECT_GT(output.rewrites, 0) << "no start was late enough to be written again";

    const auto wanted = mixed(render, 0, render.end());
    const std::int64_t offset = firstSoundFrame(output.written) - firstSoundFrame(wanted);
    ASSERT_GE(offset, 0);
    ASSERT_LE(static_cast<std::size_t>(offset * 2) + wanted.size(), output.written.size());
    EXPECT_TRUE(std::equal(wanted.begin(), wanted.end(), output.written.begin() + offset * 2)) << "late by " << GetParam();
}

// 40 ms is past the latency, 90 ms near what is queued as well.
INSTANTIATE_TEST_SUITE_P(Lateness, live_mixer_late, ::testing::Values(40, 90));

// A run begun its first recording's lead-in and the output's headroom
// before now: the first sound is written over what is queued, as early as
// the output still takes it, and every later start keeps the grid to the
// frame: what is heard is the render from its first sound on.
TEST(live_mixer_lead, RunBegunBeforeNowIsHeardAtOnceOnItsGrid)
{
    LiveMixer::Clock::time_point now{std::chrono::seconds(1000)};
    LiveMixer live(kFormat, 30ms, [&now] { return now; });
    QueuedOutput output(live, now, 3528); // 80 ms queued
    Mixer render(kFormat);
    // A closure of 200 ms before its sound, as a stop's recording has.
    std::vector<std::int16_t> stop(static_cast<std::size_t>(kFormat.rate / 5 * 2), 0);
    for (int n = 0; n < kFormat.rate / 2; ++n) {
        const auto value = static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * M_PI * 500 * n / kFormat.rate)));
        stop.insert(stop.end(), {value, value});
    }
    const std::shared_ptr<const Recording> codes[] = {recordingOf(stop), tone(330, 0.7), tone(200, 0.7),
                                                      tone(330, 0.7)};
    // The tone's first sample is 0.
    ASSERT_EQ(playback::leadInFrames(*codes[0]), kFormat.rate / 5 + 1);

    output.askUntil(now + 50ms);
    const auto begin = now;
    const std::int64_t heardAtBegin = output.heard();
    const auto lead = std::chrono::floor<std::chrono::milliseconds>(playback::leadInOf(*codes[0]) +
                                                                    live.headroom(output.replaceable()));
    EXPECT_GT(lead, 200ms + 30ms) << "no more than the lead-in and the latency";
    Mixer::VoiceId voices[2] = {0, 0};
    Mixer::VoiceId rendered[2] = {0, 0};
    for (int k = 0; k < 4; ++k) {
        const auto due = begin - lead + kTick * k;
        if (due > now)
            output.askUntil(due);
        const int player = (k + 1) % 2;
        const std::int64_t frame = std::int64_t{k} * kTickFrames;
        if (voices[player] != 0) {
            live.cut(voices[player], due, output.replaceable());
            render.cut(rendered[player], frame);
        }
        voices[player] = live.start(codes[k], due, output.replaceable());
        rendered[player] = render.start(codes[k], frame);
        output.takeRewrite();
    }
    output.askUntil(begin + 3s);

    const std::int64_t firstSound = firstSoundFrame(output.written);
    EXPECT_LE(firstSound - heardAtBegin, kFormat.rate * 12 / 1000) << "the first sound is not heard at once";
    const auto wanted = mixed(render, 0, render.end());
    const std::int64_t offset = firstSound - firstSoundFrame(wanted);
    ASSERT_LE(static_cast<std::size_t>(offset * 2) + wanted.size(), output.written.size());
    const auto from = static_cast<std::ptrdiff_t>(firstSoundFrame(wanted) * 2);
    EXPECT_TRUE(std::equal(wanted.begin() + from, wanted.end(), output.written.begin() + offset * 2 + from))
        << "not the render from its first sound on";
}


// A long text's codes in pieces, one after the other as the run needs them.
class Pieces final : public playback::SoundFeed {
public:
    explicit Pieces(std::vector<std::u32string> pieces) : pieces_(std::move(pieces)) {}
    std::optional<std::u32string> next() override { return awaitNext(); }
    std::optional<std::u32string> awaitNext() override
    {
        if (taken_ == pieces_.size())
            return std::nullopt;
        return pieces_[taken_++];
    }
    const std::u32string &between() const override { return between_; }
    void stop() override {}

private:
    std::vector<std::u32string> pieces_;
    std::size_t taken_ = 0;
    std::u32string between_;
};

// A long text comes in pieces and is written as the run goes: a render that
// takes each tick's settled frames and lets go of them holds only the
// voices it still hears, and gives, frame for frame, the render of the whole
// text in one string; the ticks are told their positions in the whole text.
TEST(render, TextInPiecesWrittenAsItGoesIsTheWholeText)
{
    constexpr MixFormat format{8000, 1};
    constexpr auto interval = 20ms; // 160 frames
    const TempFolder temp("render_pieces");
    std::vector<std::int16_t> longer(700); // past the next tick but one: cut
    std::vector<std::int16_t> shorter(90); // over before the next tick
    for (std::size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<std::int16_t>(1000 + i * 7 % 3000);
    for (std::size_t i = 0; i < shorter.size(); ++i)
        shorter[i] = static_cast<std::int16_t>(-2000 - static_cast<int>(i) * 11);
    std::ofstream(temp.path() / "a.wav", std::ios::binary) << wav_fixture::pcm16Wav(longer, format.rate, 1);
    std::ofstream(temp.path() / "b.wav", std::ios::binary) << wav_fixture::pcm16Wav(shorter, format.rate, 1);
    // Pieces of odd and even lengths, some of one code, with a code that has
    // no recording ("x"), three times as many codes as a run keeps played.
    const std::u32string pattern = U"abaxbbaaab";
    std::vector<std::u32string> pieces;
    std::u32string whole;
    for (std::size_t n = 0; whole.size() < 13000; ++n) {
        std::u32string piece;
        for (std::size_t i = 0; i < (n * 389 + 1) % 1201 + 1; ++i)
            piece += pattern[(whole.size() + i) % pattern.size()];
        // Where the run takes the next piece, a code that sounds on past the next tick.
        piece += U'a';
        whole += piece;
        pieces.push_back(piece);
    }

    playback::Render once(format);
    once.run(whole, temp.path(), {}, interval);
    std::vector<std::int16_t> wanted(static_cast<std::size_t>(once.frames()));
    once.mixer().mix(0, wanted);

    Pieces feed(pieces);
    playback::Render render(format);
    std::vector<std::int16_t> written;
    const auto writeUpTo = [&](std::int64_t end) {
        std::vector<std::int16_t> block(static_cast<std::size_t>(end) - written.size());
        render.mixer().mix(static_cast<std::int64_t>(written.size()), block);
        written.insert(written.end(), block.begin(), block.end());
        render.forget(static_cast<std::int64_t>(written.size()));
    };
    std::vector<std::int32_t> positions;
    std::size_t mostVoices = 0;
    std::size_t failures = 0;
    render.run(
        U"", temp.path(), [&failures](const playback::PlaybackError &) { ++failures; }, interval, &feed,
        [&](std::int32_t position) {
            positions.push_back(position);
            writeUpTo(render.settled());
            mostVoices = std::max(mostVoices, render.mixer().voiceCount());
        });
    writeUpTo(render.frames());

    EXPECT_EQ(failures, static_cast<std::size_t>(std::count(whole.begin(), whole.end(), U'x')));
    ASSERT_EQ(written.size(), wanted.size());
    EXPECT_TRUE(written == wanted) << "not the render of the whole text";
    // The two players' voices, the one cut fading, and the one starting.
    EXPECT_LE(mostVoices, 4u);
    ASSERT_EQ(positions.size(), whole.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        ASSERT_EQ(positions[i], static_cast<std::int32_t>(i)) << "tick " << i;
}

} // namespace
