// The recorder's voice activity on sounds made here: where a take starts and
// ends, and what never starts one.

#include "voice_activity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 16000;

using record::VoiceActivity;

// A signal built piece by piece: room noise everywhere, sounds on top.
class Signal {
public:
    // roomDb is the RMS of the noise against full scale: -40 gives a standard deviation of 0.01.
    explicit Signal(double roomDb) : room_(std::pow(10.0, roomDb / 20)) {}

    Signal &quiet(double seconds) { return add(seconds, 0, 0); }
    Signal &tone(double seconds, double db, double hz = 220) { return add(seconds, std::pow(10.0, db / 20), hz); }
    std::size_t at() const { return samples.size(); }

    std::vector<float> samples;

private:
    Signal &add(double seconds, double amplitude, double hz)
    {
        // Whole samples only, so the tests take positions from at() instead of adding up seconds.
        const auto n = std::size_t(seconds * kRate);
        for (std::size_t i = 0; i < n; ++i) {
            // Time runs from the start of the signal, not of the piece, so the sample count alone
            // fixes a tone's phase.
            const double t = double(samples.size()) / kRate;
            // The root of two turns an RMS level into a sine's amplitude: -20 dB is RMS 0.1 and
            // peak 0.141.
            samples.push_back(float(room_ * noise_(random_) + amplitude * std::sqrt(2.0) * std::sin(2 * M_PI * hz * t)));
        }
        return *this;
    }

    double room_;
    // A fixed seed gives the same noise on each run.
    std::mt19937 random_{7};
    std::normal_distribution<double> noise_{0.0, 1.0};
};

VoiceActivity::Settings settings()
{
    VoiceActivity::Settings s;
    s.rate = kRate;
    return s;
}

// Feeds the signal in uneven pieces, as a sound card delivers it.
VoiceActivity::State hearAll(VoiceActivity &activity, const std::vector<float> &samples)
{
    const std::size_t pieces[] = {441, 160, 1024, 7, 512};
    std::size_t at = 0;
    for (std::size_t k = 0; at < samples.size(); ++k) {
        // The last piece is cut to what is left, as subspan must not reach past the end.
        const std::size_t n = std::min(pieces[k % 5], samples.size() - at);
        activity.hear(std::span(samples).subspan(at, n));
        at += n;
    }
    return activity.state();
}

double ms(std::size_t samples)
{
    return 1000.0 * double(samples) / kRate;
}

TEST(VoiceActivity, TakeRunsFromTheFirstSoundToTheSilenceAfterIt)
{
    // A syllable with a stop's closure inside it: the closure does not end the take.
    Signal s(-65);
    s.quiet(0.6);
    const std::size_t begin = s.at();
    s.tone(0.08, -20, 2500).quiet(0.09).tone(0.3, -15);
    const std::size_t end = s.at();
    s.quiet(0.8);

    VoiceActivity activity(settings());
    ASSERT_EQ(hearAll(activity, s.samples), VoiceActivity::State::done);
    const double length = ms(activity.take().size());
    // The sound lasts 80 + 90 + 300 = 470 ms, so the take should be near 570 ms.
    EXPECT_NEAR(length, ms(end - begin) + 100, 25) << "50 ms kept on either side";
    EXPECT_NEAR(ms(activity.soundEndedAt()), ms(end), 15);
    // This is in seconds from the start of the take, while soundEndedAt() counts samples from the
    // start of the signal.
    EXPECT_NEAR(activity.soundBeganAt(), 0.05, 0.011);
    // The take is the sound: its loudest part is where the tone was.
    const std::size_t toneAt = begin - std::size_t(0.05 * kRate) + std::size_t(0.2 * kRate);
    // Exact equality needs the take to start exactly 800 samples before the sound: sample 3200 of
    // the take is 12000 of the signal.
    EXPECT_EQ(activity.take()[std::size_t(0.2 * kRate)], s.samples[toneAt]);
    // The signal goes on for 800 ms after the sound, so this holds only if heard() stops counting
    // once the take is done.
    EXPECT_LT(ms(activity.heard() - activity.soundEndedAt()), 350) << "ends within the silence it waits for";
}

TEST(VoiceActivity, ClicksAndTheKeyThatStartedListeningBeginNoTake)
{
    Signal s(-70);
    s.tone(0.02, -10, 3000); // the key press, picked up by the microphone
    s.quiet(0.5).tone(0.02, -12, 3000).quiet(0.5); // a knock on the table
    const std::size_t begin = s.at();
    s.tone(0.3, -18).quiet(0.6);

    VoiceActivity activity(settings());
    ASSERT_EQ(hearAll(activity, s.samples), VoiceActivity::State::done);
    // Both clicks are louder than the sound but last 20 ms; a take that began at either would be
    // far longer than 400 ms.
    EXPECT_NEAR(ms(activity.take().size()), 300 + 100, 25);
    EXPECT_NEAR(ms(activity.soundEndedAt()), ms(begin) + 300, 15);
}

TEST(VoiceActivity, LearnsALoudRoomAndHearsSpeechAboveIt)
{
    Signal s(-35);
    // The room is heard alone first, and the sound then stands 23 dB above it.
    s.quiet(1.5);
    s.tone(0.3, -12).quiet(0.6);
    VoiceActivity activity(settings());
    ASSERT_EQ(hearAll(activity, s.samples), VoiceActivity::State::done);
    EXPECT_NEAR(ms(activity.take().size()), 400, 30);
}

struct SilentCase {
    const char *label;
    double roomDb; // -200: digital zeros
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SilentCase.
void PrintTo(const SilentCase &c, std::ostream *out)
{
    *out << c.label;
}

class OnlySilence : public ::testing::TestWithParam<SilentCase> {};

TEST_P(OnlySilence, EndsAsSilenceWithNoTake)
{
    Signal s(GetParam().roomDb);
    // Half a second past the limit, so that the wait runs out before the samples do.
    s.quiet(settings().waitAtMost + 0.5);
    VoiceActivity activity(settings());
    EXPECT_EQ(hearAll(activity, s.samples), VoiceActivity::State::silence);
    EXPECT_TRUE(activity.take().empty());
    EXPECT_LT(activity.level(), -30);
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Rooms, OnlySilence,
                         ::testing::Values(SilentCase{"zeros", -200}, SilentCase{"quiet", -75},
                                           SilentCase{"noisy", -40}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(VoiceActivity, EndsATakeThatNeverFallsSilent)
{
    Signal s(-70);
    // No silence follows the tone, so only the limit on length can end the take.
    s.quiet(0.3).tone(settings().longest + 2, -15);
    VoiceActivity activity(settings());
    ASSERT_EQ(hearAll(activity, s.samples), VoiceActivity::State::done);
    // The extra 50 ms is the margin before the sound; nothing is added after it.
    EXPECT_NEAR(ms(activity.take().size()), 1000 * settings().longest + 50, 30);
}

TEST(VoiceActivity, MeterFollowsTheLevel)
{
    Signal s(-200);
    s.quiet(0.3).tone(0.05, -20);
    VoiceActivity activity(settings());
    hearAll(activity, s.samples);
    // The tone's RMS is meant: its peak, at -17 dB, would fall outside the tolerance.
    EXPECT_NEAR(activity.level(), -20, 1.0);
}

} // namespace
