// sd_slogofon: speech-dispatcher starts it with the path of its configuration
// file and speaks to it on standard input and output; what it logs goes to
// standard error, which the server keeps in the module's log.

#include "module_config.h"
#include "slogofon_synthesizer.h"

#include "playback/installed/installed_voices.h"

#include "speechd/protocol/line_reader.h"
#include "speechd/protocol/module_protocol.h"

#include "files/standard_descriptors.h"
#include "files/write_all.h"
#include "messages/user_language.h"

#include <csignal>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace {

// The catalogs beside the data: <prefix>/share/locale, or the build tree's locale/.
std::optional<std::filesystem::path> localeFolder(const playback::InstalledVoices &voices)
{
    if (!voices.dataFolder())
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path installed = voices.dataFolder()->parent_path() / "locale";
    if (std::filesystem::exists(installed / "ru" / "LC_MESSAGES" / "slogofon.mo", error))
        return installed;
    return voices.dataFolder()->parent_path().parent_path() / "locale";
}

} // namespace

int main(int argc, char **argv)
{
    // Else a pipe opened later could take a closed standard output, and the
    // replies would go into it.
    if (!files::holdStandardDescriptors())
        return 1;
    // A server that has gone is seen as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The module lies in <prefix>/lib/speech-dispatcher-modules/.
    auto voices = playback::InstalledVoices::ofRunningProgram(2);
    messages::followUserLanguage(localeFolder(voices));
    const speechd::ModuleConfig config = argc > 1 ? speechd::readModuleConfig(argv[1]) : speechd::ModuleConfig();

    // The output first: the synthesizer's thread writes events to it until
    // the synthesizer is gone.
    // All of it, or as much as the pipe takes: the server reads it whole or is gone.
    speechd::ModuleOutput output([](std::string_view text) { (void)files::writeAll(STDOUT_FILENO, text); });
    speechd::SlogofonSynthesizer synthesizer(std::move(voices), config.defaultVoice, config.soundIconFolder);
    synthesizer.logEachStop(config.debug);
    speechd::ModuleProtocol protocol(synthesizer, output);
    speechd::LineReader reader([](char *to, std::size_t most) { return ::read(STDIN_FILENO, to, most); },
                               speechd::ModuleProtocol::kLongestLine);
    while (auto line = reader.next()) {
        if (!protocol.handle(std::move(*line)))
            break;
    }
    return 0;
}
