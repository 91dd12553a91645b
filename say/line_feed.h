#pragma once

#include "options.h"
#include "reading_feed.h"

#include <string>

namespace say {

// Standard input spoken as it arrives (`tail -f log | slogofon-say`): a
// thread of its own reads it line by line, each line's codes ready as soon
// as the line is read, while the run plays the lines before. It reads only
// a little ahead of the speech, so that a fast writer waits. A long line
// comes in pieces, so that it is not held whole.
class LineFeed final : public ReadingFeed {
public:
    // Starts reading standard input.
    explicit LineFeed(const Options &options);

    const std::u32string &between() const override { return between_; }

private:
    std::u32string between_;
};

} // namespace say
