#pragma once

#include <cstddef>

namespace heap {

// What the program holds through operator new above what it held when this
// was made: now, and at the most since. Counted by the test program's own
// operator new (heap_peak.cpp).
class Watch {
public:
    Watch();
    // The most held at once: what a piece of work took at its worst.
    std::size_t peak() const;
    // Held now: what the work kept.
    std::size_t held() const;

private:
    std::size_t start_;
};

} // namespace heap
