/*
 * Turns a libpulse error code into a message: listed codes have their own row, and others carry
 * libpulse's words, or the unknown-error row when there are none.
 */
#include "playback/device/pulse/pulse_reason.h"

#include "messages/player_texts.h"
#include "messages/system_reason.h"

#include <pulse/def.h>

#include <cerrno>
#include <string>

namespace playback {

namespace {

struct PulseReason {
    int error;
    messages::Message row;
};

} // namespace

messages::Message pulseReason(int error, std::string_view libpulseWords)
{
    namespace texts = messages::player;
    // PA_OK has a row because a failure may be reported while the context holds no error, and
    // libpulse's words for that code would read as success.
    const PulseReason reasons[] = {
        {PA_OK, messages::Message(texts::unknownErrorCode)},
        {PA_ERR_CONNECTIONREFUSED, messages::Message(texts::serverSilent)},
        {PA_ERR_TIMEOUT, messages::Message(texts::serverTooSlow)},
        {PA_ERR_ACCESS, messages::Message(texts::serverDeniesAccess)},
        {PA_ERR_AUTHKEY, messages::Message(texts::serverKeyMissing)},
        {PA_ERR_INVALIDSERVER, messages::Message(texts::serverAddressInvalid)},
        {PA_ERR_CONNECTIONTERMINATED, messages::Message(texts::serverClosedConnection)},
        {PA_ERR_KILLED, messages::Message(texts::serverEndedStream)},
        {PA_ERR_VERSION, messages::Message(texts::serverOtherVersion)},
        {PA_ERR_NOENTITY, messages::Message(texts::noOutputDevice)},
        // The system's own, which libpulse passes on.
        {PA_ERR_BUSY, messages::systemReason(EBUSY)},
        {PA_ERR_IO, messages::systemReason(EIO)},
    };
    // PA_ERR_INTERNAL, given when no main loop or context could be made, matches no row and goes
    // on to the words below.
    for (const PulseReason &reason : reasons) {
        if (reason.error == error)
            return reason.row;
    }
    if (libpulseWords.empty())
        return messages::Message(texts::unknownErrorCode);
    // Copied into a string, so the view need only last for this call.
    return messages::Message(texts::soundLibraryFailed, {messages::Message(std::string(libpulseWords))});
}

} // namespace playback
