#include "render_player.h"

#include "playback_error.h"

namespace playback {

std::int64_t Render::nowFrame() const
{
    // Rounded down; exact on the tick grid at any rate in whole tens of Hz.
    return clock_.now().count() * mixdown_.format().rate / 1000;
}

void RenderPlayer::open()
{
    close();
    recording_ = render_.load(file_);
}

void RenderPlayer::play()
{
    if (!recording_)
        return;
    if (voice_) // played again: it starts over
        render_.mixdown().cut(*voice_, render_.nowFrame());
    voice_ = render_.mixdown().add(recording_, render_.nowFrame());
}

void RenderPlayer::close()
{
    if (voice_)
        render_.mixdown().cut(*voice_, render_.nowFrame());
    voice_.reset();
    recording_.reset();
}

} // namespace playback
