#pragma once

#include "output_format.h"

#include "playback/recording.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct sf_private_tag;

namespace say {

// Writing failed; what() says why, in the system's or libsndfile's words.
class SoundWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // errno when the system refused, else 0.
    SoundWriteError(const std::string &reason, int error) : std::runtime_error(reason), error_(error) {}
    int error() const { return error_; }

private:
    int error_ = 0;
};

// 16-bit frames encoded by libsndfile into a file that can seek, through
// calls of our own, so that a failure keeps the system's reason. Small
// writes are held back and written together.
class SoundWriter {
public:
    // Throws SoundWriteError.
    SoundWriter(int fd, const OutputFormat &format, const playback::MixFormat &layout);
    ~SoundWriter();
    SoundWriter(const SoundWriter &) = delete;
    SoundWriter &operator=(const SoundWriter &) = delete;

    // Interleaved samples, whole frames. Throws SoundWriteError.
    void write(std::span<const std::int16_t> samples);
    // Completes the file (its header, the encoder's last bytes). Throws SoundWriteError.
    void finish();

private:
    [[noreturn]] void fail();

    struct Target {
        int fd;
        int error = 0;             // of the last call that failed
        std::vector<char> pending; // written, not yet handed to the system

        // Writes `pending` out; false, and `error` set, when that failed.
        bool flush();
    };
    Target target_;
    int channels_;
    std::int64_t framesPerWrite_; // the most frames handed to libsndfile at once; 0: all
    sf_private_tag *file_ = nullptr;
};

} // namespace say
