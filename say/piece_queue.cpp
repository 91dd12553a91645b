/*
 * Limits how far the reader gets ahead of the run, counted in codes rather than pieces, with all
 * state under one mutex. The reader waits on taken_, signalled when a piece is removed; the run
 * waits on came_, signalled by a new piece or the end. A stop wakes both.
 */
#include "piece_queue.h"

#include <algorithm>

namespace say {

bool PieceQueue::put(std::u32string codes, bool continues)
{
    std::unique_lock lock(mutex_);
    // The limit is checked before the piece is added, so one piece may pass it: with ahead_ 100
    // and 99 queued, 50 more make 149.
    taken_.wait(lock, [&] { return queued_ < std::max(ahead_, within_) || stopped_; });
    if (stopped_)
        return false;
    queued_ += codes.size();
    pieces_.push_back({std::move(codes), continues});
    came_.notify_all();
    return true;
}

void PieceQueue::end(bool failed)
{
    const std::lock_guard lock(mutex_);
    ended_ = true;
    failed_ = failed;
    came_.notify_all();
}

std::optional<PieceQueue::Piece> PieceQueue::take()
{
    const std::lock_guard lock(mutex_);
    if (pieces_.empty() || stopped_)
        return std::nullopt;
    return takeFirst();
}

std::optional<PieceQueue::Piece> PieceQueue::awaitTake()
{
    std::unique_lock lock(mutex_);
    came_.wait(lock, [this] { return !pieces_.empty() || ended_ || stopped_; });
    // Pieces still queued after end are given first; only a stop withholds them.
    if (pieces_.empty() || stopped_)
        return std::nullopt;
    return takeFirst();
}

PieceQueue::Piece PieceQueue::takeFirst()
{
    Piece piece = std::move(pieces_.front());
    pieces_.pop_front();
    queued_ -= piece.codes.size();
    taken_.notify_all();
    return piece;
}

bool PieceQueue::endsWithin(std::size_t codes)
{
    std::unique_lock lock(mutex_);
    // One more than `codes`, so that a put still goes through with exactly that many queued;
    // otherwise, with a smaller ahead_, both sides would wait for each other.
    within_ = codes + 1;
    taken_.notify_all();
    came_.wait(lock, [&] { return ended_ || stopped_ || queued_ > codes; });
    within_ = 0;
    return ended_ && queued_ <= codes;
}

void PieceQueue::stop()
{
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    came_.notify_all();
    taken_.notify_all();
}

bool PieceQueue::failed() const
{
    const std::lock_guard lock(mutex_);
    return failed_;
}

} // namespace say
