#pragma once

#include "messages/message.h"

#include <filesystem>
#include <functional>

namespace record {

// A file of the folder that could not be written; the message says which and why.
class WriteError : public messages::Error {
public:
    using messages::Error::Error;
    // «`file`»: the system's reason for `error`.
    WriteError(const std::filesystem::path &file, int error);
};

// The prefix of the temporary files beside `target`, so that what a crash
// leaves behind is known as ours and never taken for a recording.
inline constexpr const char *kTemporaryPrefix = ".slogofon-record-";

// How sure a write must be to outlive a power cut.
enum class Durability {
    onDisk,  // the data and the name are flushed before the call returns
    cheaply, // the page cache's: for files written again whenever they are missing or unreadable
};

// Writes `target` whole or not at all: `write` fills a temporary file in the
// same folder, which is renamed over `target`. A reader sees the old file or
// the new one, never a part. Throws WriteError (and removes the temporary
// file) when `write` or the file system fails.
void replaceAtomically(const std::filesystem::path &target,
                       const std::function<void(const std::filesystem::path &temporary)> &write,
                       Durability durability = Durability::onDisk);

// `target` becomes a copy of `source`, atomically as above.
void copyAtomically(const std::filesystem::path &source, const std::filesystem::path &target,
                    Durability durability = Durability::onDisk);

// Flushes the names written in `folder` cheaply. Throws WriteError.
void flushFolder(const std::filesystem::path &folder);

// Removes what interrupted writes left in `folder`.
void removeLeftovers(const std::filesystem::path &folder);

} // namespace record
