#pragma once

#include <cstddef>
#include <string_view>

namespace say {

// How Russian a decoded text reads: what its characters cost, one after
// another, as Russian text strings them (counted by tools/make-russian-pairs).
struct Reading {
    long cost = 0;            // in eighths of a nat: the less, the more Russian
    std::size_t characters = 0;
    std::size_t letters = 0;  // Russian ones
    std::size_t strange = 0;  // ones no Russian text holds: controls, box drawing, other scripts

    Reading &operator+=(const Reading &other);
    // Some Russian letters, and hardly anything a Russian text would not hold.
    bool russian() const { return letters > 0 && strange * 8 <= letters; }
    // Nothing but what a Russian text may hold, and most of it as Russian strings it.
    bool plainlyRussian() const;
};

Reading readingOf(std::u32string_view text);

} // namespace say
