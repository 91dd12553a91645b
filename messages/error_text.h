#pragma once

#include <string_view>
#include <string>

// The text of an error box: the message, with "." added when its last
// character sorts after "." (so "!" or "," stay as they are, a letter gets one).
std::u32string errorBoxText(std::u32string_view message);
