#pragma once

#include "options.h"

#include "convert/sound_stream.h"
#include "messages/message.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

    int fd() const { return fd_; }
    // What messages about its lines start with: "FILE: ", or nothing for standard input.
    const std::string &lineLabel() const { return lineLabel_; }

private:
    int fd_;
    std::string lineLabel_;
};

// Turns lines of bytes into sound codes the one way every program takes
// (convert::SoundStream), and names the lines that are not UTF-8: the first
// few, and at the end how many more.
class Utf8Lines {
public:
    // `label` starts each message: "" for standard input, "FILE: ".
    explicit Utf8Lines(std::string label) : label_(std::move(label)) {}
    ~Utf8Lines();
    Utf8Lines(const Utf8Lines &) = delete;
    Utf8Lines &operator=(const Utf8Lines &) = delete;

    // Appends the codes of line `number`, or of a piece of it, to those of
    // the text so far; false, with the text and `out` as they were, when it
    // is not UTF-8.
    bool add(std::string_view line, std::size_t number, std::string &out);
    bool add(std::string_view line, std::size_t number, std::u32string &out);
    // The text ends: its last codes.
    void finish(std::string &out) { (void)stream_.finish(out); }
    void finish(std::u32string &out) { (void)stream_.finish(out); }
    bool anyInvalid() const { return invalid_ > 0; }

private:
    template <typename Out> bool addTo(std::string_view line, std::size_t number, Out &out);

    std::string label_;
    std::size_t invalid_ = 0;
    convert::SoundStream stream_;
};

// The codes of TEXT; nothing, reported, when it is not UTF-8.
std::optional<std::u32string> soundsOfWords(const std::vector<std::string> &words);

// The codes of the text to say: TEXT, or the lines of -f FILE or standard
// input joined by spaces. Nothing when it cannot be read or is not UTF-8,
// which is reported.
std::optional<std::u32string> readSounds(const Options &options);

} // namespace say
