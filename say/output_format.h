#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace say {

// A kind of sound file a render can be written as.
struct OutputFormat {
    const char *type;   // as -t and the file's extension name it
    int libraryFormat;  // libsndfile's major and minor format
    int rate;           // frames per second
    std::int64_t largestFrames; // what one file holds at 16-bit stereo; 0: no limit
};

// By -t TYPE, in any case.
const OutputFormat *formatOfType(std::string_view type);
// By the extension of `file`, in any case; nothing for a name without one
// or with one that is not known.
const OutputFormat *formatOfFile(std::string_view file);
// The type of the output -w names without -t: by its extension; WAV for
// standard output ("-") and for a device or a pipe named without one.
const OutputFormat *formatOfOutput(const std::string &name);
// The types known, for messages: "wav, flac, ogg, opus, mp3".
std::string knownTypes();

} // namespace say
