#pragma once

#include "messages/message.h"

#include <string>
#include <string_view>

namespace say {

// Every character a terminal would not show as a visible mark (controls,
// format characters such as U+FEFF and the bidi controls, combining marks
// alone, unusual spaces, unassigned code points, bytes that are not UTF-8)
// written as \u{XXXX} or \xXX, so that a name always reads as it is.
std::string visible(std::string_view utf8);

// `message` in the user's language. The locale is read at the first
// message, so that a run that tells nothing (--codes) never loads it.
std::string localized(const messages::Message &message);

// One line on standard error: "slogofon-say: " and `message` in the user's
// language, made visible.
void tell(const messages::Message &message);

// A failure of the players as the window's error box words it, in the
// user's language: its text with a period added where the box adds one.
messages::Message asErrorBox(const messages::Message &failure);

} // namespace say
