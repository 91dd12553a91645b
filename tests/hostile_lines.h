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

// A piece of prose with digits, symbols and a character outside the Basic
// Multilingual Plane, and what it is heard as, worked out by hand.
inline const std::string kProsePiece = "Съешь же ещё этих мягких французских булок, да выпей чаю! 1+2=3 № 5% 🙂 ";
inline const std::u32string kProsePieceSounds =
    U"сйешй-же-ещйо-этих-mагких-французских-булок-да-выпей-чайу-одинпlусдваравнотри-номер-pаtпроцент-🙂-";
inline std::size_t prosePiecesInAMegabyte() { return ((1u << 20) + kProsePiece.size() - 1) / kProsePiece.size(); }

// A megabyte of that prose in UTF-8.
inline std::string megabyteOfProse()
{
    std::string text;
    for (std::size_t i = 0; i < prosePiecesInAMegabyte(); ++i)
        text += kProsePiece;
    return text;
}

// What the megabyte is heard as: each piece starts after a pause, so each is heard alike.
inline std::u32string megabyteOfProseSounds()
{
    std::u32string sounds;
    for (std::size_t i = 0; i < prosePiecesInAMegabyte(); ++i)
        sounds += kProsePieceSounds;
    return sounds;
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
