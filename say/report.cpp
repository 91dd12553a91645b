#include "report.h"

#include "error_text.h"
#include "messages/say_texts.h"
#include "messages/user_language.h"

#include "convert/utf8.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include <utf8proc.h>

namespace say {

namespace {

bool showsVisibly(char32_t c)
{
    if (c == U' ')
        return true;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CC: // controls
    case UTF8PROC_CATEGORY_CF: // format: U+FEFF, the bidi controls, zero widths
    case UTF8PROC_CATEGORY_CS: // surrogates
    case UTF8PROC_CATEGORY_CO: // private use
    case UTF8PROC_CATEGORY_CN: // unassigned
    case UTF8PROC_CATEGORY_ZS: // spaces other than the plain one
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_MN: // combining marks, which join whatever stands before them
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
        return false;
    default:
        return true;
    }
}

} // namespace

std::string visible(std::string_view utf8)
{
    std::string shown;
    while (!utf8.empty()) {
        std::optional<convert::Utf8Error> error;
        const std::u32string text = convert::decodeUtf8(utf8, &error);
        for (const char32_t c : text) {
            if (showsVisibly(c)) {
                shown += convert::encodeUtf8(std::u32string_view(&c, 1));
            } else {
                char escape[16];
                std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c));
                shown += escape;
            }
        }
        if (!error)
            break;
        utf8.remove_prefix(error->offset);
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(utf8.front()));
        shown += escape;
        utf8.remove_prefix(1);
    }
    return shown;
}

std::string localized(const messages::Message &message)
{
    static const bool following = (messages::followUserLanguage(), true);
    (void)following;
    return messages::inUserLanguage(message);
}

void tell(const messages::Message &message)
{
    std::cerr << localized(messages::Message(messages::say::programName)) << ": "
              << visible(localized(message)) << '\n'
              << std::flush;
}

messages::Message asErrorBox(const messages::Message &failure)
{
    std::string text = localized(failure);
    // The box's rule reads the last character; a byte that is not UTF-8 counts as U+FFFD, as in the box.
    std::optional<convert::Utf8Error> error;
    std::u32string decoded = convert::decodeUtf8(text, &error);
    if (error)
        decoded += U'\uFFFD';
    if (errorBoxText(decoded).size() > decoded.size())
        text += '.';
    return messages::Message(text);
}

} // namespace say
