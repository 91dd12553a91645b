#pragma once

#include "messages/message.h"

namespace record {

// A folder that cannot be opened as a voice; the message says why, for the user.
class FolderError : public messages::Error {
public:
    using messages::Error::Error;
};

} // namespace record
