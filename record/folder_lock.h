#pragma once

#include <filesystem>

namespace record {

// A voice folder held by one recorder at a time: an exclusive flock on a file
// inside it, released when the holder ends, however it ends.
class FolderLock {
public:
    // The name of the file held, in the voice folder.
    static constexpr const char *kFileName = ".slogofon-record.lock";

    // Holds `folder`, which must exist. Throws FolderError when another
    // recorder holds it, or when the lock cannot be made.
    explicit FolderLock(const std::filesystem::path &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int fd_ = -1;
};

} // namespace record
