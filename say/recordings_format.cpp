/*
 * Finds the rate and channels that the needed recordings share and, if asked, their loudest peak,
 * and turns a wanted amplitude into a gain. recordingsFormat passes over recordings it cannot find
 * or open, so they have no say in the result. gainFor then relies on the peak found there, while
 * codesOf lists the codes a folder has recordings for.
 */
#include "recordings_format.h"

#include "convert/utf8.h"
#include "playback/recording_lookup.h"
#include "playback/sound_file_reader.h"

#include <algorithm>
#include <set>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace say {

namespace {

// A little below full scale: converting the rate may overshoot the peak.
constexpr double kHeadroom = 0.97;

} // namespace

RecordingsFormat recordingsFormat(const std::u32string &sounds, const std::filesystem::path &folder,
                                  bool measurePeak)
{
    RecordingsFormat found;
    bool differ = false;
    const playback::RecordingFolder recordings(folder);
    std::set<std::filesystem::path> paths; // a capital's file is its small letter's
    for (const char32_t code : std::set<char32_t>(sounds.begin(), sounds.end())) {
        const auto path = recordings.pathOf(playback::soundFileOf(convert::encodeUtf8(std::u32string(1, code)), folder).name);
        if (!path || !paths.insert(*path).second)
            continue;
        // Never a pipe, which would wait: the run refuses those.
        const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat info {};
        if (fd < 0)
            continue;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            continue;
        }
        // Its size told once, and its header read in one call.
        playback::SoundFileReader reader{fd, info.st_size};
        SF_VIRTUAL_IO io = playback::SoundFileReader::io();
        SF_INFO format{};
        SNDFILE *file = sf_open_virtual(&io, SFM_READ, &format, &reader);
        if (!file) {
            ::close(fd);
            continue;
        }
        const playback::MixFormat mix{format.samplerate, format.channels};
        // `differ` keeps `shared` empty once two formats have clashed: with 44100, 48000 and 44100
        // Hz, the third file would otherwise set it again.
        if (!found.shared && !differ)
            found.shared = mix;
        else if (found.shared && *found.shared != mix) {
            found.shared.reset();
            differ = true;
        }
        double peak = 0;
        // Reads through all the samples, hence only on request; gainFor takes a peak of 0 as
        // unknown and does not amplify.
        if (measurePeak && sf_command(file, SFC_CALC_NORM_SIGNAL_MAX, &peak, sizeof peak) == 0)
            found.peak = std::max(found.peak, peak);
        sf_close(file);
        ::close(fd);
    }
    return found;
}

std::u32string codesOf(const std::filesystem::path &folder)
{
    std::u32string codes;
    std::error_code error;
    // A folder that cannot be opened gives no codes; an error midway ends the list with those
    // found so far.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() != ".wav")
            continue;
        const std::u32string code = convert::decodeUtf8(entry->path().stem().string());
        if (code.size() == 1)
            codes += code;
    }
    return codes;
}

float gainFor(int amplitude, const RecordingsFormat &recordings)
{
    const double wanted = amplitude / 100.0;
    if (wanted <= 1.0 || recordings.peak <= 0)
        return static_cast<float>(std::min(wanted, 1.0));
    // Amplifies only as far as the peak allows, but never goes below 1: an amplitude of 150 gives
    // 1.5 at peak 0.5, about 1.21 at 0.8, and 1 at 0.99, where 0.97 / 0.99 would make it quieter.
    return static_cast<float>(std::max(1.0, std::min(wanted, kHeadroom / recordings.peak)));
}

} // namespace say
