#include "system_reason.h"

#include "player_texts.h"

#include <cerrno>
#include <string>
#include <system_error>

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

std::string_view withoutFinalStop(std::string_view text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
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
    if (text.starts_with(kSystemError)) {
        const std::string_view said = text.substr(kSystemError.size());
        for (const Reason &reason : kReasons) {
            if (said == reason.text.source)
                return Message(reason.text);
        }
        return Message(std::string(said));
    }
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

} // namespace messages
