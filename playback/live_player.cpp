#include "live_player.h"

#include <stdexcept>

namespace playback {

LivePlayer::LivePlayer(std::shared_ptr<SoundOutput> output) : output_(std::move(output))
{
    if (!output_)
        throw std::invalid_argument("LivePlayer needs a sound output");
}

LivePlayer::~LivePlayer()
{
    // The cut is now, whatever tick it was in.
    tickDue_.reset();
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
    const Clock::time_point at = tickDue_.value_or(Clock::now());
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
    const auto at = tickDue_;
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

} // namespace playback
