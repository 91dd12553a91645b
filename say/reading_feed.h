#pragma once

#include "piece_queue.h"

#include "playback/sound_feed.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace say {

// Codes a thread of its own reads and converts while the run plays those
// before, handed over through a PieceQueue: the one reading thread of
// slogofon-say's feeds (TextFeed, LineFeed), which give only what it reads.
class ReadingFeed : public playback::SoundFeed {
public:
    ~ReadingFeed() override;
    ReadingFeed(const ReadingFeed &) = delete;
    ReadingFeed &operator=(const ReadingFeed &) = delete;

    std::optional<std::u32string> next() override { return given(queue_->take()); }
    std::optional<std::u32string> awaitNext() override { return given(queue_->awaitTake()); }
    bool continues() const override { return continues_; }
    void stop() override { queue_->stop(); }

    // Once the reading has ended: whether the text could not all be read
    // (a line that is not text, an input that failed), which has been told.
    bool failed() const { return queue_->failed(); }

protected:
    // Puts the codes it reads into the queue, until the queue refuses them;
    // returns whether the text could not all be read, told.
    using Reader = std::function<bool(PieceQueue &)>;
    // Starts `read` on its thread, which waits while `ahead` codes wait to
    // be taken. The feed waits for it at its end when `joined`; otherwise
    // it is let go, because a read that waits for a line that never comes
    // must not keep the program from ending.
    ReadingFeed(std::size_t ahead, bool joined, Reader read);

    PieceQueue &queue() { return *queue_; }

private:
    std::optional<std::u32string> given(std::optional<PieceQueue::Piece> piece);

    // Shared with the thread, which may outlive the feed.
    std::shared_ptr<PieceQueue> queue_;
    std::thread reader_;
    bool continues_ = false; // of the piece given last
};

} // namespace say
