#pragma once

#include "mixdown.h"
#include "playback_error.h"
#include "recording.h"
#include "recording_cache.h"
#include "run_loop.h"
#include "scheduler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace playback {

// A run rendered instead of played: what its players start and cut lands in
// a mixdown at the time of a virtual clock. Each file is read and decoded
// once per render, as long as it stays as it is.
class Render {
public:
    // Recordings are decoded to `format`; no sound device is involved.
    explicit Render(MixFormat format) : mixdown_(format) {}

    VirtualClock &clock() { return clock_; }
    Mixdown &mixdown() { return mixdown_; }
    // The clock's time as a frame of the mix.
    std::int64_t nowFrame() const;

    // The decoded recording of `file`. Throws PlaybackError, the same for every
    // load of a file that fails.
    std::shared_ptr<const Recording> load(const SoundFile &file) { return recordings_.load(file, mixdown_.format()); }

private:
    VirtualClock clock_;
    Mixdown mixdown_;
    RecordingCache recordings_;
};

// A player whose recordings sound into a render.
class RenderPlayer final : public Player {
public:
    explicit RenderPlayer(Render &render) : render_(render) {}

    void setFileName(const SoundFile &file) override { file_ = file; }
    void open() override;
    void play() override;
    void close() override;

private:
    Render &render_;
    SoundFile file_;
    std::shared_ptr<const Recording> recording_;
    std::optional<Mixer::VoiceId> voice_;
};

} // namespace playback
