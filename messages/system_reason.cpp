#include "system_reason.h"

#include "player_texts.h"

#include <cerrno>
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
    {EISDIR, N_("Is a directory")},
    {ENOTDIR, N_("Not a directory")},
    {ELOOP, N_("Too many levels of symbolic links")},
    {ENAMETOOLONG, N_("File name too long")},
    {EIO, N_("Input/output error")},
    {EMFILE, N_("Too many open files")},
    {ENOMEM, N_("Cannot allocate memory")},
};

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

} // namespace messages
