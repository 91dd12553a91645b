#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace say {

// A kind of sound file a render can be written as.
struct OutputFormat {
    const char *type;   // as -t and the file's extension name it
    int libraryFormat;  // libsndfile's major and minor format
    int fallbackRate;   // frames per second when the recordings do not agree on one
    std::span<const int> rates; // the rates the type takes; empty: any
    bool ownRate;               // fallbackRate always, unless --rate says otherwise
    std::int64_t largestBytes;  // of samples one file holds; 0: no limit

    // The rate for recordings at `wanted`: its own, or the nearest the type
    // takes, the higher on a tie.
    int rateFor(int wanted) const;
    bool takes(int rate) const;
    // The longest render, in frames of 16-bit samples in `channels`; 0: no limit.
    std::int64_t largestFrames(int channels) const { return largestBytes / (std::int64_t{2} * channels); }
};

// By -t TYPE, in any case.
const OutputFormat *formatOfType(std::string_view type);
// By the extension of `file`, in any case; nothing for a name without one
// or with one that is not known.
const OutputFormat *formatOfFile(std::string_view file);
// The type of the output -w names without -t: by its extension; WAV for
// standard output ("-") and for a device or a pipe named without one.
const OutputFormat *formatOfOutput(const std::string &name);
// The types known, for the help and messages: "wav, flac, ogg, opus, mp3".
std::string knownTypes();
// Their extensions: ".wav .flac .ogg .opus .mp3", between each `separator`.
std::string knownExtensions(std::string_view separator = " ");
// The rates a type takes, for messages: "8000, 12000, ...".
std::string ratesOf(const OutputFormat &format);

} // namespace say
