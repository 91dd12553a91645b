#pragma once

#include "options.h"

#include "messages/message.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace say {

// What -f names, or standard input, open for reading.
class TextInput {
public:
    // Throws InputError when the file cannot be opened.
    explicit TextInput(const Options &options);
    ~TextInput();
    TextInput(const TextInput &) = delete;
    TextInput &operator=(const TextInput &) = delete;

    // How messages name the input of `options`: FILE, or standard input.
    static messages::Message nameOf(const Options &options);
    // Whether the input of `options` is standard input.
    static bool fromStandardInput(const Options &options);
    // Where the input of `options` starts when it can be read again from
    // there: a file, not a pipe or a device.
    static std::optional<off_t> readAgainFrom(const Options &options);

    int fd() const { return fd_; }
    // What messages about its lines start with: "FILE: ", or nothing for standard input.
    const std::string &lineLabel() const { return lineLabel_; }

private:
    int fd_;
    std::string lineLabel_;
};

// The sound codes of TEXT, with its Latin words in Russian letters when
// `latin` (--latin); nothing, reported, when it is not UTF-8.
std::optional<std::u32string> soundsOfWords(const std::vector<std::string> &words, bool latin = false);

// The sound codes of the text to say: TEXT, or the lines of -f FILE or
// standard input joined by spaces. Nothing when it cannot be read or is not
// UTF-8, which is reported.
std::optional<std::u32string> readSounds(const Options &options);

// The text to say read as readSounds reads it, its codes kept whole while
// they are at most `longestKept`, or while the input cannot be read again
// (a pipe). A longer text keeps only what its run needs to know before it
// starts, and is read again in pieces as it is played (TextFeed, from `start`).
struct ReadText {
    std::u32string sounds;
    std::size_t count = 0;        // of a long text: its codes in all
    std::u32string distinct;      // and each of them once
    std::optional<off_t> start;   // and where on standard input it starts; none: kept whole
};
inline constexpr std::size_t kLongestKept = std::size_t{1} << 20;
std::optional<ReadText> readText(const Options &options, std::size_t longestKept = kLongestKept);

} // namespace say
