#include "voice/cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include <unistd.h>

namespace {

constexpr int rate = 22050;
// Expected lengths and positions are computed from these fields, so they follow a change of the
// defaults; the fixed tolerances and window offsets do not.
const voice::Rules rules;

// A voiced sound: harmonics of 120 Hz shaped by two formants, as a vowel.
std::vector<float> vowelLike(double seconds, double level, int at = rate)
{
    std::vector<float> x(size_t(seconds * at));
    for (size_t i = 0; i < x.size(); ++i) {
        double v = 0;
        // The last harmonic is the 33rd, at 3960 Hz, which is below half of both rates used here,
        // so nothing aliases.
        for (int h = 1; h * 120 < 4000; ++h) {
            const double f = h * 120.0;
            const double shape = std::exp(-std::pow((f - 700) / 250, 2)) + 0.6 * std::exp(-std::pow((f - 1200) / 300, 2)) + 0.05;
            // All harmonics start at phase zero, so the vowel starts from 0 without a jump.
            v += shape * std::sin(2 * std::numbers::pi * f * double(i) / at);
        }
        x[i] = float(level * v / 2.5);
    }
    return x;
}

std::vector<float> noise(double seconds, double level, int at = rate)
{
    // Seeded afresh on each call, so two calls with the same arguments give identical takes.
    // Uniform noise has an RMS of level / √3: 0.02 gives about -38.8 dB.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> x(size_t(seconds * at));
    for (float &v : x)
        v = float(level) * uniform(random);
    return x;
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> x;
    for (const auto &part : parts)
        x.insert(x.end(), part.begin(), part.end());
    return x;
}

// Covers the samples from `from` up to but not including `to`, which must be greater, or the mean
// divides by zero. The tiny term makes pure silence -200 dB instead of minus infinity.
double rmsDb(const std::vector<float> &x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return 10 * std::log10(sum / double(to - from) + 1e-20);
}

double loudest100msDb(const std::vector<float> &x)
{
    // Windows of 2205 samples move on by 110, about 5 ms. A signal shorter than one window returns
    // -200.
    const size_t window = rate / 10;
    double best = -200;
    for (size_t i = 0; i + window <= x.size(); i += rate / 200)
        best = std::max(best, rmsDb(x, i, i + window));
    return best;
}

// A hiss of 150 ms, then 250 ms of vowel from 0.2 s on; the label puts the
// vowel 40 ms late, as labels often do.
voice::Take syllable(int at = rate)
{
    // Silence lasts to 0.05 s, the hiss to 0.20 s and the vowel to 0.45 s. Each part is truncated
    // to whole samples, so at 22050 Hz the vowel starts at sample 4409, not 4410.
    return {joined({std::vector<float>(size_t(0.05 * at)), noise(0.15, 0.02, at), vowelLike(0.25, 0.3, at)}), at};
}
// In order: begin, vowel onset, end, soft. The times are in seconds, so they hold for a take at
// any rate.
const voice::Hints syllableLabels{0.05, 0.24, 0.44, false};

TEST(voice_cut, ConsonantRunsIntoTheNextSlotWithItsVowelStart)
{
    // The rules' own lengths of the vowel start, and one the generator asks for.
    const struct {
        bool soft;
        std::optional<double> keep;
    } cases[] = {{false, std::nullopt}, {true, std::nullopt}, {false, 0.035}, {true, 0.045}};
    for (const auto &[soft, asked] : cases) {
        SCOPED_TRACE(testing::Message() << "soft " << soft << " keep " << asked.value_or(-1));
        voice::Hints hints = syllableLabels;
        hints.soft = soft;
        hints.keep = asked;
        const voice::Cut cut = voice::cut(syllable(), voice::Kind::consonant, hints, rules);
        const auto &x = cut.recording.samples;
        ASSERT_TRUE(cut.vowelOnset);
        EXPECT_NEAR(*cut.vowelOnset, 0.200, 0.006) << "the onset is found where the voice starts, not at the label";
        ASSERT_EQ(x.size(), size_t((rules.slot + rules.crossFade) * rate));
        // The hiss sits at the end of the slot, the vowel onset just before
        // the next code starts, and its end fades under that code's start.
        const double keep = asked.value_or(soft ? rules.keepSoft : rules.keepHard);
        const auto onsetAt = size_t((rules.slot - keep) * rate);
        EXPECT_LT(rmsDb(x, 0, size_t((rules.slot - keep - 0.155) * rate)), -120) << "silence pads the slot's start";
        EXPECT_GT(rmsDb(x, onsetAt - size_t(0.1 * rate), onsetAt - size_t(0.01 * rate)), -50) << "the hiss is kept";
        EXPECT_GT(rmsDb(x, onsetAt + size_t(0.005 * rate), size_t(rules.slot * rate)),
                  rmsDb(x, onsetAt - size_t(0.04 * rate), onsetAt - size_t(0.01 * rate)) + 15)
            << "the vowel start follows the hiss at the slot's end";
        EXPECT_LT(std::abs(x.back()), 1e-3) << "the vowel start fades out";
        EXPECT_GT(rmsDb(x, size_t(rules.slot * rate), size_t((rules.slot + 0.005) * rate)),
                  rmsDb(x, x.size() - size_t(0.003 * rate), x.size()) + 6) << "over the cross-fade";
    }
}

// The gain a cut put on each sample of `x`, against the take it came from,
// where the take is loud enough to tell.
std::vector<double> gainsAgainst(const std::vector<float> &x, size_t from, const std::vector<float> &take, size_t takeFrom,
                                 double gainDb, size_t count)
{
    // Entry i compares x[from + i] with take[takeFrom + i]; the caller must line the two up and
    // make sure both hold `count` samples.
    std::vector<double> gains;
    const double gain = std::pow(10.0, gainDb / 20);
    for (size_t i = 0; i < count; ++i) {
        // The level gain is taken out first, so the quotient is the fade alone.
        const double original = take[takeFrom + i] * gain;
        // Near a zero crossing the quotient would be mostly rounding error. NaN marks such samples
        // and keeps the indices of two results in step.
        gains.push_back(std::abs(original) > 0.01 ? x[from + i] / original : std::nan(""));
    }
    return gains;
}

TEST(voice_cut, ConsonantsVowelStartCrossFadesIntoTheVowelAtEqualPower)
{
    // Where the next code's vowel starts, the consonant's own vowel start
    // fades out while the vowel fades in: two recordings of a vowel whose
    // powers add up, so the gains must be a cosine and a sine, never two
    // lines that dip by 3 dB half way.
    const voice::Take consonantTake = syllable();
    const voice::Cut consonant = voice::cut(consonantTake, voice::Kind::consonant, syllableLabels, rules);
    const voice::Take vowelTake{joined({std::vector<float>(size_t(0.05 * rate)), noise(0.05, 0.02), vowelLike(0.6, 0.3)}), rate};
    const voice::Cut vowel = voice::cut(vowelTake, voice::Kind::vowel, {std::nullopt, 0.1, std::nullopt, false}, rules);
    // A stretched vowel would no longer match its take sample by sample, and the gains below would
    // mean nothing.
    ASSERT_EQ(vowel.stretch, 1.0) << "a vowel long enough to need no stretch";

    const auto fade = size_t(std::lround(rules.crossFade * rate));
    const auto slot = size_t(std::lround(rules.slot * rate));
    const auto &c = consonant.recording.samples;
    // Only this many samples come from the take; the rest of the recording is padding in front.
    // With 1000 samples, 700 of them kept, and a slot of 800, the padding is 300 and the slot's
    // end is sample 500 after `begin`.
    const size_t kept = size_t(std::lround((consonant.end - consonant.begin) * rate));
    ASSERT_EQ(c.size(), slot + fade);
    // The consonant's recording is the take from `begin` on, after padding.
    const size_t takeAtSlot = size_t(std::lround(consonant.begin * rate)) + slot - (c.size() - kept);
    const auto out = gainsAgainst(c, slot, consonantTake.samples, takeAtSlot, consonant.gainDb, fade);
    const auto in = gainsAgainst(vowel.recording.samples, 0, vowelTake.samples, size_t(std::lround(vowel.begin * rate)),
                                 vowel.gainDb, fade);
    // Counts fade-in and fade-out separately, so it can reach twice `fade`. Without the check at
    // the end, a result of nothing but NaN would pass.
    size_t checked = 0;
    for (size_t i = 0; i < fade; ++i) {
        // Taken at the middle of the sample, so the curve is symmetric and t reaches neither 0 nor
        // 1.
        const double t = (double(i) + 0.5) / double(fade);
        if (!std::isnan(in[i])) {
            EXPECT_NEAR(in[i], std::sin(t * std::numbers::pi / 2), 0.04) << "fade-in at " << i;
            ++checked;
        }
        if (!std::isnan(out[i])) {
            EXPECT_NEAR(out[i], std::cos(t * std::numbers::pi / 2), 0.04) << "fade-out at " << i;
            ++checked;
        }
        // Half way both gains are 0.707 and the squares add up to 1; two straight lines would give
        // 0.25 + 0.25 = 0.5.
        if (!std::isnan(in[i]) && !std::isnan(out[i])) {
            EXPECT_NEAR(in[i] * in[i] + out[i] * out[i], 1.0, 0.08) << "the powers add up to the vowel's at " << i;
        }
    }
    EXPECT_GT(checked, fade / 2) << "enough samples are loud enough to measure";
}

TEST(voice_cut, ConsonantKeepsItsLevelBelowTheLevelledVowel)
{
    const voice::Take take = syllable();
    const voice::Cut cut = voice::cut(take, voice::Kind::consonant, syllableLabels, rules);
    // The take's vowel is the loudest 100 ms, brought to the set's level;
    // the hiss keeps the 23 dB it had below it.
    const double gain = std::pow(10.0, cut.gainDb / 20);
    // This stretch lies well inside the vowel, which runs from 0.20 to 0.45 s, so neither edge
    // lowers its level.
    std::vector<float> vowel(take.samples.begin() + size_t(0.25 * rate), take.samples.begin() + size_t(0.35 * rate));
    for (float &v : vowel)
        v = float(v * gain);
    EXPECT_NEAR(rmsDb(vowel, 0, vowel.size()), rules.levelDb, 0.2);
    const auto &x = cut.recording.samples;
    // The onset, 0.200 s in the take, lands at slot - keepHard, so 100 ms before it is 0.10 s in
    // the take: the same 50 ms of hiss are compared.
    const auto hissAt = size_t((rules.slot - rules.keepHard - 0.1) * rate);
    // rules.levelDb stands for the vowel after the cut, as the check above has shown that the gain
    // brings it there.
    EXPECT_NEAR(rmsDb(x, hissAt, hissAt + size_t(0.05 * rate)) - rules.levelDb, rmsDb(take.samples, size_t(0.1 * rate), size_t(0.15 * rate)) - rmsDb(take.samples, size_t(0.25 * rate), size_t(0.35 * rate)), 1.0);
}

TEST(voice_cut, OnsetWithoutLabelIsFoundInTheWholeTake)
{
    // With all hints empty, the sound's limits and the onset must come from the samples alone.
    const voice::Cut cut = voice::cut(syllable(), voice::Kind::consonant, {}, rules);
    ASSERT_TRUE(cut.vowelOnset);
    EXPECT_NEAR(*cut.vowelOnset, 0.200, 0.006);
}

TEST(voice_cut, TakeAtAnotherRateIsCutAtTheSetsRate)
{
    const voice::Cut cut = voice::cut(syllable(16000), voice::Kind::consonant, syllableLabels, rules);
    EXPECT_EQ(cut.recording.rate, rate);
    EXPECT_EQ(cut.recording.samples.size(), size_t((rules.slot + rules.crossFade) * rate));
    ASSERT_TRUE(cut.vowelOnset);
    EXPECT_NEAR(*cut.vowelOnset, 0.200, 0.008);
}

TEST(voice_cut, ShortVowelIsSustainedWithoutADipAtItsPitch)
{
    const voice::Take take{joined({std::vector<float>(size_t(0.1 * rate)), vowelLike(0.12, 0.5)}), rate};
    const voice::Cut cut = voice::cut(take, voice::Kind::vowel, {std::nullopt, 0.1, std::nullopt, false}, rules);
    const auto &x = cut.recording.samples;
    ASSERT_EQ(x.size(), size_t(std::lround(rules.vowelLength * rate)));
    // Confirms that the vowel really was stretched, or the checks below would prove nothing about
    // joins.
    EXPECT_GT(cut.stretch, 2.0);
    EXPECT_NEAR(loudest100msDb(x), rules.levelDb, 0.3);
    // Between the fades, every two periods hold the level: no seam where
    // the pieces of the stretch join.
    const size_t step = size_t(std::lround(2 * rate / 120.0));
    // Two periods are 367.5 samples, rounded to 368. Measuring nearly whole periods keeps the
    // level from rippling with the phase.
    for (size_t i = size_t(rules.crossFade * rate); i + step < x.size() - size_t(rules.vowelFadeOut * rate); i += step)
        EXPECT_NEAR(rmsDb(x, i, i + step), rules.levelDb, 1.0) << "at " << double(i) / rate << " s";
    // The period stays that of 120 Hz all along: the sound is held, not
    // lowered, and never repeats out of step.
    const size_t period = size_t(std::lround(rate / 120.0));
    // The comparison reaches one period past its two, hence the room for three.
    for (size_t from = size_t(rules.crossFade * rate); from + 3 * period < x.size() - size_t(rules.vowelFadeOut * rate); from += period) {
        double same = 0, energy = 0;
        for (size_t i = from; i < from + 2 * period; ++i) {
            same += double(x[i]) * x[i + period];
            energy += double(x[i]) * x[i];
        }
        // One period at 120 Hz is 183.75 samples, rounded to 184. The quotient is near 1 when the
        // sound repeats after that lag and drops when pieces join out of step or the pitch moves.
        EXPECT_GT(same / energy, 0.95) << "at " << double(from) / rate << " s";
    }
}

TEST(voice_cut, VowelEndsWhereItsSoundChangesNotAtALateLabel)
{
    // 200 ms of vowel, then the murmur of a nasal; the label puts the end
    // 50 ms into the murmur.
    std::vector<float> murmur(size_t(0.1 * rate));
    // A single weak sine at about -29 dB, so both level and spectrum change where the vowel ends,
    // at 0.25 s.
    for (size_t i = 0; i < murmur.size(); ++i)
        murmur[i] = float(0.05 * std::sin(2 * std::numbers::pi * 150.0 * double(i) / rate));
    const voice::Take take{joined({std::vector<float>(size_t(0.05 * rate)), vowelLike(0.2, 0.4), murmur}), rate};
    const voice::Cut cut = voice::cut(take, voice::Kind::vowel, {std::nullopt, 0.05, 0.30, false}, rules);
    EXPECT_NEAR(cut.end, 0.25 - rules.vowelTail, 0.008) << "the vowel's end, less its glide";
    EXPECT_EQ(cut.recording.samples.size(), size_t(std::lround(rules.vowelLength * rate)));
    // Without a label the vowel runs to where the take falls silent.
    const voice::Cut unlabelled = voice::cut(take, voice::Kind::vowel, {std::nullopt, 0.05, std::nullopt, false}, rules);
    // The take ends at 0.35 s, so this end lies in the murmur: without a label the change of sound
    // does not stop the vowel.
    EXPECT_GT(unlabelled.end, 0.33);
}

TEST(voice_cut, VowelWithAGlideKeepsTheGlideAndSustainsAfterIt)
{
    const voice::Take take{joined({noise(0.06, 0.05), vowelLike(0.2, 0.4)}), rate};
    const voice::Cut cut = voice::cut(take, voice::Kind::vowel, {0.0, 0.06, std::nullopt, false}, rules);
    // The 60 ms between begin and onset are kept on top of the vowel's length, not counted within
    // it.
    EXPECT_NEAR(double(cut.recording.samples.size()) / rate, 0.06 + rules.vowelLength, 0.006);
    EXPECT_NEAR(cut.begin, 0.0, 0.001);

    // 30 ms of vowel after the glide are too little to sustain.
    const voice::Take tooShort{joined({noise(0.06, 0.05), vowelLike(0.03, 0.4)}), rate};
    // Caught by hand, as the kind of problem matters and not just that something is thrown.
    try {
        voice::cut(tooShort, voice::Kind::vowel, {0.0, 0.06, std::nullopt, false}, rules);
        ADD_FAILURE() << "no error";
    } catch (const voice::CutError &error) {
        EXPECT_EQ(error.problem(), voice::CutError::Problem::tooShort) << error.what();
    }
}

TEST(voice_cut, LongWordIsTrimmedAndFittedShortOfTheCut)
{
    const voice::Take take{joined({std::vector<float>(size_t(0.2 * rate)), vowelLike(0.9, 0.2), std::vector<float>(size_t(0.3 * rate))}), rate};
    const voice::Cut cut = voice::cut(take, voice::Kind::word, {}, rules);
    // 900 ms of sound are left after trimming, and these are fitted to the word length.
    EXPECT_NEAR(double(cut.recording.samples.size()) / rate, rules.wordLength, 0.001);
    EXPECT_NEAR(cut.begin, 0.2, 0.002);
    EXPECT_GT(rmsDb(cut.recording.samples, 0, size_t(0.01 * rate)), -40) << "no silence left before the word";
    const voice::Cut shortWord = voice::cut({vowelLike(0.3, 0.2), rate}, voice::Kind::word, {}, rules);
    EXPECT_EQ(shortWord.stretch, 1.0);
    // A short word is not drawn out to the word length: 0.3 s stays about 6615 samples.
    EXPECT_NEAR(double(shortWord.recording.samples.size()), 0.3 * rate, 2);
}

TEST(voice_cut, PeakStaysUnderTheCeiling)
{
    // A click far above the rest would be pushed past full scale by the
    // level of the loudest 100 ms.
    std::vector<float> x = vowelLike(0.3, 0.01);
    // One sample barely moves the RMS of a 100 ms window, so a gain chosen by level alone would
    // ignore it.
    x[size_t(0.1 * rate)] = 0.9f;
    const voice::Cut cut = voice::cut({x, rate}, voice::Kind::word, {}, rules);
    float peak = 0;
    for (float v : cut.recording.samples)
        peak = std::max(peak, std::abs(v));
    EXPECT_LE(20 * std::log10(peak), rules.peakMaxDb + 0.01);
}

struct BadTake {
    const char *what;
    voice::Take take;
    voice::Hints hints;
    voice::CutError::Problem problem;
};

TEST(voice_cut, RefusesWhatCannotBeCut)
{
    const voice::Take vowel{vowelLike(0.3, 0.3), rate};
    const std::vector<BadTake> cases{
        {"silence", {std::vector<float>(rate / 2), rate}, {}, voice::CutError::Problem::silent},
        {"empty", {{}, rate}, {}, voice::CutError::Problem::tooShort},
        {"begin after end", vowel, {0.2, std::nullopt, 0.1, false}, voice::CutError::Problem::badHints},
        {"hint past the end", vowel, {std::nullopt, 0.5, std::nullopt, false}, voice::CutError::Problem::badHints},
        {"negative hint", vowel, {-0.1, std::nullopt, std::nullopt, false}, voice::CutError::Problem::badHints},
        {"onset outside the sound", vowel, {0.1, 0.05, 0.2, false}, voice::CutError::Problem::badHints},
        {"a few samples", vowel, {0.1, std::nullopt, 0.105, false}, voice::CutError::Problem::tooShort},
        {"negative vowel start kept", vowel, {std::nullopt, std::nullopt, std::nullopt, false, -0.01},
         voice::CutError::Problem::badHints},
        {"a whole slot of vowel start kept", vowel, {std::nullopt, std::nullopt, std::nullopt, true, rules.slot},
         voice::CutError::Problem::badHints},
    };
    for (const auto &c : cases)
        for (const auto kind : {voice::Kind::vowel, voice::Kind::consonant, voice::Kind::word}) {
            try {
                voice::cut(c.take, kind, c.hints, rules);
                ADD_FAILURE() << c.what << ": no error";
            } catch (const voice::CutError &error) {
                EXPECT_EQ(error.problem(), c.problem) << c.what << ": " << error.what();
            }
        }
}

TEST(voice_cut, WrittenRecordingReadsBackAsWritten)
{
    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("voice_cut_test_" + std::to_string(::getpid()) + ".wav");
    const voice::Take written{vowelLike(0.1, 0.3), rate};
    voice::writeRecording(path, written);
    const voice::Take read = voice::readTake(path);
    // Removed before the checks, so a failed one leaves no file behind, and the later read must
    // fail because the path is gone.
    std::filesystem::remove(path);
    EXPECT_EQ(read.rate, rate);
    ASSERT_EQ(read.samples.size(), written.samples.size());
    // The tolerance is one step of a 16-bit sample.
    for (size_t i = 0; i < read.samples.size(); ++i)
        ASSERT_NEAR(read.samples[i], written.samples[i], 1.0 / 32767) << i;
    EXPECT_THROW(voice::readTake(path), voice::FileError);
    EXPECT_THROW(voice::writeRecording("/nonexistent-folder/x.wav", written), voice::FileError);
}

} // namespace
