#pragma once

#include <string>

namespace say {

// Where a render goes: standard output, or a file that appears whole. A
// regular file is written beside and renamed over, so that a failed render
// leaves what was there; anything else (a device, a pipe, a link) is written
// into directly.
class OutputFile {
public:
    // "-" is standard output. Throws std::system_error when it cannot be opened.
    explicit OutputFile(const std::string &name);
    ~OutputFile() { abandon(); }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    int fd() const { return fd_; }
    // As messages name it.
    const std::string &name() const { return shownName_; }
    // The file half written, to remove when the program is forced out.
    const std::string &temporary() const { return temporary_; }

    // The output is whole: the file takes its place. Throws std::system_error.
    void finish();
    // The output is dropped; what was there stays.
    void abandon();

private:
    std::string name_;
    std::string shownName_;
    std::string temporary_;
    int fd_ = -1;
};

} // namespace say
