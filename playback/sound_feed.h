#pragma once

#include <optional>
#include <string>

namespace playback {

// Lines that come while a run goes on (a text read as it arrives), for a
// run that goes on with them.
class SoundFeed {
public:
    virtual ~SoundFeed() = default;

    // The codes of the next line that has come, at once; nothing when none has.
    virtual std::optional<std::u32string> next() = 0;
    // The codes of the next line, waited for; nothing at the end of the
    // input, and at once when the run is to stop.
    virtual std::optional<std::u32string> awaitNext() = 0;
    // What stands between the codes of two lines, unless one of them has
    // it at their join already.
    virtual const std::u32string &between() const = 0;
    // Makes awaitNext return at once, for good; callable from any thread.
    virtual void stop() = 0;
    // Whether the codes given last go on from those before them, a piece of
    // a long line after the piece before: nothing stands between them.
    virtual bool continues() const { return false; }
};

} // namespace playback
