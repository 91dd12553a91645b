#pragma once

#include "audio_device.h"
#include "player.h"
#include "recording.h"

#include <memory>

namespace playback {

// A player over SDL_mixer: one channel of the shared device and the recording
// loaded for it.
class SdlPlayer final : public Player {
public:
    // `device` must not be null; it is opened at the first open().
    explicit SdlPlayer(std::shared_ptr<AudioDevice> device);
    ~SdlPlayer() override;
    SdlPlayer(const SdlPlayer &) = delete;
    SdlPlayer &operator=(const SdlPlayer &) = delete;

    void setFileName(const SoundFile &file) override;
    // Loads the whole recording at once, so that play() starts it at once.
    void open() override;
    void play() override;
    void close() override;

    // The mixer channel this player sounds on.
    int channel() const { return channel_; }
    // Whether its recording is still being mixed into the output.
    bool sounding() const;

private:
    std::shared_ptr<AudioDevice> device_;
    int channel_ = -1;
    SoundFile file_;
    std::unique_ptr<Recording> recording_;
};

} // namespace playback
