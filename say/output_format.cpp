#include "output_format.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

#include <sndfile.h>
#include <sys/stat.h>

namespace say {

namespace {

// The RIFF size field counts all but its own 8 bytes in 32 bits, and the
// header takes 36 of them.
constexpr std::int64_t kWavBytes = std::int64_t{std::numeric_limits<std::uint32_t>::max()} - 36;

constexpr int kOpusRates[] = {8000, 12000, 16000, 24000, 48000};
constexpr int kMp3Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// When the recordings differ: CD quality, where every usual recording rate
// converts to and 300 ms is a whole number of frames. Opus always at 48 kHz,
// the rate it codes at: at its lower rates it takes a coder that is several
// times slower, and a decoder gives 48 kHz whatever was written.
const OutputFormat kFormats[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {}, false, kWavBytes},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, {}, false, 0},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, {}, false, 0},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, kOpusRates, true, 0},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, kMp3Rates, false, 0},
};

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

const OutputFormat *formatOfType(std::string_view type)
{
    for (const OutputFormat &format : kFormats) {
        if (sameIgnoringCase(type, format.type))
            return &format;
    }
    return nullptr;
}

const OutputFormat *formatOfFile(std::string_view file)
{
    const std::string_view name = file.substr(file.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return nullptr;
    return formatOfType(name.substr(dot + 1));
}

const OutputFormat *formatOfOutput(const std::string &name)
{
    if (const OutputFormat *format = formatOfFile(name))
        return format;
    const std::string_view file = std::string_view(name).substr(name.find_last_of('/') + 1);
    const bool noExtension = file.find('.') == std::string_view::npos;
    struct stat info {};
    if (name == "-" || (noExtension && ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)))
        return formatOfType("wav");
    return nullptr;
}

int OutputFormat::rateFor(int wanted) const
{
    if (ownRate)
        return fallbackRate;
    if (rates.empty())
        return wanted;
    int best = rates.front();
    for (const int rate : rates) {
        if (std::abs(rate - wanted) <= std::abs(best - wanted))
            best = rate;
    }
    return best;
}

bool OutputFormat::takes(int rate) const
{
    return rates.empty() || std::find(rates.begin(), rates.end(), rate) != rates.end();
}

std::string knownExtensions(std::string_view separator)
{
    std::string extensions;
    for (const OutputFormat &format : kFormats)
        extensions += (extensions.empty() ? "" : std::string(separator)) + "." + format.type;
    return extensions;
}

std::string ratesOf(const OutputFormat &format)
{
    std::string text;
    for (const int rate : format.rates)
        text += (text.empty() ? "" : ", ") + std::to_string(rate);
    return text;
}

std::string knownTypes()
{
    std::string types;
    for (const OutputFormat &format : kFormats)
        types += (types.empty() ? "" : ", ") + std::string(format.type);
    return types;
}

} // namespace say
