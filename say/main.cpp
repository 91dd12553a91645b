// slogofon-say: the program's conversion and its runs on the command line.
// The schedule is the window's; this program only reads the text and
// chooses a clock and the players.

#include "codes.h"
#include "data_folder.h"
#include "exit_status.h"
#include "line_feed.h"
#include "options.h"
#include "output_format.h"
#include "reading_feed.h"
#include "report.h"
#include "sound_part.h"
#include "text_feed.h"
#include "text_input.h"
#include "write_all.h"

#include "files/standard_descriptors.h"

#include "messages/say_texts.h"
#include "messages/system_reason.h"
#include "playback/sound_file.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace texts = messages::say;
using namespace say;

// The folder --sounds names; nothing, reported, when it is not one.
std::optional<fs::path> soundsOption(const std::string &name)
{
    std::error_code error;
    const fs::file_status status = fs::status(name, error);
    // Looked into before anything is written: a folder that may not be read
    // gives no recording at all.
    if (status.type() == fs::file_type::directory &&
        ::faccessat(AT_FDCWD, name.c_str(), R_OK | X_OK, AT_EACCESS) == 0)
        return fs::path(name);
    const int reason = status.type() == fs::file_type::directory ? errno
                       : status.type() == fs::file_type::not_found ? ENOENT
                       : error ? error.value() : ENOTDIR;
    tell(messages::Message(texts::soundsFolder, {name, messages::systemReason(reason)}));
    return std::nullopt;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The recordings the options choose, or the exit status when there are none.
std::variant<std::optional<fs::path>, int> recordingsFor(const Options &options, bool needed)
{
    if (options.sounds) {
        auto folder = soundsOption(*options.sounds);
        if (!folder)
            return statusUsage;
        return folder;
    }
    if (options.voice) {
        const playback::InstalledVoices voices = installedVoices();
        if (const auto voice = voices.named(*options.voice))
            return std::optional<fs::path>(voice->sounds);
        // The further voices, the default one apart.
        std::vector<std::string> names;
        for (const playback::InstalledVoice &voice : voices.list()) {
            if (voice.name != playback::InstalledVoices::kDefaultName)
                names.push_back(voice.name);
        }
        if (names.empty())
            tell(messages::Message(texts::noVoices, {*options.voice}));
        else
            tell(messages::Message(texts::noSuchVoice, {*options.voice, joined(names)}));
        return statusUsage;
    }
    if (!needed)
        return std::optional<fs::path>();
    auto folder = defaultSounds();
    if (!folder) {
        tell(messages::Message(texts::noRecordings));
        return statusFailed;
    }
    return folder;
}

// Standard output failed: told, and the exit status.
int outputFailed(int error)
{
    endIfBrokenPipe(error);
    tell(messages::Message(texts::nameAndReason,
                           {messages::Message(texts::standardOutput), messages::systemReason(error)}));
    return statusFailed;
}

// Each voice by the name --voice takes, the default first and marked; with
// --verbose, where it is and how many codes it has a recording for.
int listVoices(const Options &options)
{
    std::string text;
    for (const auto &[name, folder] : installedVoices().list()) {
        const std::string shown = name == playback::InstalledVoices::kDefaultName ? name + " *" : name;
        if (!options.verbose) {
            text += shown + "\n";
            continue;
        }
        std::error_code error;
        std::size_t codes = 0;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
            codes += entry->path().extension() == ".wav" ? 1 : 0;
        text += localized(messages::Message(
                    texts::voiceLine,
                    {shown, fs::absolute(folder).lexically_normal().string(),
                     messages::Message(texts::voiceCodes, {std::to_string(codes)})})) +
                "\n";
    }
    if (const int error = writeAll(STDOUT_FILENO, text.data(), text.size()))
        return outputFailed(error);
    return statusOk;
}

// Whether the text is read from what cannot be read twice (a pipe, a
// terminal, a device), rather than a file there whole.
bool readOnce(const Options &options)
{
    return options.readsInput() && !TextInput::readAgainFrom(options);
}

// Whether the text is standard input that comes as it is written.
bool arrivesLineByLine(const Options &options)
{
    return TextInput::fromStandardInput(options) && readOnce(options);
}

SoundJob jobOf(const Options &options)
{
    SoundJob job;
    job.output = options.output;
    if (options.output)
        job.format = options.type ? formatOfType(*options.type) : formatOfOutput(*options.output);
    job.rate = options.rate;
    job.channels = options.channels;
    if (options.intervalMs)
        job.interval = std::chrono::milliseconds(*options.intervalMs);
    job.amplitude = options.amplitude.value_or(100);
    job.quiet = options.quiet;
    // Never destroyed: its thread may wake at any time until the process ends.
    job.interrupts = new Interrupts;
    return job;
}

// Runs `job` on the codes `feed` brings. Returns the exit status: that of
// a text that could not all be read, once the run is done, is 2.
int runFed(SoundJob &job, ReadingFeed &feed)
{
    job.feed = &feed;
    job.feedFailed = [&feed] { return feed.failed(); };
    const int status = runSoundJob(job);
    return status != statusOk ? status : feed.failed() ? statusUsage : statusOk;
}

// Speaks standard input line by line as it comes.
int speakAsItComes(const Options &options)
{
    const auto recordings = recordingsFor(options, true);
    if (const int *status = std::get_if<int>(&recordings))
        return *status;
    SoundJob job = jobOf(options);
    job.folder = std::get<std::optional<fs::path>>(recordings);
    LineFeed feed(options);
    return runFed(job, feed);
}

// Renders, checks or speaks a text that can be read only once: kept whole
// when it is short, as any text is, else taken in pieces as it comes.
int soundAsItComes(const Options &options)
{
    // Before the feed's thread, which takes the signals' blocking from it.
    SoundJob job = jobOf(options);
    TextFeed feed(options, std::nullopt);
    std::optional<std::u32string> whole;
    {
        // Ctrl+C while the text has not all come ends the program at once.
        const Interrupts::Scope scope(*job.interrupts);
        job.interrupts->onInterrupt([&feed] { feed.stop(); });
        whole = feed.wholeWithin(kLongestKept);
    }
    if (job.interrupts->received() != 0)
        return 128 + job.interrupts->received();
    if (!whole && feed.failed())
        return statusUsage;
    const auto recordings = recordingsFor(options, !whole || !whole->empty());
    if (const int *status = std::get_if<int>(&recordings))
        return *status;
    if (whole && whole->empty() && !options.output)
        return statusOk;
    std::signal(SIGPIPE, SIG_IGN);
    job.folder = std::get<std::optional<fs::path>>(recordings);
    job.check = options.quiet && !options.output;
    if (whole) {
        job.sounds = std::move(*whole);
        return runSoundJob(job);
    }
    job.coming = true;
    job.endsWithin = [&feed](std::size_t codes) { return feed.endsWithin(codes); };
    return runFed(job, feed);
}

int run(const Options &options)
{
    if (options.listVoices)
        return listVoices(options);
    if (options.codes)
        return printCodes(options);
    if (!options.output && !options.quiet && arrivesLineByLine(options))
        return speakAsItComes(options);
    if (readOnce(options))
        return soundAsItComes(options);

    std::optional<ReadText> read = readText(options);
    if (!read)
        return statusUsage;
    const std::u32string &sounds = read->sounds;
    const bool any = !sounds.empty() || read->count > 0;

    const auto recordings = recordingsFor(options, any);
    if (const int *status = std::get_if<int>(&recordings))
        return *status;

    // Nothing to sound: the text and the recordings are checked, and that is all.
    if (!any && !options.output)
        return statusOk;
    // Writing into a closed pipe is then an error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    SoundJob job = jobOf(options);
    job.sounds = sounds;
    job.folder = std::get<std::optional<fs::path>>(recordings);
    job.check = options.quiet && !options.output;
    if (!read->start)
        return runSoundJob(job);
    // Too long to hold: read again as it is played.
    job.pieces = SoundJob::Pieces{read->count, std::move(read->distinct)};
    TextFeed feed(options, *read->start);
    return runFed(job, feed);
}

} // namespace

int main(int argc, char **argv)
{
    if (!files::holdStandardDescriptors())
        ::_exit(statusFailed);
    const auto parsed = parseOptions(argc, argv);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    try {
        return run(std::get<Options>(parsed));
    } catch (const std::exception &error) {
        tell(messages::Message(std::string(error.what())));
        return statusFailed;
    }
}
