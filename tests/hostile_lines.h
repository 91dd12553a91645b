#pragma once

// Lines a reader is not made for, with the sound string each must give, and
// a megabyte of text: the window and the command line are both tried with them.

#include <string>
#include <vector>

struct HostileLine {
    const char *name;
    std::string utf8;
    std::u32string sounds; // what is heard, worked out by hand
};

inline std::string repeated(const std::string &piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A megabyte of prose in UTF-8, with digits, symbols and a character
// outside the Basic Multilingual Plane.
inline std::string megabyteOfProse()
{
    const std::string piece = "Съешь же ещё этих мягких французских булок, да выпей чаю! 1+2=3 № 5% 🙂 ";
    std::string text;
    while (text.size() < (1u << 20))
        text += piece;
    return text;
}

inline const std::vector<HostileLine> &hostileLines()
{
    static const std::vector<HostileLine> lines = {
        {"OnlySoftSigns", repeated("ь", 1000), U"й"},
        {"OnlySeparators", " .,!?;:  ..,, !!", U"-"},
        {"OnlyDigits", "0123456789", U"ноlодиндватричетыреpаtшесtsеmвоsеmdеvаt"},
        {"RepeatedDigits", "1111", U"одинодинодинодин"},
        {"MixedScripts", "Hi мир 世界 שלום", U"Hi-мир-世界-שלום"},
        {"OutsideTheBasicPlane", "🙂н\U0010FFFFь", U"🙂н\U0010FFFFй"},
        {"ControlCharacters", "а\tб\u0001\u007F", U"а\tб\u0001\u007F"},
    };
    return lines;
}
