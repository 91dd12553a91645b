#pragma once

#include "playback/output_stream.h"

#include <memory>
#include <string>

namespace playback {

// A stream on the PulseAudio server (or PipeWire's layer for it), spoken to
// in its own protocol: it keeps what it was given queued and lets it be
// written again, so that Стоп is heard at once although ample sound stays
// queued against dropouts. Null, and why in `reason`, when there is no
// server or it has no output.
std::unique_ptr<OutputStream> openPulseStream(std::string &reason);

} // namespace playback
