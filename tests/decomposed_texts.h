#pragma once

// Texts as files from macOS and the web hold them, a letter as its base and a
// combining mark, and lines broken in each way: every program must hear them
// as the composed letters and the lines joined by spaces.

#include <ostream>
#include <string>
#include <vector>

struct DecomposedText {
    const char *name;
    std::string utf8;
    std::string sounds; // worked out by hand
};

inline void PrintTo(const DecomposedText &text, std::ostream *out) { *out << text.name; }

inline const std::vector<DecomposedText> &decomposedTexts()
{
    static const std::vector<DecomposedText> texts = {
        {"yo", "е\u0308лка", "йолка"},
        {"capital_yo_after_a_consonant", "ТЕ\u0308ТЯ", "tоtа"},
        {"short_i", "мои\u0306 дом", "мой-дом"},
        {"yo_after_a_soft_sign", "пье\u0308т", "pйот"},
        {"capital_short_i", "И\u0306од", "Йод"},
        {"mark_alone", "\u0301а", "\u0301а"},
        {"lines", "мама\nпапа", "мама-папа"},
        {"lines_cr_lf", "да\r\nнет", "да-нет"},
    };
    return texts;
}
