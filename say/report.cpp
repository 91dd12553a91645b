#include "report.h"

#include "error_text.h"

#include "convert/utf8.h"
#include "playback/device_error.h"

#include <iostream>
#include <optional>

namespace say {

std::string boxLine(std::string_view message)
{
    // Bytes that are not UTF-8 become U+FFFD, as in the window's box.
    std::u32string text;
    while (!message.empty()) {
        std::optional<convert::Utf8Error> error;
        text += convert::decodeUtf8(message, &error);
        if (!error)
            break;
        text += U'\uFFFD';
        message.remove_prefix(error->offset + 1);
    }
    return "slogofon-say: " + convert::encodeUtf8(errorBoxText(text));
}

void reportFailure(const playback::DeviceError &error)
{
    std::cerr << boxLine(error.what()) << '\n';
}

} // namespace say
