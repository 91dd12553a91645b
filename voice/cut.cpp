#include "cut.h"

#include "signal.h"

#include <algorithm>
#include <cmath>

namespace voice {

namespace {

constexpr double quietDb = -45.0;   // below the peak: the closure before a burst, room noise
constexpr double closureDb = -15.0; // below the consonant's loudest 10 ms: a closure, or a voicing dying in it
constexpr double closureWindow = 0.010;
constexpr double silentRms = 1e-5;  // -100 dBFS: a take with nothing in it
constexpr double levelWindow = 0.100;
constexpr double shortestSound = 0.020;

size_t at(double seconds, int rate)
{
    return size_t(std::lround(std::max(0.0, seconds) * rate));
}

double seconds(size_t sample, int rate)
{
    return double(sample) / rate;
}

// The take's part that the hints name, in samples of the resampled take.
struct Bounds {
    size_t begin;
    size_t end;
};

Bounds boundsOf(const Take &take, const Hints &hints)
{
    const double length = take.seconds();
    auto inside = [length](const std::optional<double> &t) { return !t || (*t >= 0 && *t <= length); };
    if (!inside(hints.begin) || !inside(hints.end) || !inside(hints.vowelOnset))
        throw CutError(CutError::Problem::badHints, "a hint lies outside the take");
    const double begin = hints.begin.value_or(0.0);
    const double end = hints.end.value_or(length);
    if (begin >= end || (hints.vowelOnset && (*hints.vowelOnset < begin || *hints.vowelOnset > end)))
        throw CutError(CutError::Problem::badHints, "the hints are out of order");
    if (end - begin < shortestSound)
        throw CutError(CutError::Problem::tooShort, "the sound is too short to cut");
    return {at(begin, take.rate), std::min(at(end, take.rate), take.samples.size())};
}

// Where the take sounds within the hints' bounds, in samples of the take.
struct Sounding {
    Bounds bounds;
    std::span<const float> region; // the bounds' samples
    size_t begin;
    size_t end;
};

Sounding soundingOf(const Take &take, const Hints &hints, double relativeDb)
{
    const Bounds bounds = boundsOf(take, hints);
    const auto region = std::span<const float>(take.samples).subspan(bounds.begin, bounds.end - bounds.begin);
    const signal::Span sound = signal::sounding(region, relativeDb);
    if (sound.end == sound.begin)
        throw CutError(CutError::Problem::silent, "the take is silent");
    return {bounds, region, bounds.begin + sound.begin, bounds.begin + sound.end};
}

// Gain that brings the loudest 100 ms of `x` to the set's level, lowered
// where a peak of the kept part would pass the set's ceiling.
double levellingGain(std::span<const float> measured, std::span<const float> kept, const Rules &rules)
{
    const double rms = signal::loudestRms(measured, at(levelWindow, rules.rate));
    if (rms < silentRms)
        throw CutError(CutError::Problem::silent, "the take is silent");
    double gain = std::pow(10.0, rules.levelDb / 20) / rms;
    float peak = 0;
    for (float v : kept)
        peak = std::max(peak, std::abs(v));
    const double ceiling = std::pow(10.0, rules.peakMaxDb / 20);
    if (peak * gain > ceiling)
        gain = ceiling / peak;
    return gain;
}

void scale(std::vector<float> &x, double gain)
{
    for (float &v : x)
        v = float(v * gain);
}

size_t refinedOnset(const Take &take, const Hints &hints, Bounds bounds, const Rules &rules, size_t searchFrom)
{
    size_t from = searchFrom;
    size_t to = bounds.end;
    if (hints.vowelOnset) {
        const double hint = *hints.vowelOnset;
        from = std::max(from, at(hint - rules.onsetBefore, rules.rate));
        to = std::min(to, at(hint + rules.onsetAfter, rules.rate) + 1);
        if (from >= to)
            return std::clamp(at(hint, rules.rate), bounds.begin, bounds.end - 1);
    }
    return signal::largestSpectralRise(take.samples, from, to, rules.rate);
}

// Where a vowel ends: where its sound ends without a label; with one, where
// its spectrum falls most near the label, less the glide into what follows.
size_t refinedEnd(const Take &take, const Hints &hints, Bounds bounds, const Rules &rules, size_t onset, size_t soundEnd)
{
    const int rate = rules.rate;
    // Enough to sustain after the transition that is left out.
    const size_t earliest = onset + at(rules.vowelSkip + rules.vowelTail + 3 * shortestSound, rate);
    if (!hints.end || earliest >= soundEnd)
        return soundEnd;
    const size_t from = std::max(earliest, at(*hints.end - rules.onsetBefore, rate));
    const size_t to = std::min({soundEnd, bounds.end, at(*hints.end + rules.onsetAfter, rate) + 1});
    if (from >= to)
        return soundEnd;
    const size_t fall = signal::largestSpectralRise(take.samples, from, to, rate, signal::Change::falling);
    return std::max(earliest - at(rules.vowelTail, rate), fall - std::min(fall, at(rules.vowelTail, rate)));
}

// What was cut, in seconds of the take.
Cut cutOf(std::vector<float> x, int rate, size_t begin, size_t end, std::optional<size_t> onset, double gain,
          double stretch)
{
    Cut cut;
    cut.recording = {std::move(x), rate};
    cut.begin = seconds(begin, rate);
    cut.end = seconds(end, rate);
    if (onset)
        cut.vowelOnset = seconds(*onset, rate);
    cut.gainDb = 20 * std::log10(gain);
    cut.stretch = stretch;
    return cut;
}

Cut cutVowel(const Take &take, const Hints &hints, const Rules &rules)
{
    const int rate = rules.rate;
    const auto [bounds, region, soundBegin, soundEnd] = soundingOf(take, hints, quietDb);
    const size_t onset = refinedOnset(take, hints, bounds, rules, soundBegin);
    const size_t end = refinedEnd(take, hints, bounds, rules, onset, soundEnd);

    // A lead into the vowel (a glide) is kept whole; otherwise the vowel
    // starts past the transition that the consonant's recording carries.
    const bool lead = hints.begin && (!hints.vowelOnset || *hints.begin + shortestSound < *hints.vowelOnset) &&
                      soundBegin < onset;
    const size_t start = lead ? soundBegin : std::min(onset + at(rules.vowelSkip, rate), end - 1);
    const size_t held = lead ? std::min(onset + at(shortestSound, rate), end - 1) : start;
    const size_t wanted = (lead ? onset - start : 0) + at(rules.vowelLength, rate);
    // What is stretched must hold a few of the stretch's 20 ms pieces.
    if (end - held < at(shortestSound, rate) * 2)
        throw CutError(CutError::Problem::tooShort, "the vowel is too short to sustain");

    std::vector<float> x(take.samples.begin() + std::ptrdiff_t(start), take.samples.begin() + std::ptrdiff_t(held));
    const auto body = std::span<const float>(take.samples).subspan(held, end - held);
    double stretch = 1;
    if (x.size() + body.size() < wanted) {
        stretch = double(wanted - x.size()) / double(body.size());
        const std::vector<float> longer = signal::stretched(body, stretch, rate);
        x.insert(x.end(), longer.begin(), longer.end());
    } else {
        x.insert(x.end(), body.begin(), body.end());
    }
    x.resize(std::min(x.size(), wanted));

    const double gain = levellingGain(x, x, rules);
    scale(x, gain);
    if (lead)
        signal::fadeIn(x, at(rules.fadeIn, rate));
    else
        signal::fadeIn(x, at(rules.crossFade, rate), signal::Fade::equalPower);
    signal::fadeOut(x, at(rules.vowelFadeOut, rate));

    return cutOf(std::move(x), rate, start, end, onset, gain, stretch);
}

Cut cutConsonant(const Take &take, const Hints &hints, const Rules &rules)
{
    const int rate = rules.rate;
    const auto [bounds, region, soundBegin, soundEnd] = soundingOf(take, hints, quietDb);
    // Without a label the onset is looked for past the consonant's own start,
    // whose rise from silence can be the larger one.
    const size_t searchFrom = hints.vowelOnset ? bounds.begin + at(0.010, rate) : soundBegin + at(0.030, rate);
    const size_t onset = refinedOnset(take, hints, bounds, rules, std::min(searchFrom, bounds.end - 1));

    const size_t keep = at(hints.keep.value_or(hints.soft ? rules.keepSoft : rules.keepHard), rate);
    const size_t slot = at(rules.slot, rate);
    const size_t end = std::min(onset + keep + at(rules.crossFade, rate), take.samples.size());
    const size_t joint = std::min(onset + keep, end); // lands on the next code's start
    size_t begin = std::max({bounds.begin, onset > at(rules.longestConsonant, rate) ? onset - at(rules.longestConsonant, rate) : 0,
                             joint > slot ? joint - slot : 0});
    const bool cutInside = begin > bounds.begin;
    // The closure before a burst is silence: the padding stands for it. So
    // is a vowel's voicing that runs on into the closure, which would be
    // heard as the voice bar of a voiced stop.
    if (onset > begin) {
        const auto before = std::span<const float>(take.samples).subspan(begin, onset - begin);
        begin += signal::afterLastQuiet(before, at(closureWindow, rate), closureDb);
    }
    const auto piece = std::span<const float>(take.samples).subspan(begin, end - begin);
    begin += signal::sounding(piece, quietDb).begin;
    if (joint <= begin)
        throw CutError(CutError::Problem::tooShort, "nothing of the consonant is left before its vowel");

    std::vector<float> x(take.samples.begin() + std::ptrdiff_t(begin), take.samples.begin() + std::ptrdiff_t(end));
    const double gain = levellingGain(region, x, rules);
    scale(x, gain);
    signal::fadeIn(x, at(cutInside ? rules.fadeIn : 0.002, rate));
    signal::fadeOut(x, end - joint, signal::Fade::equalPower);

    std::vector<float> placed(slot - (joint - begin), 0.0f);
    placed.insert(placed.end(), x.begin(), x.end());

    return cutOf(std::move(placed), rate, begin, end, onset, gain, 1.0);
}

Cut cutWord(const Take &take, const Hints &hints, const Rules &rules)
{
    const int rate = rules.rate;
    const Sounding sound = soundingOf(take, hints, -50.0);
    const auto word = std::span<const float>(take.samples).subspan(sound.begin, sound.end - sound.begin);
    const size_t longest = at(rules.wordLength, rate);
    double stretch = 1;
    std::vector<float> x(word.begin(), word.end());
    if (x.size() > longest) {
        stretch = double(longest) / double(x.size());
        x = signal::stretched(word, stretch, rate);
    }
    const double gain = levellingGain(x, x, rules);
    scale(x, gain);
    signal::fadeIn(x, at(hints.begin ? rules.fadeIn : 0.002, rate));
    signal::fadeOut(x, at(rules.fadeOut, rate));

    return cutOf(std::move(x), rate, sound.begin, sound.end, std::nullopt, gain, stretch);
}

} // namespace

Cut cut(const Take &original, Kind kind, const Hints &hints, const Rules &rules)
{
    if (original.rate <= 0 || original.samples.empty())
        throw CutError(CutError::Problem::tooShort, "the take is empty");
    if (hints.keep && !(*hints.keep >= 0 && *hints.keep < rules.slot))
        throw CutError(CutError::Problem::badHints, "the vowel start kept must be shorter than a slot");
    const Take take = resampled(original, rules.rate);
    switch (kind) {
    case Kind::vowel:
        return cutVowel(take, hints, rules);
    case Kind::consonant:
        return cutConsonant(take, hints, rules);
    case Kind::word:
        return cutWord(take, hints, rules);
    }
    throw CutError(CutError::Problem::badHints, "unknown kind of take");
}

Take silence(double seconds, const Rules &rules)
{
    return {std::vector<float>(at(seconds, rules.rate), 0.0f), rules.rate};
}

} // namespace voice
