#pragma once

// What slogofon-say tells the user, in the language of the locale.

#include "message.h"

namespace messages::say {

inline constexpr Text programName = fixed("slogofon-say");
// %1 the version.
inline constexpr Text version = fixed("slogofon-say %1");

inline constexpr Text usage = N_(
    "Usage: slogofon-say [OPTION]... [TEXT]...\n"
    "Reads TEXT aloud as the slogofon window does: one recording every 300 ms, on\n"
    "two players in turn, and returns when the last one has ended. TEXT is the\n"
    "arguments joined by single spaces; without TEXT, or when TEXT is -, standard\n"
    "input is read to its end, its lines joined by spaces.\n"
    "\n"
    "  -f, --file=FILE      read the text from FILE (-: standard input)\n"
    "  -w, --write=FILE     render into FILE instead of playing (-: standard output);\n"
    "                         its type follows the name: .wav .flac .ogg .opus .mp3\n"
    "  -t, --type=TYPE      the type of -w FILE whatever its name: wav, flac, ogg, opus, mp3\n"
    "      --sounds=DIR     take the recordings from DIR (DIR/CODE.wav)\n"
    "      --voice=NAME     take the recordings of the installed voice NAME\n"
    "      --list-voices    list the installed voices and exit\n"
    "      --codes          print the sound string instead, a line of codes per line\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Without --sounds or --voice the recordings are sounds/ here, else the installed\n"
    "default set.\n"
    "Exit status: 0 when all went well, 1 when a recording, the sound card or the\n"
    "output failed, 2 for a bad command line or text, 128+N when ended by signal N\n"
    "(130 for Ctrl+C).\n");
inline constexpr Text tryHelp = N_("Try 'slogofon-say --help' for more information.");

// The command line. %1 the option as given.
inline constexpr Text unknownOption = N_("unrecognized option '%1'");
inline constexpr Text needsValue = N_("option '%1' requires an argument");
inline constexpr Text takesNoValue = N_("option '%1' doesn't allow an argument");
inline constexpr Text emptyValue = N_("option '%1' needs a value that is not empty");
inline constexpr Text givenTwice = N_("option '%1' given twice");
// %1 and %2 two options.
inline constexpr Text notTogether = N_("%1 and %2 cannot go together");
inline constexpr Text typeWithoutOutput = N_("-t gives the type of -w FILE: there is no -w");
// %1 the type, %2 the known ones.
inline constexpr Text unknownType = N_("unknown type '%1' for -t; the types are: %2");
// %1 the file, %2 the known types.
inline constexpr Text unknownExtension = N_("%1: a sound file's name ends in .wav, .flac, .ogg, .opus or .mp3 "
                                            "(or give -t TYPE, one of: %2)");

// The text. %1 where ("FILE: " or nothing), %2 the line, %3 the byte.
inline constexpr Text lineNotUtf8 = N_("%1line %2: not valid UTF-8 (byte %3)");
// %1 the byte.
inline constexpr Text argumentsNotUtf8 = N_("TEXT: not valid UTF-8 (byte %1)");
// %1 where, %2 how many.
inline constexpr Text moreLinesNotUtf8 = N_("%1%2 more lines are not valid UTF-8");
// %1 how many MiB.
inline constexpr Text longerThan = N_("longer than %1 MiB");
inline constexpr Text standardInput = N_("standard input");
inline constexpr Text standardOutput = N_("standard output");
// %1 a name, %2 why.
inline constexpr Text nameAndReason = fixed("%1: %2");

// The recordings. %1 the folder, %2 why.
inline constexpr Text soundsFolder = fixed("--sounds %1: %2");
inline constexpr Text noRecordings = N_("no recordings: there is no sounds/ here and none installed; "
                                        "name a folder with --sounds DIR");
// %1 the name, %2 the voices there are.
inline constexpr Text noSuchVoice = N_("there is no voice '%1'; the voices are: %2");
inline constexpr Text noVoices = N_("there is no voice '%1': no voices are installed");
// %1 the failure, %2 how many codes needed the recording.
inline constexpr Text neededTimes = N_("%1 (needed %2 times)");
// %1 why there is no sound card.
inline constexpr Text noSoundCard = N_("%1; to write the sound into a file instead, use -w FILE");

// The program's sound part. %1 its file.
inline constexpr Text noSoundPart = N_("the sound part %1 is not installed beside the program");
// %1 its file, %2 why.
inline constexpr Text soundPartBroken = N_("the sound part %1 cannot be loaded: %2");

// The output. %1 the file, %2 why.
inline constexpr Text cannotWrite = N_("cannot write %1: %2");
// %1 the file, %2 its folder, %3 why.
inline constexpr Text noTemporaryFile = N_("cannot write %1: no temporary file can be made in %2 (%3), "
                                           "and the file is not written over in place");
// %1 the option's value.
inline constexpr Text terminalOutput = N_("-w %1: standard output is a terminal; send it to a file or a program");
// %1 how many codes, %2 how many minutes a file holds.
inline constexpr Text tooLongForWav = N_("the text is too long for one WAV file (%1 codes; a WAV file holds "
                                         "at most %2 minutes; FLAC has no such limit)");
// %1 the file, %2 the part done in percent.
inline constexpr Text rendering = N_("rendering %1: %2 %");

} // namespace messages::say
