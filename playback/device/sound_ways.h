#pragma once

#include "messages/message.h"

#include <string>
#include <string_view>
#include <vector>

namespace playback {

// The ways to this machine's sound device, by SDL's names for them, in the
// order they are tried, for the output and the microphone alike: PulseAudio
// (or PipeWire's layer for it), PipeWire alone, the sound card itself.
// SDL_AUDIODRIVER names the one way to try instead.
std::vector<std::string> soundWays();

// The way as messages name it: "PulseAudio", "PipeWire", "ALSA"; any other
// by the name it was given.
std::string wayName(std::string_view way);

// Why each way tried failed, for a message that names them all in one line:
// "PulseAudio: the sound server does not answer; PipeWire: ...".
class WayFailures {
public:
    // `why` names its way first (messages::onWay).
    void add(messages::Message why);
    // The line; "Unknown error code" when no way has failed.
    messages::Message line() const;

private:
    std::vector<messages::Message> failures_;
};

// Call before SDL tries `way`. ALSA's library prints its own complaints
// ("cannot find card '0'", dozens of lines) to standard error whenever it is
// tried; the user gets our one message instead.
void beforeTrying(std::string_view way);

} // namespace playback
