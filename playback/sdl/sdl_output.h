#pragma once

#include "playback/live_mixer.h"
#include "playback/recording_cache.h"
#include "playback/sound_output.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace playback {

// The sound card through SDL: a device whose callback sums the voices of a
// LiveMixer. Opened when a run is about to start (or at the first need) and
// closed a few seconds after the last sound has ended, so that an idle
// program holds no stream on the sound server and no thread of it wakes.
// SDL has one audio subsystem per process: at most one SdlOutput exists.
class SdlOutput final : public SoundOutput {
public:
    // Opens nothing yet. Throws std::logic_error while another one exists.
    SdlOutput();
    // Lets the last cut fade out, then closes.
    ~SdlOutput() override;
    SdlOutput(const SdlOutput &) = delete;
    SdlOutput &operator=(const SdlOutput &) = delete;

    void prepare() override;
    MixFormat open() override;
    std::shared_ptr<const Recording> load(const SoundFile &file) override;
    Mixer::VoiceId start(std::shared_ptr<const Recording> recording, Clock::time_point at) override;
    void cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at) override;
    bool sounding(Mixer::VoiceId voice) const override;

    // Whether anything still sounds, or is yet to.
    bool sounding() const;
    bool isOpen() const;
    // The time from a start to its first sample leaving the program.
    Clock::duration latency() const;

private:
    void openLocked();
    void closeLocked();
    void watch();
    void touch();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::uint32_t device_ = 0;
    std::unique_ptr<LiveMixer> mixer_;
    std::optional<std::string> failure_; // why the latest open failed
    bool wanted_ = false;                // prepare() asked for an open
    bool quitting_ = false;
    Clock::time_point lastUse_;
    std::thread watcher_;
    RecordingCache recordings_; // the players' thread only
};

} // namespace playback
