/*
 * Measurements and edits of one mono signal, none of which keeps state between calls. The
 * measuring functions read a span and give back a level or sample indices; the fades change a
 * vector in place, and stretching builds a new one. Quiet and loud are judged against the loudest
 * part of the span passed in, so trimming the span beforehand can change the answer.
 */
#include "signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace voice::signal {

double loudestRms(std::span<const float> x, size_t window)
{
    if (x.empty())
        return 0;
    // A window of 0 counts as 1, and one longer than the signal shrinks to it, so the division
    // below is by the samples really summed.
    window = std::clamp<size_t>(window, 1, x.size());
    double sum = 0;
    for (size_t i = 0; i < window; ++i)
        sum += double(x[i]) * x[i];
    double best = sum;
    for (size_t i = window; i < x.size(); ++i) {
        // The window slides by one sample: the new square enters and the oldest leaves, so a
        // longer window costs no more. Squares 1, 4, 9 with a window of 2 give 5, then 13.
        sum += double(x[i]) * x[i] - double(x[i - window]) * x[i - window];
        best = std::max(best, sum);
    }
    return std::sqrt(std::max(best, 0.0) / double(window));
}

Span sounding(std::span<const float> x, double relativeDb)
{
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    if (peak == 0)
        return {};
    // An amplitude ratio, hence 20: -40 dB puts the limit at a hundredth of the peak. `relativeDb`
    // has to be negative, since no sample is louder than the peak itself.
    const float limit = peak * float(std::pow(10.0, relativeDb / 20));
    auto loud = [limit](float v) { return std::abs(v) > limit; };
    const auto first = std::find_if(x.begin(), x.end(), loud);
    const auto last = std::find_if(x.rbegin(), x.rend(), loud);
    // Counting from `rend` turns the reverse position into one past the sample: with index 3 the
    // last loud one of five, this gives 4.
    return {size_t(first - x.begin()), size_t(x.rend() - last)};
}

size_t afterLastQuiet(std::span<const float> x, size_t window, double relativeDb)
{
    if (window == 0 || x.size() < window)
        return 0;
    // Windows lie end to end from the start, and a remainder shorter than a window is not judged.
    // Being equally long, they can be compared by sums of squares, without a division or a root.
    std::vector<double> power(x.size() / window);
    for (size_t w = 0; w < power.size(); ++w)
        for (size_t i = w * window; i < (w + 1) * window; ++i)
            power[w] += double(x[i]) * x[i];
    const double loudest = *std::max_element(power.begin(), power.end());
    // A power ratio, hence 10 where `sounding` has 20. In pure silence the limit is 0, no window
    // is below it, and the result is 0.
    const double limit = loudest * std::pow(10.0, relativeDb / 10);
    for (size_t w = power.size(); w-- > 0;)
        if (power[w] < limit)
            return (w + 1) * window;
    return 0;
}

namespace {

// Gain for `t` from 0 to 1. Halfway, linear gives 0.5 and the sine about 0.707, whose square is
// half the power.
double rising(double t, Fade shape)
{
    return shape == Fade::linear ? t : std::sin(t * std::numbers::pi / 2);
}

} // namespace

void fadeIn(std::vector<float> &x, size_t length, Fade shape)
{
    // The gain starts at 0 and stops one step short of 1, as the sample after the fade is already
    // at full level: a length of 4 gives 0, 0.25, 0.5, 0.75 when linear.
    length = std::min(length, x.size());
    for (size_t i = 0; i < length; ++i)
        x[i] *= float(rising(double(i) / double(length), shape));
}

void fadeOut(std::vector<float> &x, size_t length, Fade shape)
{
    length = std::min(length, x.size());
    for (size_t i = 0; i < length; ++i)
        x[x.size() - 1 - i] *= float(rising(double(i) / double(length), shape));
}

std::vector<float> stretched(std::span<const float> x, double factor, int rate)
{
    const auto frame = size_t(std::lround(0.020 * rate));
    const size_t hop = frame / 2;
    const auto tolerance = std::ptrdiff_t(std::lround(0.008 * rate));
    const auto outLength = size_t(std::lround(double(x.size()) * factor));
    // With no more than one piece there is nothing to choose from, so the samples are cut or
    // padded with zeros to the new length instead of stretched.
    if (x.size() <= frame || factor == 1.0) {
        std::vector<float> out(x.begin(), x.end());
        out.resize(outLength, 0.0f);
        return out;
    }
    std::vector<float> window(frame);
    for (size_t i = 0; i < frame; ++i)
        window[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(frame)));

    const auto lastStart = std::ptrdiff_t(x.size() - frame);
    // The last piece starts before `outLength` and may run almost a frame past it; the extra room
    // takes that, and the final resize drops it.
    std::vector<float> out(outLength + frame, 0.0f);
    std::ptrdiff_t previous = 0;
    for (size_t k = 0; k * hop < outLength; ++k) {
        std::ptrdiff_t chosen = 0;
        if (k > 0) {
            // Mapped so that the last piece out is the last piece in; near
            // the end the search still finds a piece that continues in step.
            const double along = double(k * hop) / double(std::max(outLength, frame + 1) - frame);
            // At 22050 Hz, 4410 samples stretched by 2 have `lastStart` 3969, and the piece laid
            // at 4180 of the output is looked for around 4180 / 8379 * 3969 = 1980 of the input.
            const auto nominal = std::min(std::ptrdiff_t(std::lround(along * double(lastStart))), lastStart);
            // The candidate's first half lies under the previous piece's
            // second half: it should sound as that half does.
            const size_t natural = size_t(previous) + hop;
            // Not simply `hop`, because an odd frame halves unevenly: 441 samples give 220 and
            // 221.
            const size_t overlap = frame - hop;
            double best = -1e300;
            chosen = std::clamp(nominal, std::ptrdiff_t(0), lastStart);
            for (std::ptrdiff_t d = -tolerance; d <= tolerance; ++d) {
                const std::ptrdiff_t at = nominal + d;
                if (at < 0 || at > lastStart)
                    continue;
                double score = 0;
                for (size_t i = 0; i < overlap; ++i)
                    score += double(x[size_t(at) + i]) * x[natural + i];
                if (score > best) {
                    best = score;
                    chosen = at;
                }
            }
        }
        for (size_t i = 0; i < frame; ++i) {
            // The first half of the first piece has no piece before it to
            // add up with: it is taken whole.
            const float w = (k == 0 && i < hop) ? 1.0f : window[i];
            out[k * hop + i] += w * x[size_t(chosen) + i];
        }
        previous = chosen;
    }
    out.resize(outLength);
    return out;
}

size_t largestSpectralRise(std::span<const float> x, size_t from, size_t to, int rate, Change change)
{
    static constexpr std::array<double, 7> edges{100, 300, 600, 1000, 1500, 2000, 2700};
    const auto frame = size_t(std::lround(0.012 * rate));
    const auto hop = std::max<size_t>(1, size_t(std::lround(0.0025 * rate)));
    constexpr size_t apart = 4; // frames compared: 10 ms before and after
    // Later steps rely on both checks: a whole frame must fit for the clamp of `start`, and `to -
    // from` must not wrap around.
    if (x.size() < frame || to <= from)
        return std::min(from, x.size());

    // Band levels of the frames centred from `from` - 10 ms to `to` + 10 ms.
    const std::ptrdiff_t firstCentre = std::ptrdiff_t(from) - std::ptrdiff_t(apart * hop);
    const size_t count = (to - from) / hop + 2 * apart + 1;
    std::vector<std::array<double, edges.size() - 1>> levels(count);
    for (size_t f = 0; f < count; ++f) {
        const std::ptrdiff_t centre = firstCentre + std::ptrdiff_t(f * hop);
        // Near either end of the signal the frame stays at the edge instead of reading outside, so
        // neighbouring frames there are alike and show no change.
        const std::ptrdiff_t start = std::clamp(centre - std::ptrdiff_t(frame / 2), std::ptrdiff_t(0),
                                                std::ptrdiff_t(x.size() - frame));
        for (size_t b = 0; b + 1 < edges.size(); ++b) {
            // Band edges become DFT bins, `hi` excluded, so adjoining bands share none: at 22050
            // Hz a frame has 265 samples, and 100 to 300 Hz takes bins 2 and 3. A band has at
            // least one bin, however short the frame.
            const auto lo = size_t(std::ceil(edges[b] * double(frame) / rate));
            const auto hi = std::max(lo + 1, size_t(std::ceil(edges[b + 1] * double(frame) / rate)));
            double power = 0;
            for (size_t bin = lo; bin < hi; ++bin) {
                double re = 0, im = 0;
                for (size_t i = 0; i < frame; ++i) {
                    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(frame));
                    const double phase = 2 * std::numbers::pi * double(bin) * double(i) / double(frame);
                    const double v = w * x[size_t(start) + i];
                    re += v * std::cos(phase);
                    im -= v * std::sin(phase);
                }
                power += re * re + im * im;
            }
            levels[f][b] = power;
        }
    }
    // Levels in dB over a floor 35 dB below the loudest band: a burst out of
    // the silence of a closure is a rise of its own, but a small one beside
    // the vowel's.
    double loudest = 1e-10;
    for (const auto &frameLevels : levels)
        for (double power : frameLevels)
            loudest = std::max(loudest, power);
    for (auto &frameLevels : levels)
        for (double &level : frameLevels)
            level = 10 * std::log10(level + loudest * 3.2e-4);
    std::vector<double> rise(count, 0.0);
    size_t peak = apart;
    // Each band adds only its change in the wanted direction, so a hiss fading in one band does
    // not cancel a vowel starting in another. The bounds keep both compared frames inside
    // `levels`.
    for (size_t f = apart; f + apart < count; ++f) {
        for (size_t b = 0; b < levels[f].size(); ++b)
            rise[f] += std::max(0.0, change == Change::rising ? levels[f + apart][b] - levels[f - apart][b]
                                                              : levels[f - apart][b] - levels[f + apart][b]);
        if (rise[f] > rise[peak])
            peak = f;
    }
    // A step is seen from the moment the later frame reaches it until the
    // earlier one leaves it: the onset is the middle of that stretch.
    size_t first = peak, last = peak;
    while (first > apart && rise[first - 1] >= rise[peak] / 2)
        --first;
    while (last + apart + 1 < count && rise[last + 1] >= rise[peak] / 2)
        ++last;
    // Multiplied before halving, to keep half hops: `first` 9 and `last` 14 with a hop of 55 give
    // 632, which is 412 after `from`. If nothing changes at all, the stretch covers the whole
    // range and its middle comes out.
    const auto at = size_t(std::max<std::ptrdiff_t>(0, firstCentre + std::ptrdiff_t((first + last) * hop / 2)));
    return std::clamp(at, from, to - 1);
}

} // namespace voice::signal
