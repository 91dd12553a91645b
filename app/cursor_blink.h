#pragma once

#include "long_text.h"

// Qt repaints a line edit's whole text at each blink of its cursor: a
// quarter of a second for a megabyte, twice a second, and the ticks wait
// behind it. While the text field holds a text that long its cursor stays
// still; the platform's blink comes back with a shorter text and when this
// is destroyed.
class CursorBlink {
public:
    static constexpr qsizetype kSteadyFrom = kLongText;

    CursorBlink();
    ~CursorBlink();
    CursorBlink(const CursorBlink &) = delete;
    CursorBlink &operator=(const CursorBlink &) = delete;

    void followTextLength(qsizetype length);

private:
    int flashTime_; // the platform's, in ms
};
