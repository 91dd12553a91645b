/*
 * Renders messages as a tree: arguments first, each through the same translation, then the pattern
 * around them. English is the same walk with a translation that returns its source.
 */
#include "message.h"

namespace messages {

Message::Message(Text text, std::vector<Message> args) : text_(text), args_(std::move(args)) {}

Message::Message(std::string verbatim) : verbatim_(std::move(verbatim)) {}

std::string Message::render(const std::function<std::string(const char *)> &translate) const
{
    // A null source marks a verbatim message, which never reaches `translate`.
    if (!text_.source)
        return verbatim_;
    std::vector<std::string> filled;
    filled.reserve(args_.size());
    for (const Message &arg : args_)
        filled.push_back(arg.render(translate));
    return fillIn(translate(text_.source), filled);
}

std::string Message::english() const
{
    return render([](const char *source) { return std::string(source); });
}

std::string fillIn(std::string_view pattern, const std::vector<std::string> &args)
{
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // args.size() stands for "no place here": with two arguments, "%3" gives 2 and is copied
        // as it is.
        const std::size_t place = i + 1 < pattern.size() && pattern[i] == '%' && pattern[i + 1] >= '1' &&
                                          pattern[i + 1] <= '9'
                                      ? static_cast<std::size_t>(pattern[i + 1] - '1')
                                      : args.size();
        if (place < args.size()) {
            // Inserted text is not scanned again, so a "%1" inside a path survives.
            text += args[place];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

// The base is initialised before message_, so english() reads the message before it is moved from.
Error::Error(Message message) : std::runtime_error(message.english()), message_(std::move(message)) {}

} // namespace messages
