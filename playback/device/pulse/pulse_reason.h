#pragma once

#include "messages/message.h"

#include <string_view>

namespace playback {

// Why libpulse failed, by its error code (pa_context_errno): a row of the
// table for what a user meets in opening the output (no server, no access,
// no output, a server that went away, ...), else a row saying the library
// failed with `libpulseWords` (pa_strerror's) after it.
messages::Message pulseReason(int error, std::string_view libpulseWords);

} // namespace playback
