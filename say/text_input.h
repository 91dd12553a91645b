#pragma once

#include "options.h"

#include "convert/nfc.h"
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

// Turns lines of bytes into text in Normalization Form C (with --latin, its
// Latin words in Russian letters), and names the lines that are not UTF-8:
// the first few, and at the end how many more.
class Utf8Lines {
public:
    // `label` starts each message: "" for standard input, "FILE: ".
    Utf8Lines(std::string label, const Options &options) : label_(std::move(label)), latin_(options.latin) {}
    ~Utf8Lines();
    Utf8Lines(const Utf8Lines &) = delete;
    Utf8Lines &operator=(const Utf8Lines &) = delete;

    // The text of line `number`, or nothing when it is not UTF-8.
    std::optional<std::u32string> decode(std::string_view line, std::size_t number);
    bool anyInvalid() const { return invalid_ > 0; }

private:
    std::string label_;
    bool latin_;
    std::size_t invalid_ = 0;
    convert::Nfc nfc_;
};

// TEXT in Normalization Form C (with --latin as Utf8Lines has it); nothing,
// reported, when it is not UTF-8.
std::optional<std::u32string> textOfWords(const Options &options);

// The text to say: TEXT, or the lines of -f FILE or standard input joined by
// spaces. Nothing when it cannot be read or is not UTF-8, which is reported.
std::optional<std::u32string> readText(const Options &options);

} // namespace say
