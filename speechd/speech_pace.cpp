/*
 * Maps rate, pitch and volume settings to playback numbers, clamping each to -100..100 first.
 */
#include "speech_pace.h"

#include "playback/tick.h"

#include <algorithm>
#include <cmath>

namespace speechd {

std::chrono::milliseconds codeInterval(int rate)
{
    const double clamped = std::clamp(rate, -100, 100);
    // Rate 50 gives 2^-0.5, about 0.71 of a tick, rounded to whole milliseconds.
    return std::chrono::milliseconds(std::lround(static_cast<double>(playback::kTickInterval.count()) * std::exp2(-clamped / 100.0)));
}

double pitchFactor(int pitch)
{
    return std::pow(1.5, std::clamp(pitch, -100, 100) / 100.0);
}

float volumeGain(int volume)
{
    return static_cast<float>(std::clamp(volume, -100, 100) + 100) / 200.0F;
}

} // namespace speechd
