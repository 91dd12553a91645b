#pragma once

// What the players tell the user: the window shows it in Russian, the
// command line in the user's language.

#include "message.h"

namespace messages::player {

// %1 the path as given, %2 the file's name, %3 its folder in full, %4 why,
// %5 which alphabet the code is a letter of (or nothing).
inline constexpr Text cannotOpen = N_("Cannot open \"%1\": %4");
inline constexpr Text cyrillicLetter = N_(" (\"%1\" is a Cyrillic letter)");
inline constexpr Text latinLetter = N_(" (\"%1\" is a Latin letter)");

// Why: %1 the detail.
inline constexpr Text notPlayable = N_("not a recording that can be played (%1)");
inline constexpr Text notRegularFile = N_("not a regular file");
inline constexpr Text emptyFile = N_("the file is empty");
inline constexpr Text tooLarge = N_("too large");
inline constexpr Text longerThanSixMinutes = N_("longer than six minutes");
// %1 the rate, %2 the number of channels, both out of any usual range.
inline constexpr Text unusualLayout = N_("%1 Hz, %2 channels");
inline constexpr Text holdsNoSound = N_("it holds no sound");
// When the system names no reason; the same words in every language.
inline constexpr Text unknownErrorCode = fixed("Unknown error code");

// When the system refuses the timer of a run; the same words in every language.
inline constexpr Text timersExhausted = fixed("Not enough timers available");

// %1 every way to the device tried and why it failed: "PulseAudio: Connection
// refused; PipeWire: ...; ALSA: ...".
inline constexpr Text noAudioDevice = N_("No audio device: %1");
// The stream of a run went away and could not be opened again; %1 as above.
inline constexpr Text soundServerGone = N_("The sound server went away: %1");

// Why a way to the device failed, after the way's name. libpulse's reasons
// by its error codes, and SDL's (soundOutputReason) where they mean the same.
inline constexpr Text serverSilent = N_("the sound server does not answer");
inline constexpr Text serverTooSlow = N_("the sound server did not answer in time");
inline constexpr Text serverDeniesAccess = N_("the sound server denies access");
inline constexpr Text serverKeyMissing = N_("the key to the sound server is missing");
inline constexpr Text serverAddressInvalid = N_("the sound server's address is not valid");
inline constexpr Text serverClosedConnection = N_("the sound server closed the connection");
inline constexpr Text serverEndedStream = N_("the sound server ended the stream");
inline constexpr Text serverOtherVersion = N_("the sound server speaks another version of its protocol");
inline constexpr Text noOutputDevice = N_("no output device");
// %1 the library's own words.
inline constexpr Text soundLibraryFailed = N_("the sound library failed: %1");
// A library of a way that is not there: %1 its file's name, %2 what the
// system said of it, or the function it lacks.
inline constexpr Text libraryMissing = N_("the library %1 is not installed");
inline constexpr Text libraryNotLoaded = N_("the library %1 cannot be loaded: %2");
inline constexpr Text libraryIncomplete = N_("the library %1 has no %2");

} // namespace messages::player
