#pragma once

#include "options.h"
#include "reading_feed.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace say {

// The text of -f FILE or standard input as one text, its lines joined by
// spaces as readText joins them, in pieces a thread of its own converts a
// piece ahead of the run, so that the run holds a few pieces of its codes
// and not all of them. Its pieces joined are the codes readText gives.
class TextFeed final : public ReadingFeed {
public:
    // Reads the input of `options` again, a file read once already from
    // `start` on standard input; or, without `start`, as it comes, from
    // where it stands (a pipe, which cannot be read twice).
    TextFeed(const Options &options, std::optional<off_t> start);

    // The next piece, waited for: the run of a text in pieces waits for
    // each, however slowly it comes.
    std::optional<std::u32string> next() override { return awaitNext(); }
    // The pieces of one text join as they are.
    const std::u32string &between() const override { return between_; }
    bool continues() const override { return true; }

    // Reads up to `codes` codes ahead of the run, and waits until it has or
    // the text has ended: whether it ended within them.
    bool endsWithin(std::size_t codes) { return queue().endsWithin(codes); }
    // The whole text, once read, when it has at most `codes` codes; nothing
    // when it has more (then they come as pieces) or could not be read.
    std::optional<std::u32string> wholeWithin(std::size_t codes);

private:
    const std::u32string between_;
};

} // namespace say
