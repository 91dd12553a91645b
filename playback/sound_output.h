#pragma once

#include "live_mixer.h"
#include "mixer.h"
#include "recording.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace playback {

// The sound card as the live players share it: one mix, voices placed at the
// time they are meant for (see LiveMixer). An output that opens itself when
// needed and closes itself when all has been silent for a while.
class SoundOutput {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~SoundOutput() = default;

    // A run is about to start that opens `run`: get ready to sound, and
    // decode them, in the background.
    virtual void prepare(const std::vector<SoundFile> &run) = 0;
    // Opens the output unless it is open, and returns the format recordings
    // must be decoded to. Throws PlaybackError "No audio device: <reason>".
    virtual MixFormat open() = 0;
    // The recording of `file` decoded to the output's format, opening the
    // output first. Throws PlaybackError.
    virtual std::shared_ptr<const Recording> load(const SoundFile &file) = 0;
    // Starts `recording` at `at`; a voice that cannot sound is silent (0).
    virtual Mixer::VoiceId start(std::shared_ptr<const Recording> recording, Clock::time_point at) = 0;
    // Fades the voice out from `at`, or as soon as the output can (none).
    virtual void cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at) = 0;
    virtual bool sounding(Mixer::VoiceId voice) const = 0;
};

} // namespace playback
