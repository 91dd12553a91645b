#pragma once

#include "options.h"

#include "messages/message.h"
#include "playback/run_loop.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace say {

// Standard input spoken as it arrives (`tail -f log | slogofon-say`): a
// thread of its own reads it line by line, each line's codes ready as soon
// as the line is read, while the run plays the lines before. It reads only
// a little ahead of the speech, so that a fast writer waits.
class LineFeed final : public playback::SoundFeed {
public:
    // Starts reading standard input.
    explicit LineFeed(const Options &options);
    ~LineFeed() override;
    LineFeed(const LineFeed &) = delete;
    LineFeed &operator=(const LineFeed &) = delete;

    std::optional<std::u32string> next() override;
    std::optional<std::u32string> awaitNext() override;
    const std::u32string &between() const override { return between_; }
    // A long line comes in pieces, so that it is not held whole.
    bool continues() const override { return continues_; }
    void stop() override;

    // Once the run is over: statusUsage when a line was not text or the
    // input failed (which has been told), else statusOk.
    int status() const;

private:
    // Shared with the reading thread, which may outlive the feed while it
    // waits for a line that never comes.
    struct State {
        std::mutex mutex;
        std::condition_variable came;
        std::condition_variable taken;
        struct Piece {
            std::u32string codes;
            bool continues; // of the line before
        };
        std::deque<Piece> lines;
        std::size_t queued = 0; // codes in `lines`
        bool ended = false;
        bool stopped = false;
        bool failed = false;
    };
    static void read(const std::shared_ptr<State> &state, const Options &options);
    // The first of the lines, which the mutex is held for.
    std::u32string take();

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::u32string between_;
    bool continues_ = false; // of the piece given last
};

} // namespace say
