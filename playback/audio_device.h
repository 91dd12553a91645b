#pragma once

#include <optional>
#include <vector>

namespace playback {

// The layout of a mix; its samples are always signed 16-bit, native order.
struct MixFormat {
    int rate = 0;     // frames per second
    int channels = 0; // interleaved
};

// The sound output that the players of one window share, each on a mixer
// channel of its own. SDL has one mixer per process, so at most one device
// exists at a time. Opened at the first need; closed when destroyed.
class AudioDevice {
public:
    // The sound card. Opens nothing yet. Throws std::logic_error while
    // another device exists.
    AudioDevice();
    // A device that sounds nowhere (SDL's dummy driver) and mixes in exactly
    // `format`, so that the recordings opened through it decode to that
    // format: what a render needs, with no sound card.
    explicit AudioDevice(MixFormat format);
    ~AudioDevice();
    AudioDevice(const AudioDevice &) = delete;
    AudioDevice &operator=(const AudioDevice &) = delete;

    // Opens the output unless it is open, and returns once the output takes
    // sound (at most 2.5 s later: a sound server may need a while to wake up).
    // Call it early so that a run does not wait for that. Throws DeviceError
    // "No audio device: <reason>" and stays closed; the next call tries again.
    void open();
    bool isOpen() const { return open_; }
    // The format the open device mixes in.
    MixFormat format() const;

    // A channel that no other player uses, and its return.
    int claimChannel();
    void releaseChannel(int channel);

private:
    void allocateChannels();

    void openSilent(MixFormat format);

    std::optional<MixFormat> silent_;
    bool open_ = false;
    std::vector<bool> claimed_;
};

} // namespace playback
