// The hand-over between slogofon-say's reading thread and its run, called
// directly: the reader is held a bounded way ahead of the run, and gives up
// once the run is over.

#include "say/piece_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A reader that puts `pieces` pieces of `size` codes, counting those put.
struct Reader {
    say::PieceQueue &queue;
    std::atomic<std::size_t> put{0};
    std::atomic<bool> refused{false};
    std::thread thread;

    Reader(say::PieceQueue &to, std::size_t pieces, std::size_t size) : queue(to)
    {
        thread = std::thread([this, pieces, size] {
            for (std::size_t i = 0; i < pieces; ++i) {
                if (!queue.put(std::u32string(size, static_cast<char32_t>(U'a' + i % 26)), i > 0)) {
                    refused = true;
                    return;
                }
                ++put;
            }
            queue.end(false);
        });
    }
    ~Reader() { finish(); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    void finish()
    {
        if (thread.joinable())
            thread.join();
    }
    // How many it has put once it has put `least` and had time for more.
    std::size_t heldAt(std::size_t least) const
    {
        for (int i = 0; i < 1000 && put < least; ++i)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(50ms);
        return put;
    }
};

struct Bound {
    const char *name;
    std::size_t ahead; // of the queue
    std::size_t size;  // of each piece
    std::size_t held;  // pieces the reader may put before the run takes one
};

void PrintTo(const Bound &bound, std::ostream *out) { *out << bound.name; }

class say_piece_queue : public ::testing::TestWithParam<Bound> {};

// The reader puts pieces while fewer than `ahead` codes wait, and no more
// until the run takes; every piece comes, in order, and the run then ends.
TEST_P(say_piece_queue, ReaderIsHeldAheadOfTheRun)
{
    const Bound &bound = GetParam();
    say::PieceQueue queue(bound.ahead);
    constexpr std::size_t kPieces = 12;
    Reader reader(queue, kPieces, bound.size);
    EXPECT_EQ(reader.heldAt(bound.held), bound.held);
    for (std::size_t i = 0; i < kPieces; ++i) {
        const auto piece = queue.awaitTake();
        ASSERT_TRUE(piece) << "piece " << i;
        EXPECT_EQ(piece->codes, std::u32string(bound.size, static_cast<char32_t>(U'a' + i)));
        EXPECT_EQ(piece->continues, i > 0);
        EXPECT_LE(reader.put.load(), i + 1 + bound.held);
    }
    EXPECT_FALSE(queue.awaitTake());
    EXPECT_FALSE(queue.take());
    EXPECT_FALSE(queue.failed());
}

INSTANTIATE_TEST_SUITE_P(Bounds, say_piece_queue,
                         ::testing::Values(Bound{"one_piece_ahead", 1, 1000, 1}, Bound{"codes_ahead", 256, 100, 3},
                                           Bound{"pieces_larger_than_the_bound", 256, 300, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// endsWithin lets the reader as far ahead as it asks and tells whether the
// text ended within it; after it, the reader waits again for the run.
TEST(say_piece_queue_within, TellsWhetherTheTextEndsWithin)
{
    for (const std::size_t within : {1000u, 1200u, 5000u}) {
        say::PieceQueue queue(1);
        Reader reader(queue, 12, 100);
        const bool ends = queue.endsWithin(within);
        EXPECT_EQ(ends, within >= 1200) << within;
        const std::size_t held = ends ? 12 : within / 100 + 1;
        EXPECT_EQ(reader.heldAt(held), held) << within;
        std::size_t taken = 0;
        if (!ends) {
            // Still more than one piece ahead: the reader waits for the run.
            ASSERT_TRUE(queue.awaitTake());
            ++taken;
            EXPECT_EQ(reader.heldAt(held), held) << within;
        }
        while (queue.awaitTake())
            ++taken;
        EXPECT_EQ(taken, 12u) << within;
    }
}

// A stop ends both sides' waits: the reader's put is refused, the run gets
// nothing more.
TEST(say_piece_queue_within, StopEndsBothSides)
{
    say::PieceQueue queue(1);
    Reader reader(queue, 12, 10);
    ASSERT_TRUE(queue.awaitTake());
    queue.stop();
    EXPECT_FALSE(queue.awaitTake());
    EXPECT_FALSE(queue.take());
    EXPECT_FALSE(queue.endsWithin(1000));
    reader.finish();
    EXPECT_TRUE(reader.refused.load());
}

} // namespace
