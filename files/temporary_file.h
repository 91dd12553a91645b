#pragma once

#include <filesystem>
#include <string>

namespace files {

// How sure a replacement must be to outlive a power cut.
enum class Flush {
    none,        // the page cache's
    data,        // the data on the disk before the rename
    dataAndName, // and the rename too, before replace() returns
};

// A file written beside the file it is to replace, which takes that file's
// place whole (a rename), so that a reader sees the old file or the new one,
// never a part. It is held by an exclusive lock while it is open, so that
// another process can tell a temporary being written from one whose writer
// has gone (isBeingWritten), whatever process numbers each can see.
class TemporaryFile {
public:
    enum class Naming {
        unnamedFirst, // O_TMPFILE where the file system has it: even SIGKILL leaves nothing
        named,
    };

    // A new file in `folder`, only its owner's for now. A named one is
    // `pattern` there, whose last six characters (XXXXXX) make it unique, as
    // mkstemp's; an unnamed one gets such a name only in replace(). Throws
    // std::system_error.
    TemporaryFile(const std::filesystem::path &folder, std::string pattern, Naming naming);
    // A named file that has not taken its target's place is removed.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return fd_; }
    // Where it is; empty while it has no name.
    const std::filesystem::path &path() const { return path_; }

    // Takes `target`'s place: flushed as asked, named if it has no name,
    // closed, and renamed over `target`. Throws std::system_error; the
    // temporary is then still there, for the destructor or abandon().
    void replace(const std::filesystem::path &target, Flush flush);
    // Closes and removes it; `target` stays as it was.
    void abandon();

private:
    void name();

    std::filesystem::path folder_;
    std::string pattern_;
    std::filesystem::path path_;
    int fd_ = -1;
};

// Flushes the names written in `folder` to the disk, where the file system
// can. Throws std::system_error.
void flushFolder(const std::filesystem::path &folder);

// Whether the temporary `file` is held by a writer (a TemporaryFile open
// on it, in any process). False for a file that cannot be opened.
bool isBeingWritten(const std::filesystem::path &file);

} // namespace files
