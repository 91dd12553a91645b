#pragma once

// Lines a reader is not made for, with the sound string each must give: the
// window and the command line are both tried with them.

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
