#pragma once

#include <array>
#include <string_view>

// What the program knows of how Russian letters sound. Every table is a
// constant; the rules that use them are in sound_string.cpp.
namespace convert {

// A character spoken as a whole word. Latin letters in a word are the codes
// of soft consonants (see softLetters).
struct SpokenWord {
    char32_t character;
    std::u32string_view word;
};

// Tested in this order.
inline constexpr auto wordTable = std::to_array<SpokenWord>({
    {U'1', U"один"},
    {U'2', U"два"},
    {U'3', U"три"},
    {U'4', U"четыре"},
    {U'5', U"pаt"},
    {U'6', U"шесt"},
    {U'7', U"sеm"},
    {U'8', U"воsеm"},
    {U'9', U"dеvаt"},
    {U'0', U"ноl"},
    {U'%', U"процент"},
    {U'+', U"пlус"},
    {U'*', U"умножиt"},
    {U'/', U"dеlиt"},
    {U'&', U"и"},
    {U'$', U"долар"},
    {U'@', U"собака"},
    {U'№', U"номер"},
    {U'#', U"решетка"},
    {U'=', U"равно"},
    {U'|', U"палочка"},
    {U'<', U"меnше"},
    {U'>', U"боlшэ"},
});

// Punctuation that is heard as a pause, like a space.
inline constexpr std::u32string_view separatorMarks = U".,!?;:";
// The code of a pause.
inline constexpr char32_t separatorCode = U'-';

// A hard consonant (Cyrillic) and, at the same position, the code of its soft
// form (Latin).
inline constexpr std::u32string_view hardLetters = U"кнгзфвпрлдсмтб";
inline constexpr std::u32string_view softLetters = U"kngzfvprldsmtb";
static_assert(hardLetters.size() == softLetters.size());

// The letters that soften or harden the consonant before them, or are spoken
// with "й" when there is none, in capitals too, whose codes are the small
// letters' (the consonant before is read as small as well). In `vowel` the sound heard after the
// consonant (none for the signs); in `alone` what is written otherwise.
struct SofteningLetter {
    char32_t letter;
    bool keepsHard;             // "ъ" leaves the consonant as it is
    std::u32string_view vowel;  // written after the consonant's code
    std::u32string_view alone;  // written when no hard consonant comes before
};

inline constexpr auto softeningTable = std::to_array<SofteningLetter>({
    {U'я', false, U"а", U"йа"},
    {U'ё', false, U"о", U"йо"},
    {U'ъ', true,  U"",  U"й"},
    {U'ь', false, U"",  U"й"},
    {U'ю', false, U"у", U"йу"},
});

// After a sign ("ъ", "ь") these vowels are spoken with "й" before them, as
// "я", "ё" and "ю" are: "съел" is "сйел".
inline constexpr std::u32string_view signs = U"ъь";
inline constexpr std::u32string_view vowelsAfterSign = U"еи";

// The small letter of a Cyrillic capital, and any other character as it is:
// a capital softens and is softened as its small letter.
constexpr char32_t smallLetter(char32_t c)
{
    if (c >= U'А' && c <= U'Я')
        return c + (U'а' - U'А');
    return c == U'Ё' ? U'ё' : c;
}

} // namespace convert
