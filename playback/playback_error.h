#pragma once

#include "messages/message.h"
#include "sound_file.h"

namespace playback {

// Raised by Player::open when a recording cannot be opened. The message is
// what the user reads in the error box.
class PlaybackError : public messages::Error {
public:
    using messages::Error::Error;
};

// The error of a recording that cannot be opened, and why.
PlaybackError cannotOpen(const SoundFile &file, messages::Message reason);

} // namespace playback
