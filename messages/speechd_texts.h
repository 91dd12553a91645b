#pragma once

// What sd_slogofon, the speech-dispatcher module, tells the server (its log
// shows them), in the language of the locale the server runs in.

#include "message.h"

namespace messages::speechd {

inline constexpr Text ready = N_("Slogofon is ready");
// %1 the reason.
inline constexpr Text noVoice = N_("no voice is installed: %1");
inline constexpr Text speakingAlready = N_("a message is being spoken already");
// %1 how many MiB.
inline constexpr Text messageTooLong = N_("the message is longer than %1 MiB");
// %1 the byte.
inline constexpr Text messageNotUtf8 = N_("the message is not valid UTF-8 (byte %1)");
inline constexpr Text messageNotSsml = N_("the message is not SSML: a tag is never closed");
inline constexpr Text noServerAudio = N_("the module plays its sound itself, not through the server");
inline constexpr Text soundLost = N_("the sound output went away during the message: the rest of it was not heard");
inline constexpr Text characterOneLine = N_("CHAR takes one character, on one line");
inline constexpr Text keyOneLine = N_("KEY takes one key name, on one line");
inline constexpr Text iconOneLine = N_("SOUND_ICON takes one icon name, on one line");

} // namespace messages::speechd
