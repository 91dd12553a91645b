#pragma once

namespace playback {

// The layout of a mix; its samples are always signed 16-bit, native order.
struct MixFormat {
    int rate = 0;     // frames per second
    int channels = 0; // interleaved

    bool operator==(const MixFormat &) const = default;
};

} // namespace playback
