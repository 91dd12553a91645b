#pragma once

#include "audio_device.h"
#include "recording.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace playback {

// The voices of a rendered run, each a decoded recording from the frame it
// was started to the frame it was cut (or to its end), and their sum.
class Mixdown {
public:
    // The recordings added must be decoded to `format`.
    explicit Mixdown(MixFormat format);

    const MixFormat &format() const { return format_; }

    // A voice from frame `start` to the end of the recording. Returns its number.
    std::size_t add(std::shared_ptr<const Recording> recording, std::int64_t start);
    // The voice falls silent at frame `at`, unless it has ended before.
    void cut(std::size_t voice, std::int64_t at);

    // From frame 0 to the end of the voice that ends last.
    std::int64_t frames() const;

    // Writes the sum, clipped to 16 bits, as a PCM WAV file to `fd`, block by
    // block. After each block `progress` hears the part done (0 to 1); when it
    // returns false the writing stops there and write() returns false.
    // Throws std::system_error when writing fails, std::length_error when the
    // mix does not fit in a WAV file (nothing is written then).
    bool write(int fd, const std::function<bool(double)> &progress = {}) const;

    // The most frames a WAV file of `format` holds.
    static std::int64_t wavFrameLimit(const MixFormat &format);

private:
    struct Voice {
        std::shared_ptr<const Recording> recording;
        std::int64_t start;
        std::int64_t end;
    };

    MixFormat format_;
    std::vector<Voice> voices_;
};

} // namespace playback
