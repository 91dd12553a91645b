#pragma once

#include "mixer.h"
#include "playback_error.h"
#include "recording.h"
#include "recording_cache.h"
#include "run_clock.h"
#include "run_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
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

    // Told before each tick of a run, with the position it has reached.
    using Progress = std::function<void(std::int32_t position)>;

    // Plays `sounds` with the recordings of `folder` as RunLoop does, one
    // code every `interval`, and the codes `feed` brings after them. At each
    // `progress` the caller may take the frames that are settled and forget them.
    RunResult run(const std::u32string &sounds, const std::filesystem::path &folder,
                  const RunLoop::ErrorSink &onError, std::chrono::milliseconds interval = kTickInterval,
                  SoundFeed *feed = nullptr, const Progress &progress = {});
    // Ends the run at once; callable from any thread.
    void interrupt() { clock_.interrupt(); }

    // What was rendered, from frame 0 to the end of the voice that ends last.
    const Mixer &mixer() const { return mixer_; }
    // As Mixer's.
    void setGain(float gain) { mixer_.setGain(gain); }
    std::int64_t frames() const { return std::max(reached_, mixer_.end()); }
    // The frames before this one are what they will be at the end: the run
    // is past them, and so is a voice (frames() is at least that).
    std::int64_t settled() const { return std::min(nowFrame(), frames()); }
    // Lets go of the voices that have ended by frame `at`, which is settled:
    // a long run holds only those it still hears.
    void forget(std::int64_t at);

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
    std::int64_t reached_ = 0; // the end of the voices let go
};

} // namespace playback
