#pragma once

#include "mixer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace playback {

// A rendered run: its voices on a mixer, and their sum written as a WAV file.
class Mixdown {
public:
    // The recordings added must be decoded to `format`.
    explicit Mixdown(MixFormat format) : mixer_(format) {}

    const MixFormat &format() const { return mixer_.format(); }
    const Mixer &mixer() const { return mixer_; }

    // A voice from frame `start` to the end of the recording. Returns its number.
    Mixer::VoiceId add(std::shared_ptr<const Recording> recording, std::int64_t start);
    // The voice fades out from frame `at`, unless it has ended before.
    void cut(Mixer::VoiceId voice, std::int64_t at);

    // From frame 0 to the end of the voice that ends last.
    std::int64_t frames() const { return mixer_.end(); }

    // Writes the sum, clipped to 16 bits, as a PCM WAV file to `fd`, block by
    // block. After each block `progress` hears the part done (0 to 1); when it
    // returns false the writing stops there and write() returns false.
    // Throws std::system_error when writing fails, std::length_error when the
    // mix does not fit in a WAV file (nothing is written then).
    bool write(int fd, const std::function<bool(double)> &progress = {}) const;

    // The most frames a WAV file of `format` holds.
    static std::int64_t wavFrameLimit(const MixFormat &format);

private:
    Mixer mixer_;
};

} // namespace playback
