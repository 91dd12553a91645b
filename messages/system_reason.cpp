#include "system_reason.h"

#include "player_texts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace messages {

namespace {

// Spelled as the C library spells them in English, so that English stays as it was.
struct Reason {
    int error;
    Text text;
};
constexpr Reason kReasons[] = {
    {ENOENT, N_("No such file or directory")},
    {EACCES, N_("Permission denied")},
    {EPERM, N_("Operation not permitted")},
    {EISDIR, N_("Is a directory")},
    {ENOTDIR, N_("Not a directory")},
    {ELOOP, N_("Too many levels of symbolic links")},
    {ENAMETOOLONG, N_("File name too long")},
    {EIO, N_("Input/output error")},
    {EMFILE, N_("Too many open files")},
    {ENOMEM, N_("Cannot allocate memory")},
    {ENOSPC, N_("No space left on device")},
    {EDQUOT, N_("Disk quota exceeded")},
    {EROFS, N_("Read-only file system")},
    {EFBIG, N_("File too large")},
    {EEXIST, N_("File exists")},
    {EBUSY, N_("Device or resource busy")},
    {ETXTBSY, N_("Text file busy")},
    {EXDEV, N_("Invalid cross-device link")},
    {ENXIO, N_("No such device or address")},
    {ENODEV, N_("No such device")},
};

// libsndfile's own texts, without their final ".".
struct SoundFileReason {
    std::string_view text;
    Text row;
};
constexpr SoundFileReason kSoundFileReasons[] = {
    {"Format not recognised", N_("Format not recognised")},
    {"File contains data in an unimplemented format", N_("File contains data in an unimplemented format")},
    {"Supported file format but file is malformed", N_("Supported file format but file is malformed")},
    {"Supported file format but unsupported encoding", N_("Supported file format but unsupported encoding")},
};
constexpr std::string_view kSystemError = "System error : ";

// SDL's texts for a sound device that cannot be opened, by what the user can
// do about them.
struct SoundDeviceReason {
    std::string_view text;
    Text row;
};
constexpr SoundDeviceReason kSoundDeviceReasons[] = {
    {"Could not setup connection to PulseAudio", player::serverSilent},
    {"Could not connect to PulseAudio", player::serverSilent},
    {"Could not connect to PulseAudio server", player::serverSilent},
    {"No capture support", N_("this way cannot record")},
};
// The same, where SDL adds a number or a name.
constexpr SoundDeviceReason kSoundDeviceReasonsLeading[] = {
    {"Pipewire: Failed to connect hotplug detection context", player::serverSilent},
    {"Audio target '", N_("the sound library cannot use this way here")},
};
// SDL's texts for no device of the kind asked for, a microphone or an output.
constexpr std::string_view kNoDeviceTexts[] = {
    "PulseAudio could not find a default source",
    "PulseAudio could not find a default sink",
    "PipeWire could not find a default source",
    "PipeWire could not find a default sink",
    "Could not find default PulseAudio device",
    "Requested PulseAudio sink/source missing?",
    "No available audio device",
};
// ALSA's open, and the system's reason it passes on.
constexpr std::string_view kCardNotOpened = "ALSA: Couldn't open audio device: ";

std::string_view withoutFinalStop(std::string_view text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// The system's reason as the C library writes it in English: its row, or
// the words themselves.
Message systemReasonOfText(std::string_view said)
{
    for (const Reason &reason : kReasons) {
        if (said == reason.text.source)
            return Message(reason.text);
    }
    return Message(std::string(said));
}

// SDL's text without the way's name it begins with ("ALSA: Couldn't ..."),
// which the message names already.
std::string_view withoutWay(std::string_view text, std::string_view way)
{
    const auto sameLetters = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    if (!way.empty() && text.size() > way.size() && text[way.size()] == ':' &&
        std::equal(way.begin(), way.end(), text.begin(), sameLetters)) {
        text.remove_prefix(way.size() + 1);
        while (text.starts_with(' '))
            text.remove_prefix(1);
    }
    return text;
}

Message soundDeviceWhy(std::string_view way, std::string_view text, Text noDevice)
{
    if (text.empty())
        return Message(player::unknownErrorCode);
    if (std::ranges::find(kNoDeviceTexts, text) != std::end(kNoDeviceTexts))
        return Message(noDevice);
    for (const SoundDeviceReason &reason : kSoundDeviceReasons) {
        if (text == reason.text)
            return Message(reason.row);
    }
    for (const SoundDeviceReason &reason : kSoundDeviceReasonsLeading) {
        if (text.starts_with(reason.text))
            return Message(reason.row);
    }
    if (text.starts_with(kCardNotOpened))
        return Message(N_("the sound card does not open: %1"),
                       {systemReasonOfText(withoutFinalStop(text.substr(kCardNotOpened.size())))});
    return Message(player::soundLibraryFailed, {Message(std::string(withoutWay(text, way)))});
}

} // namespace

Message systemReason(int error)
{
    if (error == 0)
        return Message(player::unknownErrorCode);
    for (const Reason &reason : kReasons) {
        if (reason.error == error)
            return Message(reason.text);
    }
    return Message(std::generic_category().message(error));
}

Message soundFileReason(std::string_view libsndfileText)
{
    const std::string_view text = withoutFinalStop(libsndfileText);
    if (text.empty())
        return Message(player::unknownErrorCode);
    if (text.starts_with(kSystemError))
        return systemReasonOfText(text.substr(kSystemError.size()));
    for (const SoundFileReason &reason : kSoundFileReasons) {
        if (text == reason.text)
            return Message(reason.row);
    }
    // The library's details of a damaged file: what a user can act on, then
    // what it found.
    if (text.find("alformed") != std::string_view::npos)
        return Message(fixed("%1 (%2)"), {Message(kSoundFileReasons[2].row), Message(std::string(text))});
    return Message(N_("the sound file library failed: %1"), {Message(std::string(text))});
}

Message onWay(std::string_view way, Message why)
{
    return way.empty() ? why : Message(fixed("%1: %2"), {std::string(way), std::move(why)});
}

Message soundDeviceReason(std::string_view way, std::string_view sdlText)
{
    return onWay(way, soundDeviceWhy(way, withoutFinalStop(sdlText), N_("no recording device")));
}

Message soundOutputReason(std::string_view way, std::string_view sdlText)
{
    return onWay(way, soundDeviceWhy(way, withoutFinalStop(sdlText), player::noOutputDevice));
}

} // namespace messages
