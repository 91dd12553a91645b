#pragma once

#include "sound_file.h"

#include <cstdint>
#include <span>
#include <vector>

namespace playback {

// The layout of a mix; its samples are always signed 16-bit, native order.
struct MixFormat {
    int rate = 0;     // frames per second
    int channels = 0; // interleaved

    bool operator==(const MixFormat &) const = default;
};

// One recording read from its file and decoded into the format of a mix
// (its rate and layout converted), whole, so that playing it costs nothing.
// The sound card and a render load recordings the same way, so that a file
// plays alike in both. Reads what libsndfile reads: WAV (PCM, float, A-law,
// µ-law, ADPCM), FLAC, Ogg Vorbis, Opus, MP3, AIFF, ...
class Recording {
public:
    // The longest sound a recording may hold.
    static constexpr int kLongestSeconds = 6 * 60;

    // Throws PlaybackError "Cannot open "<file>": <reason>".
    Recording(const SoundFile &file, MixFormat format);

    const MixFormat &format() const { return format_; }
    // Interleaved in the mix's layout.
    std::span<const std::int16_t> samples() const { return samples_; }
    std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size()) / format_.channels; }

private:
    MixFormat format_;
    std::vector<std::int16_t> samples_;
};

} // namespace playback
