#pragma once

#include "recording.h"
#include "scheduler.h"
#include "sound_output.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace playback {

// A player on the sound card: its recording is decoded whole at open (once
// for as long as the file stays as it is). Within a tick of the clock it
// follows, play and close take effect at the time the tick was due, a
// constant latency later, to the sample; outside one (Стоп, exit) a close
// silences as soon as the output can, and a play starts a latency from now.
class LivePlayer final : public Player {
public:
    using Clock = std::chrono::steady_clock;

    // `output` must not be null; `ticks`, when given, must last as long as the
    // player is used (its destructor asks it nothing).
    explicit LivePlayer(std::shared_ptr<SoundOutput> output, const TickClock *ticks = nullptr);
    ~LivePlayer() override;
    LivePlayer(const LivePlayer &) = delete;
    LivePlayer &operator=(const LivePlayer &) = delete;

    // For a clock made after the player (the window's timer), with the same lifetime.
    void follow(const TickClock &ticks) { ticks_ = &ticks; }

    void prepare(const std::vector<SoundFile> &run) override;
    void setFileName(const SoundFile &file) override { file_ = file; }
    void open() override;
    void play() override;
    void close() override;

    // Whether its recording still sounds.
    bool sounding() const;

private:
    std::optional<Clock::time_point> tickDue() const { return ticks_ ? ticks_->tickDue() : std::nullopt; }
    void cutAll(std::optional<Clock::time_point> at);

    std::shared_ptr<SoundOutput> output_;
    const TickClock *ticks_;
    SoundFile file_;
    std::shared_ptr<const Recording> recording_;
    std::vector<Mixer::VoiceId> voices_; // the latest last
    bool cut_ = true;                    // every voice is cut already
};

// The two players of a window on one output. The window's timer exists only
// once the window does, which takes the players: follow() it then, so that
// each sound starts at the time its tick was due.
class WindowPlayers {
public:
    explicit WindowPlayers(const std::shared_ptr<SoundOutput> &output);

    // For the window to take.
    std::unique_ptr<Player> mp;
    std::unique_ptr<Player> mp1;

    void follow(const TickClock &tmr);

private:
    LivePlayer *players_[2];
};

} // namespace playback
