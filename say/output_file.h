#pragma once

#include "files/temporary_file.h"
#include "messages/message.h"

#include <optional>
#include <string>

namespace say {

// The output would be a terminal, which takes no sound file.
class TerminalOutput : public messages::Error {
public:
    using messages::Error::Error;
};

// Where a render goes, so that nothing that was there is lost on the way.
// A file (a symbolic link is followed to it) is written as a temporary file
// beside it, unnamed where the file system allows, and renamed over it when
// whole; a pipe, a device or standard
// output that cannot seek is written whole from a spool once the render is
// done; standard output redirected to a file is written as it is.
class OutputFile {
public:
    // "-" is standard output. Throws messages::Error, the reason, when the
    // output cannot or must not be written: a terminal, a file that is read
    // only, a folder that takes no temporary file.
    explicit OutputFile(const std::string &name);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Where to write: a file that can seek.
    int fd() const { return fd_; }
    // As messages name it.
    const std::string &name() const { return shownName_; }
    // The file half written, to remove when the program is forced out; empty
    // when there is none, or while it has no name.
    std::string temporary() const;

    // The output is whole: it takes its place. Throws messages::Error.
    void finish();
    // The output is dropped; what was there stays.
    void abandon();

private:
    void openFile();
    // Writes into `fd`, a device or a pipe (closed at the end when `owned`),
    // which has nothing to keep: at once, or through a spool when it cannot
    // seek. Throws TerminalOutput for a terminal.
    void writeInto(int fd, bool owned);
    void openSpool();

    std::string name_;
    std::string shownName_;
    std::string target_;    // the file itself, its links followed
    std::string folder_;    // of target_
    std::optional<files::TemporaryFile> temporary_; // beside target_
    int fd_ = -1;
    int destination_ = -1; // a spool's: what it is copied into when whole
    bool ownsDestination_ = false;
};

} // namespace say
