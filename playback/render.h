#pragma once

#include "mixer.h"
#include "playback_error.h"
#include "recording.h"
#include "recording_cache.h"
#include "run_clock.h"
#include "run_loop.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace playback {

// A run rendered instead of played: the schedule of the window on two
// players whose starts and cuts land on one mixer at the time of a virtual
// clock. Each file is looked at and decoded once per render.
class Render {
public:
    // Recordings are decoded to `format`; no sound device is involved.
    explicit Render(MixFormat format) : mixer_(format) {}

    // Plays `sounds` with the recordings of `folder` as RunLoop does, one
    // code every `interval`.
    RunResult run(const std::u32string &sounds, const std::filesystem::path &folder,
                  const RunLoop::ErrorSink &onError, std::chrono::milliseconds interval = kTickInterval);
    // Ends the run at once; callable from any thread.
    void interrupt() { clock_.interrupt(); }

    // What was rendered, from frame 0 to the end of the voice that ends last.
    const Mixer &mixer() const { return mixer_; }
    // As Mixer's.
    void setGain(float gain) { mixer_.setGain(gain); }
    std::int64_t frames() const { return mixer_.end(); }

    // The decoded recording of `file`. Throws PlaybackError, the same for every
    // load of a file that fails.
    std::shared_ptr<const Recording> load(const SoundFile &file) { return recordings_.load(file, mixer_.format()); }

private:
    class RenderPlayer;

    // The clock's time as a frame of the mix.
    std::int64_t nowFrame() const;

    VirtualClock clock_;
    Mixer mixer_;
    RecordingCache recordings_;
};

} // namespace playback
