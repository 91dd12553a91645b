#pragma once

#include "messages/message.h"

#include <cstddef>
#include <string>
#include <vector>

namespace playback {
class PlaybackError;
}

namespace say {

// The recordings that failed in a run, each told once with how many codes
// needed it, in the order they first failed.
class FailureTally {
public:
    void add(const playback::PlaybackError &failure);
    // Tells them all; returns how many codes failed.
    std::size_t tellAll() const;

private:
    struct Failed {
        messages::Message failure;
        std::string english;
        std::size_t times;
    };
    std::vector<Failed> failed_;
};

} // namespace say
