#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace messages {

// One row of the table: the text as the code writes it. Rows marked N_ are
// English and translated (po/); the window's own Russian texts are fixed.
struct Text {
    const char *source;
};

// Marks a row for xgettext and for the translations.
constexpr Text N_(const char *english) { return Text{english}; }
// A row that is shown as it stands in every language.
constexpr Text fixed(const char *text) { return Text{text}; }

// A text with what fills its places %1 to %9: words of the system's own,
// or verbatim strings (a path, a library's reason).
class Message {
public:
    Message(Text text, std::vector<Message> args = {});
    // Verbatim: shown as it is in every language.
    Message(std::string verbatim);

    // The message in the language that `translate` gives each text.
    std::string render(const std::function<std::string(const char *)> &translate) const;
    std::string english() const;

private:
    Text text_{nullptr};
    std::string verbatim_;
    std::vector<Message> args_;
};

// %1 to %9 of `pattern` replaced by `args`; a place without an argument stays.
std::string fillIn(std::string_view pattern, const std::vector<std::string> &args);

// A failure that tells the user what happened in words of the table; what()
// is the English text.
class Error : public std::runtime_error {
public:
    explicit Error(Message message);
    const Message &message() const { return message_; }

private:
    Message message_;
};

} // namespace messages
