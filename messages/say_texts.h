#pragma once

// What slogofon-say tells the user, in the language of the locale.

#include "message.h"

namespace messages::say {

inline constexpr Text programName = fixed("slogofon-say");
// %1 the version.
inline constexpr Text version = fixed("slogofon-say %1");

// The help: this, a line for each option (the table in say/options.cpp),
// then usageEnd. %1 the tick in milliseconds.
inline constexpr Text usage = N_(
    "Usage: slogofon-say [OPTION]... [TEXT]...\n"
    "Reads TEXT aloud as the slogofon window does: one recording every %1 ms, on\n"
    "two players in turn, and returns when the last one has ended. TEXT is the\n"
    "arguments joined by single spaces; without TEXT, or when TEXT is -, standard\n"
    "input is read, its lines joined by spaces, and spoken line by line as they come.\n");
inline constexpr Text usageEnd = N_(
    "Without --sounds or --voice the recordings are sounds/ here, else the installed\n"
    "default set.\n"
    "Exit status: 0 when all went well, 1 when a recording, the sound card or the\n"
    "output failed, 2 for a bad command line or text, 128+N when ended by signal N\n"
    "(130 for Ctrl+C).\n");

// What the options' values are called in the help.
inline constexpr Text valueFile = N_("FILE");
inline constexpr Text valueType = N_("TYPE");
inline constexpr Text valueFolder = N_("DIR");
inline constexpr Text valueName = N_("NAME");
inline constexpr Text valueMs = N_("MS");
inline constexpr Text valueLevel = N_("LEVEL");
inline constexpr Text valueRate = N_("RATE");
inline constexpr Text valueCount = N_("N");

// Each option's line of the help.
inline constexpr Text helpFile = N_("read the text from FILE (-: standard input)");
// %1 the files' extensions.
inline constexpr Text helpWrite = N_("render into FILE instead of playing (-: standard output);\n"
                                     "its type follows the name: %1");
// %1 the types.
inline constexpr Text helpType = N_("the type of -w FILE whatever its name: %1");
// %1 and %2 the lowest and highest rate.
inline constexpr Text helpRate = N_("-w FILE at RATE frames per second, %1 to %2\n"
                                    "(default: the recordings' own when they all agree)");
inline constexpr Text helpChannels = N_("-w FILE in N channels, 1 or 2 (default: as --rate)");
inline constexpr Text helpSounds = N_("take the recordings from DIR (DIR/CODE.wav)");
inline constexpr Text helpVoice = N_("take the recordings of the installed voice NAME");
inline constexpr Text helpListVoices = N_("list the installed voices, the default marked *, and exit");
inline constexpr Text helpVerbose = N_("with --list-voices: where each voice is, and how\n"
                                       "many codes it has a recording for");
// %1 the default, %2 and %3 the limits.
inline constexpr Text helpSpeed = N_("one code every MS milliseconds (default %1; %2 to %3)");
// %1 the highest.
inline constexpr Text helpAmplitude = N_("LEVEL in percent of the recordings', 0 to %1 (default 100);\n"
                                         "louder only as far as no recording clips");
inline constexpr Text helpQuiet = N_("no sound and no progress: only check the text (or only -w)");
inline constexpr Text helpEncoding = N_("the text's encoding, as iconv names it (default: UTF-8,\n"
                                        "or the one a byte-order mark or its bytes show)");
inline constexpr Text helpLatin = N_("read words in Latin letters as a Russian reader says them\n"
                                     "(README as \"ridmi\"), not by the soft consonants' sounds");
inline constexpr Text helpCodes = N_("print the sound string instead, a line of codes per line");
inline constexpr Text helpHelp = N_("show this help and exit");
inline constexpr Text helpVersion = N_("show the version and exit");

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
// %1 the option.
inline constexpr Text forOutputOnly = N_("%1 sets the sound file of -w: there is no -w");
// %1 the option, %2 and %3 its limits, %4 the value given.
inline constexpr Text notInRange = N_("option '%1' takes a whole number from %2 to %3, not '%4'");
// %1 the name.
inline constexpr Text unknownEncoding = N_("--encoding: no encoding is called '%1' (iconv -l lists them)");
// %1 the type, %2 the rates it takes, %3 the rate asked for.
inline constexpr Text rateNotOfType = N_("%1 files take the rates %2, not %3");
// %1 the type, %2 the known ones.
inline constexpr Text unknownType = N_("unknown type '%1' for -t; the types are: %2");
// %1 the file, %2 the known types, %3 their extensions.
inline constexpr Text unknownExtension = N_("%1: a sound file's name ends in one of %3 (or give -t TYPE, "
                                            "one of: %2)");

// The text. %1 where ("FILE: " or nothing), %2 the line, %3 the byte.
inline constexpr Text lineNotUtf8 = N_("%1line %2: not valid UTF-8 (byte %3)");
// A line read from another encoding: %3 the encoding.
inline constexpr Text lineNotInEncoding = N_("%1line %2: not valid %3");
// %1 where ("FILE" or standard input), %2 the encoding taken.
inline constexpr Text encodingTaken = N_("%1: not UTF-8; read as %2 (--encoding=NAME reads it as another)");
inline constexpr Text encodingUnknown = N_("not UTF-8, and which encoding it is cannot be told; "
                                           "give it with --encoding=NAME");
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
// A line of --list-voices --verbose: %1 the name (and " *" for the
// default), %2 its folder, %3 voiceCodes.
inline constexpr Text voiceLine = fixed("%1\t%2\t%3");
// %1 how many codes have a recording.
inline constexpr Text voiceCodes = N_("%1 codes");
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
