#include "sound_ways.h"

#include "loaded_library.h"
#include "messages/player_texts.h"

#include <cstdlib>
#include <utility>

namespace playback {

namespace {

// The ways this program knows, in the order they are tried: SDL's name for
// each, and the name messages give it.
struct KnownWay {
    std::string_view name;
    std::string_view shown;
};
constexpr KnownWay kKnownWays[] = {
    {"pulseaudio", "PulseAudio"},
    {"pipewire", "PipeWire"},
    {"alsa", "ALSA"},
};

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
    std::vector<std::string> ways;
    for (const KnownWay &way : kKnownWays)
        ways.emplace_back(way.name);
    return ways;
}

std::string wayName(std::string_view way)
{
    for (const KnownWay &known : kKnownWays) {
        if (known.name == way)
            return std::string(known.shown);
    }
    return std::string(way);
}

void WayFailures::add(messages::Message why)
{
    failures_.push_back(std::move(why));
}

messages::Message WayFailures::line() const
{
    if (failures_.empty())
        return messages::Message(messages::player::unknownErrorCode);
    messages::Message line = failures_.front();
    for (auto failure = failures_.begin() + 1; failure != failures_.end(); ++failure)
        line = messages::Message(messages::fixed("%1; %2"), {std::move(line), *failure});
    return line;
}

void beforeTrying(std::string_view way)
{
    if (way.find("alsa") != std::string_view::npos)
        quietAlsa();
}

} // namespace playback
