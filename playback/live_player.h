#pragma once

#include "player.h"
#include "recording.h"
#include "sound_output.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace playback {

// A player on the sound card: its recording is decoded whole at open (once
// for as long as the file stays as it is). Within a tick, play and close
// take effect at the time the tick was due, a constant latency later, to the
// sample; outside one (Стоп, exit) a close silences as soon as the output
// can, and a play starts a latency from now.
class LivePlayer final : public Player {
public:
    using Clock = std::chrono::steady_clock;

    // `output` must not be null.
    explicit LivePlayer(std::shared_ptr<SoundOutput> output);
    ~LivePlayer() override;
    LivePlayer(const LivePlayer &) = delete;
    LivePlayer &operator=(const LivePlayer &) = delete;

    void prepare(const std::vector<SoundFile> &run) override;
    void setFileName(const SoundFile &file) override { file_ = file; }
    void open() override;
    void play() override;
    void close() override;
    void setTickDue(std::optional<Clock::time_point> due) override { tickDue_ = due; }

    // Whether its recording still sounds.
    bool sounding() const;

private:
    void cutAll(std::optional<Clock::time_point> at);

    std::shared_ptr<SoundOutput> output_;
    std::optional<Clock::time_point> tickDue_;
    SoundFile file_;
    std::shared_ptr<const Recording> recording_;
    std::vector<Mixer::VoiceId> voices_; // the latest last
    bool cut_ = true;                    // every voice is cut already
};

} // namespace playback
