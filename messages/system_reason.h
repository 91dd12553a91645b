#pragma once

#include "message.h"

#include <string_view>

namespace messages {

// The reasons the system and the sound file library give, as users meet them
// in opening, reading and writing files: rows of the table where they are
// common enough to be translated, verbatim otherwise.

// The system's words for an errno value.
Message systemReason(int error);

// libsndfile's words for a failure (sf_strerror): a row for each failure of
// a file's format and for the system's reasons it passes on ("System error :
// Read-only file system"); its own text follows where it says more than the
// row ("Error in WAV file. Malformed LIST chunk").
Message soundFileReason(std::string_view libsndfileText);

} // namespace messages
