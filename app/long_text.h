#pragma once

#include <QtGlobal>

// From this many characters on, Qt's work on a line edit's whole text (the
// layout when it is set, the repaint at each blink of the cursor) is felt.
inline constexpr qsizetype kLongText = 16384;
