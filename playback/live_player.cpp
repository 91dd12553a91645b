#include "live_player.h"

#include <stdexcept>

namespace playback {

LivePlayer::LivePlayer(std::shared_ptr<SoundOutput> output, const TickClock *ticks)
    : output_(std::move(output)), ticks_(ticks)
{
    if (!output_)
        throw std::invalid_argument("LivePlayer needs a sound output");
}

LivePlayer::~LivePlayer()
{
    // Whoever kept the ticks may be gone already: the cut is now.
    ticks_ = nullptr;
    close();
}

void LivePlayer::prepare(const std::vector<SoundFile> &run)
{
    output_->prepare(run);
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
    if (!cut_) // played again: it starts over
        cutAll(at);
    // The one before may still be heard after a cut at a tick (see cutAll).
    if (voices_.size() > 1)
        voices_.erase(voices_.begin());
    voices_.push_back(output_->start(recording_, at));
    cut_ = false;
}

void LivePlayer::close()
{
    const auto at = tickDue();
    cutAll(at);
    if (!at)
        voices_.clear();
    recording_.reset();
}

void LivePlayer::cutAll(std::optional<Clock::time_point> at)
{
    // Not only the latest voice: one cut at a tick sounds on until that cut
    // is heard, which may be after a close to be heard at once (Стоп).
    for (const Mixer::VoiceId voice : voices_)
        output_->cut(voice, at);
    cut_ = true;
}

bool LivePlayer::sounding() const
{
    return !voices_.empty() && output_->sounding(voices_.back());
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

void WindowPlayers::follow(const TickClock &tmr)
{
    for (LivePlayer *player : players_)
        player->follow(tmr);
}

} // namespace playback
