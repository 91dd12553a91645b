#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace voice {

// A mono recording: samples in [-1, 1] at `rate` Hz.
struct Take {
    std::vector<float> samples;
    int rate = 0;

    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};

// A file that cannot be read or written; the text names it and says why.
// reason() is why alone, in libsndfile's words, for a program that tells it
// in its own.
class FileError : public std::runtime_error {
public:
    FileError(const std::string &what, std::string reason) : std::runtime_error(what), reason_(std::move(reason)) {}
    const std::string &reason() const { return reason_; }

private:
    std::string reason_;
};

// Any file libsndfile reads; channels are mixed down to one. Throws FileError.
Take readTake(const std::filesystem::path &path);

// 16-bit PCM WAV, mono, rounded and clipped: the same samples give the same
// bytes. Throws FileError.
void writeRecording(const std::filesystem::path &path, const Take &recording);

// The take at another rate (libsamplerate's best sinc converter).
Take resampled(const Take &take, int rate);

} // namespace voice
