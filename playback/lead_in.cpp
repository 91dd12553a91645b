#include "lead_in.h"

#include <algorithm>
#include <cstdlib>

namespace playback {

namespace {

// About -60 dBFS: below any onset of a voice, above the noise a quiet room's
// recording starts with only rarely; where a recording's noise is louder, it
// simply has no lead-in.
constexpr int kAudible = 32;

} // namespace

std::int64_t leadInFrames(const Recording &recording)
{
    const auto samples = recording.samples();
    const auto loud = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return std::abs(s) > kAudible; });
    // Only what was decoded is known to be silent.
    return (loud - samples.begin()) / recording.format().channels;
}

std::chrono::nanoseconds leadInOf(const Recording &recording)
{
    return std::chrono::nanoseconds(leadInFrames(recording) * 1'000'000'000 / recording.format().rate);
}

} // namespace playback
