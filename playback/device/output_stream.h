#pragma once

#include "playback/live_mixer.h"
#include "playback/mixer.h"
#include "playback/recording.h"
#include "sound_ways.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace playback {

// A stream open on the sound device, sounding the voices of one mix: what
// each way to the device implements, and what a SoundOutput (DeviceOutput)
// opens and closes under the players. Thread-safe.
class OutputStream {
public:
    using Clock = std::chrono::steady_clock;

    // Closes, once a fade still to be heard has been.
    virtual ~OutputStream() = default;

    virtual MixFormat format() const = 0;
    // As LiveMixer's: placed at `at` plus the latency.
    virtual Mixer::VoiceId start(std::shared_ptr<const Recording> recording, Clock::time_point at) = 0;
    // As LiveMixer's startRun(): the first start of a run, placed later
    // than `at` (by `moved`) rather than where its first sound would be lost.
    virtual LiveMixer::GridStart startRun(std::shared_ptr<const Recording> recording, Clock::time_point at) = 0;
    // `at` none: as soon as can be heard.
    virtual void cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at) = 0;
    virtual bool sounding(Mixer::VoiceId voice) const = 0;
    // As Mixer's, for what is mixed from now on.
    virtual void setGain(float gain) = 0;
    // When the last of what sounds will have been mixed; none when all is silent.
    virtual std::optional<Clock::time_point> soundsUntil() const = 0;
    // The time from a start to its first sample leaving the program.
    virtual Clock::duration latency() const = 0;
    // How long before now a start may be due and still be heard from its
    // first frame: a start placed in the normal course has the latency for
    // it, one the output still lets be written over what it holds has more.
    virtual Clock::duration headroom() = 0;
    // How long until the last of what was mixed has been heard, by the
    // device's own clock; none when it cannot tell.
    virtual std::optional<Clock::duration> untilHeard() = 0;
    // The device went away (a sound server that quit, a card unplugged).
    virtual bool lost() const = 0;
};

// The rate a stream opens at for a device that names `named`: that one, unless
// it names none a mix can take.
inline int streamRate(int named)
{
    return named >= 8000 && named <= 384000 ? named : 48000;
}

// The ways to the device, one file each. Each opens a stream, or returns
// null and adds why to `failures`, after the way's name.

// pulse/: on the PulseAudio server (or PipeWire's layer for it), spoken to
// in its own protocol: it keeps what it was given queued and lets it be
// written again, so that Стоп is heard at once although ample sound stays
// queued against dropouts. Fails when there is no server or it has no output.
std::unique_ptr<OutputStream> openPulseStream(WayFailures &failures);

// sdl/: through SDL on the first of `drivers` that opens a device (SDL's own
// names: "pipewire", "alsa", ...). SDL has one audio subsystem per process:
// one such stream at a time.
std::unique_ptr<OutputStream> openSdlStream(const std::vector<std::string> &drivers, WayFailures &failures);

} // namespace playback
