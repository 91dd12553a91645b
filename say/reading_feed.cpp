/*
 * Runs the reader on its own thread and hands its result to the queue's end, which wakes a waiting
 * run.
 */
#include "reading_feed.h"

namespace say {

ReadingFeed::ReadingFeed(std::size_t ahead, bool joined, Reader read)
    : queue_(std::make_shared<PieceQueue>(ahead))
{
    std::thread reader([queue = queue_, read = std::move(read)] { queue->end(read(*queue)); });
    if (joined)
        reader_ = std::move(reader);
    else
        reader.detach();
}

ReadingFeed::~ReadingFeed()
{
    // Must come before the join: a reader waiting for room in put would otherwise never return.
    stop();
    if (reader_.joinable())
        reader_.join();
}

std::optional<std::u32string> ReadingFeed::given(std::optional<PieceQueue::Piece> piece)
{
    if (!piece)
        return std::nullopt;
    continues_ = piece->continues;
    return std::move(piece->codes);
}

} // namespace say
