#pragma once

#include <QString>

#include <string>
#include <vector>

// Letters [from, to) of a text field, in its own positions.
struct FieldLetters {
    qsizetype from = 0;
    qsizetype to = 0;
    friend bool operator==(const FieldLetters &, const FieldLetters &) = default;
};

// A typed text made ready to be spoken: its sound string and, for each code,
// the letters of the field it was made from.
struct SpokenText {
    std::u32string codes;
    std::vector<FieldLetters> letters; // one for each code
};

// Letters pasted as a base and a combining mark sound as the letter, and are
// marked together.
SpokenText spokenText(const QString &typed);

// The same codes without where they came from, for a text too long to mark.
std::u32string soundsOf(const QString &typed);
