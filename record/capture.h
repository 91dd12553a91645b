#pragma once

#include "messages/message.h"

#include <vector>

namespace record {

// Raised when there is no microphone to listen to; the message says why.
class CaptureError : public messages::Error {
public:
    using messages::Error::Error;
};

// The microphone: mono samples in [-1, 1], taken as they come.
class Capture {
public:
    virtual ~Capture() = default;

    // Starts listening. Throws CaptureError.
    virtual void start() = 0;
    // Stops listening and lets the device go.
    virtual void stop() = 0;
    // What was heard since the last call.
    virtual std::vector<float> take() = 0;
    // Frames per second of what take() returns; valid once started.
    virtual int rate() const = 0;
};

} // namespace record
