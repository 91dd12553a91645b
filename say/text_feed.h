#pragma once

#include "options.h"

#include "playback/sound_feed.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace say {

// A long text of -f FILE or standard input, read once already (readText),
// read again as it is played: a thread of its own converts it a piece at a
// time, a piece ahead of the run, so that the run holds a few pieces of its
// codes and not all of them. Its pieces joined are the codes readText gives
// for a text it keeps whole.
class TextFeed final : public playback::SoundFeed {
public:
    // Starts reading the input of `options` again, from `start` on standard input.
    TextFeed(const Options &options, off_t start);
    ~TextFeed() override;
    TextFeed(const TextFeed &) = delete;
    TextFeed &operator=(const TextFeed &) = delete;

    // The next piece, waited for: the text is all there, so the run is never
    // kept waiting longer than a piece takes to read.
    std::optional<std::u32string> next() override { return awaitNext(); }
    std::optional<std::u32string> awaitNext() override;
    // The pieces of one text join as they are.
    const std::u32string &between() const override { return between_; }
    bool continues() const override { return true; }
    void stop() override;

    // Once the run is over: whether the text could not be read again as it
    // was (it changed, or the input failed), which has been told.
    bool failed() const;

private:
    void read(const Options &options);

    mutable std::mutex mutex_;
    std::condition_variable came_;
    std::condition_variable taken_;
    std::deque<std::u32string> pieces_;
    bool ended_ = false;
    bool stopped_ = false;
    bool failed_ = false;
    const std::u32string between_;
    std::thread reader_;
};

} // namespace say
