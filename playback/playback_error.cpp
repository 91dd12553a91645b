/*
 * Builds the error for a sound file that cannot be opened. The path, the name and the absolute
 * folder are made printable first, then go into one message with the reason and, for a one-letter
 * name, a note on its alphabet.
 */
#include "playback_error.h"

#include "messages/player_texts.h"

#include <cstdio>

namespace playback {

namespace {

// Control characters would cut the message short or garble it.
std::string printable(const std::string &text)
{
    std::string shown;
    for (const char c : text) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Backslash, x, two digits and the terminator: a newline becomes \x0A.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string folderInFull(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(folder, error);
    if (error)
        full = folder;
    // Normalised as text alone, so the folder need not exist: "/a/../b/" becomes "/b/", then "/b".
    // A lone "/" is kept.
    std::string text = full.lexically_normal().generic_string();
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// A one-letter code reads alike in both alphabets: "а" and "a".
messages::Message alphabetOf(const std::string &name)
{
    // Only a lower-case ".wav" is taken off; "a.wav" leaves "a".
    const std::string code = name.ends_with(".wav") ? name.substr(0, name.size() - 4) : name;
    const bool latin = code.size() == 1 && ((code[0] >= 'a' && code[0] <= 'z') || (code[0] >= 'A' && code[0] <= 'Z'));
    // U+0400 to U+04FF, the Cyrillic block, lead with 0xD0 to 0xD3 in UTF-8.
    const bool cyrillic = code.size() == 2 && static_cast<unsigned char>(code[0]) >= 0xD0 &&
                          static_cast<unsigned char>(code[0]) <= 0xD3;
    if (latin)
        return messages::Message(messages::player::latinLetter, {code});
    if (cyrillic)
        return messages::Message(messages::player::cyrillicLetter, {code});
    // Empty, but still passed, so that the message gets its five arguments for any name.
    return messages::Message(std::string());
}

} // namespace

PlaybackError cannotOpen(const SoundFile &file, messages::Message reason)
{
    return PlaybackError(messages::Message(messages::player::cannotOpen,
                                         {printable(file.shownPath()), printable(file.name),
                                          printable(folderInFull(file.folder)), std::move(reason),
                                          alphabetOf(file.name)}));
}

} // namespace playback
