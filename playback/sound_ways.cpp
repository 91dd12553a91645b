#include "sound_ways.h"

#include "messages/player_texts.h"

#include <algorithm>
#include <cctype>
#include "loaded_library.h"

#include <cstdlib>

namespace playback {

namespace {

// The signature of snd_lib_error_handler_t.
void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

void quietAlsa()
{
    // The library SDL loads itself, by the same name: loaded once, so that our
    // handler is the one it calls, and kept, or the handler would go.
    static LoadedLibrary alsa("libasound.so.2");
    using ErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);
    int (*setHandler)(ErrorHandler) = nullptr;
    if (alsa.find("snd_lib_error_set_handler", setHandler))
        setHandler(ignoreAlsaError);
}

} // namespace

std::vector<std::string> soundWays()
{
    const char *named = std::getenv("SDL_AUDIODRIVER");
    if (named && *named)
        return {named};
    // SDL's own order finds no PipeWire without its pulse layer.
    return {"pulseaudio", "pipewire", "alsa"};
}

std::string wayName(std::string_view way)
{
    if (way == "pulseaudio")
        return "PulseAudio";
    if (way == "pipewire")
        return "PipeWire";
    if (way == "alsa")
        return "ALSA";
    return std::string(way);
}

void addWayFailure(std::string &reasons, std::string_view way, std::string_view why)
{
    if (!reasons.empty())
        reasons += "; ";
    const std::string name = wayName(way);
    reasons += name;
    reasons += ": ";
    // SDL's reasons name their driver already ("ALSA: Couldn't open ...").
    const auto sameLetters = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                         std::tolower(static_cast<unsigned char>(b)); };
    if (why.size() > name.size() + 1 && why[name.size()] == ':' &&
        std::equal(name.begin(), name.end(), why.begin(), sameLetters))
        why.remove_prefix(name.size() + 1);
    while (why.starts_with(' '))
        why.remove_prefix(1);
    reasons += why.empty() ? std::string_view(messages::player::unknownErrorCode.source) : why;
}

void beforeTrying(std::string_view way)
{
    if (way.find("alsa") != std::string_view::npos)
        quietAlsa();
}

} // namespace playback
