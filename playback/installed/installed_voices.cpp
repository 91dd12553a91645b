/*
 * Lists the voices under one data folder and looks them up by name. Each lookup goes through
 * list(), which reads the folders again, so a caller's name is only compared with the listed ones
 * and never joined into a path.
 */
#include "installed_voices.h"

#include "installed_data.h"
#include "playback/sound_file.h"

#include <algorithm>
#include <string_view>

namespace playback {

namespace fs = std::filesystem;

namespace {

// A voice is named on a line of its own, and given back on one: in UTF-8,
// with no line break, tab or other control character.
bool nameFitsALine(std::string_view name)
{
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        std::size_t length = 0;
        // Bytes 80 to C1 and F5 upwards begin no valid sequence; they leave the length 0, which is
        // refused below.
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        if (length == 0 || i + length > name.size() || lead < 0x20 || lead == 0x7F)
            return false;
        // The mask keeps the lead byte's payload bits. For D0 A1: D0 & 1F is 10, and (10 << 6) |
        // 21 gives U+0421.
        char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        // Indexed by length, this refuses overlong forms: E0 80 AF decodes to 2F, below the 800
        // that three bytes must reach. Surrogates and the control characters 80 to 9F are refused
        // too.
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ||
            (value >= 0x80 && value <= 0x9F))
            return false;
        i += length;
    }
    return true;
}

} // namespace

InstalledVoices::InstalledVoices(std::optional<fs::path> data) : data_(std::move(data)) {}

InstalledVoices InstalledVoices::ofRunningProgram(int levelsUp)
{
    const auto folder = runningProgramFolder();
    return InstalledVoices(folder ? dataFolderFrom(*folder, levelsUp) : std::nullopt);
}

std::vector<InstalledVoice> InstalledVoices::list() const
{
    std::vector<InstalledVoice> voices;
    // Without the data's own sounds/ there are no voices at all, whatever voices/ holds. A list
    // that is not empty therefore starts with the default voice, and find() relies on that when it
    // takes the front.
    if (!data_ || !holdsSounds(*data_))
        return voices;
    voices.push_back({kDefaultName, *data_ / kSoundsFolder});
    for (const std::string &name : voiceNames(*data_)) {
        // The name is the data's own set's.
        if (name != kDefaultName && nameFitsALine(name))
            voices.push_back({name, *data_ / "voices" / name / kSoundsFolder});
    }
    return voices;
}

std::optional<InstalledVoice> InstalledVoices::named(const std::string &name) const
{
    std::vector<InstalledVoice> voices = list();
    const auto found = std::find_if(voices.begin(), voices.end(), [&](const auto &voice) { return voice.name == name; });
    return found != voices.end() ? std::optional(std::move(*found)) : std::nullopt;
}

std::optional<InstalledVoice> InstalledVoices::find(const std::string &name) const
{
    if (auto voice = named(name))
        return voice;
    const std::vector<InstalledVoice> voices = list();
    return voices.empty() ? std::nullopt : std::optional(voices.front());
}

} // namespace playback
