#pragma once

#include <cstddef>
#include <span>
#include <vector>

// The few measurements and changes of a signal that the cut rules are made
// of. Positions are sample indices.
namespace voice::signal {

// RMS of the loudest `window` samples (of all of them when fewer).
double loudestRms(std::span<const float> x, size_t window);

// The first and one past the last sample louder than `relativeDb` below the
// peak; {0, 0} when all is silent.
struct Span {
    size_t begin = 0;
    size_t end = 0;
};
Span sounding(std::span<const float> x, double relativeDb);

// Where the last stretch of `window` samples whose RMS is `relativeDb` below
// the loudest such stretch of `x` ends; 0 when none is that quiet.
size_t afterLastQuiet(std::span<const float> x, size_t window, double relativeDb);

// Fades over the first and last samples. Linear ones end a sound; the
// equal-power ones (sine and cosine) are the two halves of a cross-fade
// between two different recordings of a vowel, whose powers, not their
// samples, add up, so that the join keeps its level.
enum class Fade { linear, equalPower };
void fadeIn(std::vector<float> &x, size_t length, Fade shape = Fade::linear);
void fadeOut(std::vector<float> &x, size_t length, Fade shape = Fade::linear);

// The length changed by `factor`, pitch kept: each piece of 20 ms is laid
// where it continues the one before it best (WSOLA), so that the periods of
// a voice join without a seam.
std::vector<float> stretched(std::span<const float> x, double factor, int rate);

// Where the spectrum below 2.7 kHz rises most, in [from, to): the onset of
// voicing into a vowel, which a burst or a hiss (high bands) does not mask.
// Falling: where it falls most, the end of a vowel.
enum class Change { rising, falling };
size_t largestSpectralRise(std::span<const float> x, size_t from, size_t to, int rate,
                           Change change = Change::rising);

} // namespace voice::signal
