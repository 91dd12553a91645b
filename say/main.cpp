// slogofon-say: the program's conversion and its runs on the command line.
// The schedule is the window's; this program only reads the text and
// chooses a clock and the players.

#include "codes.h"
#include "data_folder.h"
#include "exit_status.h"
#include "options.h"
#include "output_format.h"
#include "report.h"
#include "sound_part.h"
#include "text_input.h"

#include "convert/sound_string.h"
#include "messages/say_texts.h"
#include "messages/system_reason.h"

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

// A descriptor 0 to 2 that the caller closed would be taken by the next file
// opened, and messages would land in the render. Each is held by /dev/null
// opened the other way round, so that using it still fails as it should.
void holdStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
            if (held != fd)
                ::_exit(statusFailed);
        }
    }
}

// The folder --sounds names; nothing, reported, when it is not one.
std::optional<fs::path> soundsOption(const std::string &name)
{
    std::error_code error;
    const fs::file_status status = fs::status(name, error);
    if (status.type() == fs::file_type::directory)
        return fs::path(name);
    const int reason = status.type() == fs::file_type::not_found ? ENOENT : error ? error.value() : ENOTDIR;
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
        auto folder = voiceSounds(*options.voice);
        if (folder)
            return folder;
        const std::vector<std::string> names = voiceNames();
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

int listVoices()
{
    for (const std::string &name : voiceNames())
        std::cout << name << '\n';
    std::cout << std::flush;
    if (!std::cout) {
        tell(messages::Message(texts::nameAndReason,
                               {messages::Message(texts::standardOutput), messages::systemReason(errno)}));
        return statusFailed;
    }
    return statusOk;
}

int run(const Options &options)
{
    if (options.listVoices)
        return listVoices();
    if (options.codes)
        return printCodes(options);

    const std::optional<std::u32string> text = readText(options);
    if (!text)
        return statusUsage;
    const std::u32string sounds = convert::toSoundString(*text);

    const auto recordings = recordingsFor(options, !sounds.empty());
    if (const int *status = std::get_if<int>(&recordings))
        return *status;
    const std::optional<fs::path> &folder = std::get<std::optional<fs::path>>(recordings);

    if (sounds.empty() && !options.output)
        return statusOk;
    // Writing into a closed pipe is then an error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    SoundJob job;
    job.sounds = sounds;
    job.folder = folder;
    job.output = options.output;
    if (options.output)
        job.format = options.type ? formatOfType(*options.type) : formatOfOutput(*options.output);
    // Never destroyed: its thread may wake at any time until the process ends.
    job.interrupts = new Interrupts;
    return runSoundJob(job);
}

} // namespace

int main(int argc, char **argv)
{
    holdStandardDescriptors();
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
