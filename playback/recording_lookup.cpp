#include "recording_lookup.h"

#include "convert/nfc.h"
#include "convert/utf8.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace playback {

namespace {

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || byte < 0x20 || byte == 0x7F;
    });
}

char32_t lowerCase(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= U'\u00C0' && c <= U'\u00DE' && c != U'\u00D7') // À–Þ, not ×
        return c + 0x20;
    // Latin Extended-A: pairs, the capital first, on even or odd codes.
    if ((c >= U'\u0100' && c <= U'\u012F') || (c >= U'\u0132' && c <= U'\u0137') ||
        (c >= U'\u014A' && c <= U'\u0177'))
        return c | 1;
    if (((c >= U'\u0139' && c <= U'\u0148') || (c >= U'\u0179' && c <= U'\u017E')) && c % 2 != 0)
        return c + 1;
    if (c == U'\u0178') // Ÿ
        return U'\u00FF';
    if (c >= U'\u0218' && c <= U'\u021B') // Ș Ț of Romanian
        return c | 1;
    if (c >= U'\u0410' && c <= U'\u042F') // А–Я
        return c + 0x20;
    if (c >= U'\u0400' && c <= U'\u040F') // Ѐ–Џ, Ё among them
        return c + 0x50;
    // Further Cyrillic letters come in pairs, the capital first.
    if ((c >= U'\u0460' && c <= U'\u0481') || (c >= U'\u048A' && c <= U'\u04BF') ||
        (c >= U'\u04D0' && c <= U'\u052F'))
        return c | 1;
    if (c >= U'\u04C1' && c <= U'\u04CE' && c % 2 != 0)
        return c + 1;
    if (c == U'\u04C0')
        return U'\u04CF';
    return c;
}

// `nfc`, when given, also composes the name: a code is always composed, a
// file's name may not be (macOS and some archives write "и" + U+0306 for "й").
std::string foldCase(std::string_view name, convert::Nfc *nfc = nullptr)
{
    std::optional<convert::Utf8Error> error;
    std::u32string text = convert::decodeUtf8(name, &error);
    if (!error && nfc)
        text = (*nfc)(std::move(text));
    if (error) {
        // Not UTF-8: still fold ASCII, whose bytes never occur inside a
        // multi-byte sequence.
        std::string bytes(name);
        for (char &c : bytes)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 0x20);
        return bytes;
    }
    std::transform(text.begin(), text.end(), text.begin(), lowerCase);
    return convert::encodeUtf8(text);
}

// The file of a code that cannot be a file name of its own, a control
// character or "/", spelled out: "U+0009.wav". Nothing for any other name.
std::optional<std::string> spelledOut(std::string_view name)
{
    constexpr std::string_view extension = ".wav";
    if (name.size() != 1 + extension.size() || !name.ends_with(extension))
        return std::nullopt;
    const auto byte = static_cast<unsigned char>(name[0]);
    if (byte >= 0x20 && byte != 0x7F && byte != '/')
        return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    return std::string("U+00") + hex[byte >> 4] + hex[byte & 0xF] + std::string(extension);
}

} // namespace

RecordingFolder::RecordingFolder(std::filesystem::path folder) : folder_(std::move(folder))
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path listed = folder_.empty() ? fs::path(".") : folder_;
    convert::Nfc nfc;
    for (fs::directory_iterator entry(listed, error), end; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        std::error_code typeError;
        const bool link = entry->is_symlink(typeError);
        if (entry->is_regular_file(typeError)) {
            const auto [least, added] = folded_.try_emplace(foldCase(name, &nfc), name);
            if (!added && name < least->second)
                least->second = name;
        }
        entries_.emplace(std::move(name), link);
    }
}

std::optional<std::filesystem::path> RecordingFolder::pathOf(std::string_view name) const
{
    namespace fs = std::filesystem;
    if (!isPlainFileName(name)) {
        const std::optional<std::string> spelled = spelledOut(name);
        return spelled ? pathOf(*spelled) : std::nullopt;
    }
    const fs::path exact = folder_ / name;
    if (const auto entry = entries_.find(std::string(name)); entry != entries_.end()) {
        // Any answer but "not there" (a loop of links) is left for the open
        // to report; a link to nothing is not there.
        std::error_code error;
        if (!entry->second || fs::status(exact, error).type() != fs::file_type::not_found)
            return exact;
    }
    const auto match = folded_.find(foldCase(name));
    return match == folded_.end() ? exact : folder_ / match->second;
}

std::optional<std::filesystem::path> recordingPath(const SoundFile &file)
{
    return RecordingFolder(file.folder).pathOf(file.name);
}

} // namespace playback
