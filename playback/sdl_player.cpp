#include "sdl_player.h"

#include <SDL_mixer.h>

#include <stdexcept>

namespace playback {

SdlPlayer::SdlPlayer(std::shared_ptr<AudioDevice> device) : device_(std::move(device))
{
    if (!device_)
        throw std::invalid_argument("SdlPlayer needs an audio device");
    channel_ = device_->claimChannel();
}

SdlPlayer::~SdlPlayer()
{
    close();
    device_->releaseChannel(channel_);
}

void SdlPlayer::setFileName(const SoundFile &file)
{
    file_ = file;
}

void SdlPlayer::open()
{
    close();
    device_->open();
    recording_ = std::make_unique<Recording>(file_);
}

void SdlPlayer::play()
{
    if (recording_)
        Mix_PlayChannel(channel_, recording_->chunk(), 0);
}

void SdlPlayer::close()
{
    if (!recording_)
        return;
    // After an output that went away could not be opened again there is no
    // mixer, and nothing left sounding to halt.
    if (device_->isOpen())
        Mix_HaltChannel(channel_);
    recording_.reset();
}

bool SdlPlayer::sounding() const
{
    return recording_ && device_->isOpen() && Mix_Playing(channel_) != 0;
}

} // namespace playback
