#pragma once

#include "message.h"

#include <string_view>

namespace messages {

// The reasons the system, the sound file library and the sound library (SDL)
// give, as users meet them in opening, reading and writing files and in
// opening the microphone and the output: rows of the table where they are
// common enough to be translated, verbatim otherwise.

// The system's words for an errno value.
Message systemReason(int error);

// libsndfile's words for a failure (sf_strerror): a row for each failure of
// a file's format and for the system's reasons it passes on ("System error :
// Read-only file system"); its own text follows where it says more than the
// row ("Error in WAV file. Malformed LIST chunk").
Message soundFileReason(std::string_view libsndfileText);

// `why` after the name of the way it concerns ("PulseAudio: ..."), or alone
// when `way` is empty.
Message onWay(std::string_view way, Message why);

// SDL's words for a microphone that cannot be opened (SDL_GetError) on `way`
// ("PulseAudio", "ALSA"), after the way's name: a row for a sound server
// that does not answer, for no recording device, for a way that cannot
// record or that SDL cannot use here, and for a sound card that will not open
// (with the system's reason it passes on); SDL's own text after a row that
// says the library failed, where it is none of these.
Message soundDeviceReason(std::string_view way, std::string_view sdlText);

// The same for the sound output, with no output device where there is none.
Message soundOutputReason(std::string_view way, std::string_view sdlText);

} // namespace messages
