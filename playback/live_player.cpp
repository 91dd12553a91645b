#include "live_player.h"

#include <stdexcept>

namespace playback {

LivePlayer::LivePlayer(std::shared_ptr<SoundOutput> output, TickTime tickTime)
    : output_(std::move(output)), tickTime_(std::move(tickTime))
{
    if (!output_)
        throw std::invalid_argument("LivePlayer needs a sound output");
}

LivePlayer::~LivePlayer()
{
    // Whoever kept the ticks may be gone already: the cut is now.
    tickTime_ = {};
    close();
}

std::optional<LivePlayer::Clock::time_point> LivePlayer::tickDue() const
{
    return tickTime_ ? tickTime_() : std::nullopt;
}

void LivePlayer::prepare()
{
    output_->prepare();
}

void LivePlayer::open()
{
    close();
    recording_ = output_->load(file_);
}

void LivePlayer::play()
{
    if (!recording_)
        return;
    const Clock::time_point at = tickDue().value_or(Clock::now());
    if (voice_) // played again: it starts over
        output_->cut(*voice_, at);
    voice_ = output_->start(recording_, at);
}

void LivePlayer::close()
{
    if (voice_)
        output_->cut(*voice_, tickDue());
    voice_.reset();
    recording_.reset();
}

bool LivePlayer::sounding() const
{
    return voice_ && output_->sounding(*voice_);
}

WindowPlayers::WindowPlayers(const std::shared_ptr<SoundOutput> &output)
{
    auto first = std::make_unique<LivePlayer>(output);
    auto second = std::make_unique<LivePlayer>(output);
    players_[0] = first.get();
    players_[1] = second.get();
    mp = std::move(first);
    mp1 = std::move(second);
}

void WindowPlayers::follow(const Timer &tmr)
{
    for (LivePlayer *player : players_)
        player->setTickTime([&tmr] { return tmr.tickDue(); });
}

} // namespace playback
