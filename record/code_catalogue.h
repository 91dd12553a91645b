#pragma once

#include <functional>
#include <string>
#include <vector>

namespace record {

// The groups of the list, in the order a person goes through them.
enum class Group {
    vowels,
    hardConsonants,
    softConsonants,
    yot,
    signsAndPauses,
    digitsAndSymbols,
    otherLetters,
};

// How a code gets its recording.
enum class Source {
    take,          // the user says it
    fromDefault,   // silence or a pause: the default set's file, written without asking
    sameAs,        // the recording of another code (a Latin "a" sounds as "а")
    takeOrDefault, // a word: said by the user, or the default set's
};

// How a take of the code is cut.
enum class TakeKind {
    vowel,     // sustained to its length
    glide,     // я ё ю: the [j] that leads into the vowel is kept
    consonant, // spoken before a vowel, placed at the end of its slot
    word,      // trimmed and fitted
};

struct CodeInfo {
    std::string code;   // UTF-8, as in the file name
    Group group = Group::digitsAndSymbols;
    std::string shown;  // the code as the list names it: "нь" for the soft н
    std::string prompt; // what to say: "ня"
    Source source = Source::take;
    TakeKind kind = TakeKind::word;
    bool soft = false;  // a soft consonant keeps more of its vowel
    std::string sameAs; // for Source::sameAs
};

// Every code of the default set, described for the recorder, in list order.
// `isSilent` tells whether the default set's recording of a code is heard as
// nothing; such codes and the codes this list knows as pauses are written
// from the default set. A code this list does not know whose default
// recording `sameRecording` finds equal to that of a code the user says (an
// "à" that is the default set's "а") sounds as that code. Any other code is a
// word that may be taken from the default set.
std::vector<CodeInfo> catalogueOf(
    const std::vector<std::string> &defaultCodes, const std::function<bool(const std::string &)> &isSilent,
    const std::function<bool(const std::string &, const std::string &)> &sameRecording = {});

// The group's title in the list.
std::string groupTitle(Group group);

} // namespace record
