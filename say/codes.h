#pragma once

#include "options.h"

namespace say {

// --codes: the sound string of TEXT, or of each line of the input as it
// comes, on standard output. Returns the exit status.
int printCodes(const Options &options);

} // namespace say
