#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace say {

// The hand-over between a thread that reads a text and the run that plays
// it: the reader puts the codes it has converted, a piece at a time, and
// waits while enough of them wait to be taken, so that it reads only a
// little ahead of the run (a writer faster than speech waits on the pipe).
class PieceQueue {
public:
    struct Piece {
        std::u32string codes;
        bool continues = false; // goes on from the piece before, with nothing between
    };

    // The reader waits while `ahead` codes or more wait to be taken.
    explicit PieceQueue(std::size_t ahead) : ahead_(ahead) {}

    // The reader's side. Waits for room; false once the run wants no more.
    bool put(std::u32string codes, bool continues);
    // No more pieces come; `failed` when the text could not all be read.
    void end(bool failed);

    // The run's side: a piece that has come, at once, or waited for.
    // Nothing at the end, and once stopped.
    std::optional<Piece> take();
    std::optional<Piece> awaitTake();
    // Lets the reader put up to `codes` codes ahead, and waits until it has
    // put more or has ended: whether the text ended within them. Then the
    // reader waits again until the run has taken them.
    bool endsWithin(std::size_t codes);
    // Ends the waits of both sides, for good; callable from any thread.
    void stop();
    // Once ended: whether the text could not all be read.
    bool failed() const;

private:
    Piece takeFirst();

    mutable std::mutex mutex_;
    std::condition_variable came_;
    std::condition_variable taken_;
    std::deque<Piece> pieces_;
    std::size_t queued_ = 0; // codes in `pieces_`
    std::size_t ahead_;
    std::size_t within_ = 0; // what endsWithin lets be put ahead
    bool ended_ = false;
    bool stopped_ = false;
    bool failed_ = false;
};

} // namespace say
