#pragma once

#include "message.h"

namespace messages {

// The system's words for an errno value, as rows of the table where they
// are common enough to be translated, verbatim otherwise.
Message systemReason(int error);

} // namespace messages
