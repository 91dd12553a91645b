#pragma once

namespace playback {

// ALSA's library prints its own complaints ("cannot find card '0'", dozens
// of lines) to standard error whenever it is tried; the user gets our one
// message instead. Call before SDL loads ALSA.
void quietAlsa();

} // namespace playback
