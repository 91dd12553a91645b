// slogofon-say: the program's conversion and its runs on the command line.
// The schedule is the window's; this program only reads the text and
// chooses a clock and the players.

#include "codes.h"
#include "data_folder.h"
#include "exit_status.h"
#include "interrupts.h"
#include "options.h"
#include "render.h"
#include "speak.h"
#include "text_input.h"

#include "convert/sound_string.h"

#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using namespace say;

// The folder --sounds names; nothing, reported, when it is not one.
std::optional<fs::path> soundsOption(const std::string &name)
{
    std::error_code error;
    const fs::file_status status = fs::status(name, error);
    if (status.type() == fs::file_type::directory)
        return fs::path(name);
    const std::string reason = status.type() == fs::file_type::not_found ? std::generic_category().message(ENOENT)
                               : error                                     ? error.message()
                                       : std::generic_category().message(ENOTDIR);
    std::cerr << "slogofon-say: --sounds " << name << ": " << reason << '\n';
    return std::nullopt;
}

int run(const Options &options)
{
    if (options.codes)
        return printCodes(options);

    const std::optional<std::u32string> text = readText(options);
    if (!text)
        return statusUsage;

    std::optional<fs::path> folder;
    if (options.sounds) {
        folder = soundsOption(*options.sounds);
        if (!folder)
            return statusUsage;
    }

    const std::u32string sounds = convert::toSoundString(*text);
    if (!sounds.empty() && !folder) {
        folder = defaultSounds();
        if (!folder) {
            std::cerr << "slogofon-say: no recordings: there is no sounds/ here and none installed; "
                         "name a folder with --sounds DIR\n";
            return statusFailed;
        }
    }

    // Writing into a closed pipe is then an error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Never destroyed: its thread may wake at any time until the process ends.
    Interrupts &interrupts = *new Interrupts;
    if (options.wavFile)
        return render(sounds, folder, *options.wavFile, interrupts);
    if (sounds.empty())
        return statusOk;
    return speak(sounds, *folder, interrupts);
}

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parseOptions(argc, argv);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    try {
        return run(std::get<Options>(parsed));
    } catch (const std::exception &error) {
        std::cerr << "slogofon-say: " << error.what() << '\n';
        return statusFailed;
    }
}
