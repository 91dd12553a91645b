/*
 * Turns the codes found in the default set into a sorted list that tells what to say for a code
 * and where its recording comes from. The table from knownCodes() is asked first; a code it cannot
 * answer is compared by its recording with the codes the user says, and failing that is treated as
 * a word. Silence in the default set then overrides whatever was chosen, and the sort by group and
 * alphabet comes last. Inside the table the order of the steps matters, because later ones look up
 * or replace earlier entries.
 */
#include "code_catalogue.h"

#include "convert/utf8.h"
#include "messages/record_texts.h"
#include "sound_codes_table.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace record {

namespace {

// What the table holds for one code; the code itself is the map's key. sameAs is filled for
// Source::sameAs entries and is empty for the others.
struct Known {
    Group group;
    std::string shown;
    std::string prompt;
    Source source;
    TakeKind kind;
    bool soft;
    std::string sameAs;
};

Known entry(Group group, std::string shown, std::string prompt, Source source, TakeKind kind, bool soft = false,
            std::string sameAs = {})
{
    return {group, std::move(shown), std::move(prompt), source, kind, soft, std::move(sameAs)};
}

// A consonant is said before "а" (soft: "я"), which it needs to be heard as
// itself; the cut keeps the vowel's first milliseconds. Soft к and г sound
// natural only before "и".
std::map<std::string, Known> knownCodes()
{
    std::map<std::string, Known> known;
    const auto vowel = [&](const std::string &code, TakeKind kind = TakeKind::vowel) {
        known[code] = entry(Group::vowels, code, messages::fillIn(messages::record::vowelPrompt.source, {code}),
                            Source::take, kind);
    };
    for (const char *v : {"а", "о", "у", "и", "ы", "э"})
        vowel(v);
    // Kept out of the loops around it because it has a prompt of its own and is cut as a plain
    // vowel, while я, ё and ю are cut as glides.
    known["е"] = entry(Group::vowels, "е", messages::record::ePrompt.source, Source::take, TakeKind::vowel);
    for (const char *v : {"я", "ё", "ю"})
        vowel(v, TakeKind::glide);

    for (const char *c : {"б", "в", "г", "д", "ж", "з", "к", "л", "м", "н", "п", "р", "с", "т", "ф", "х", "ц", "ш"})
        known[c] = entry(Group::hardConsonants, c, std::string(c) + "а", Source::take, TakeKind::consonant);
    // Soft by nature.
    for (const char *c : {"ч", "щ"})
        known[c] = entry(Group::softConsonants, c, std::string(c) + "а", Source::take, TakeKind::consonant, true);
    // The key is the Latin letter of the file name, the pair's second half the Cyrillic letter the
    // user sees. "b" is shown as "бь" and prompted as "бя"; "k" is shown as "кь" and prompted as
    // "ки".
    const std::pair<const char *, const char *> soft[] = {
        {"b", "б"}, {"v", "в"}, {"g", "г"}, {"d", "д"}, {"z", "з"}, {"k", "к"}, {"l", "л"},
        {"m", "м"}, {"n", "н"}, {"p", "п"}, {"r", "р"}, {"s", "с"}, {"t", "т"}, {"f", "ф"},
    };
    for (const auto &[code, hard] : soft) {
        const bool beforeI = std::string(code) == "k" || std::string(code) == "g";
        known[code] = entry(Group::softConsonants, std::string(hard) + "ь", std::string(hard) + (beforeI ? "и" : "я"),
                       Source::take, TakeKind::consonant, true);
    }
    known["й"] = entry(Group::yot, "й", "йа", Source::take, TakeKind::consonant, true);

    // These four carry no prompt, since Source::fromDefault is written without asking the user.
    known["-"] = entry(Group::signsAndPauses, messages::record::pause.source, "", Source::fromDefault, TakeKind::word);
    known[""] = entry(Group::signsAndPauses, messages::record::empty.source, "", Source::fromDefault, TakeKind::word);
    known["ъ"] = entry(Group::signsAndPauses, "ъ", "", Source::fromDefault, TakeKind::word);
    known["ь"] = entry(Group::signsAndPauses, "ь", "", Source::fromDefault, TakeKind::word);

    for (const auto &[code, shown, word] : sound_codes::kWords)
        known[code] = entry(Group::digitsAndSymbols, shown, word, Source::takeOrDefault, TakeKind::word);
    // Said as a code the user says, and shown as that code is: "как «дь»".
    for (const auto &[code, shown, like] : sound_codes::kSameAs) {
        // Needs the entries made above: a pair whose target is not in the table yet, or is not
        // said by the user, adds nothing here.
        const auto said = known.find(like);
        if (said != known.end() && said->second.source == Source::take)
            known[code] = entry(Group::otherLetters, shown,
                                messages::fillIn(messages::record::sameAsPrompt.source, {said->second.shown}),
                                Source::sameAs, TakeKind::word, false, like);
    }
    // The Latin x is two sounds, said as one consonant.
    known["x"] = entry(Group::hardConsonants, "x (кс)", "кса", Source::take, TakeKind::consonant);
    return known;
}

// The order of the alphabet: "ё" comes right after "е", not after "я", and
// a Latin letter among Cyrillic ones comes last.
std::vector<double> alphabetical(const std::string &text)
{
    // The keys compare element by element: "е" is 1077, "ё" becomes 1077.5 and "ж" is 1078, while
    // Latin "a" becomes 97 + 65536 = 65633 and so lands after the Cyrillic letters.
    std::vector<double> key;
    for (const char32_t c : convert::decodeUtf8(text)) {
        // 0xD7 and 0xF7 are the signs × and ÷, which sit among the accented Latin letters without
        // being letters.
        const bool latin = (c < 0x80 && std::isalpha(int(c))) || (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7);
        key.push_back(c == U'ё' ? U'е' + 0.5 : latin ? double(c) + 0x10000 : double(c));
    }
    return key;
}

// The code the user says whose default recording is the same as `code`'s.
std::optional<std::string> said(const std::set<std::string> &present, const std::string &code,
                                const std::function<bool(const std::string &, const std::string &)> &sameRecording)
{
    // Candidates are tried in the map's byte order and the first match wins, so the order of the
    // caller's list has no effect on the answer.
    static const std::map<std::string, Known> known = knownCodes();
    for (const auto &[candidate, info] : known) {
        if (info.source == Source::take && present.count(candidate) && sameRecording(code, candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

std::vector<CodeInfo> catalogueOf(const std::vector<std::string> &defaultCodes,
                                  const std::function<bool(const std::string &)> &isSilent,
                                  const std::function<bool(const std::string &, const std::string &)> &sameRecording)
{
    static const std::map<std::string, Known> known = knownCodes();
    // The set drops duplicate codes and gives the stable sort below a fixed starting order.
    const std::set<std::string> present(defaultCodes.begin(), defaultCodes.end());
    std::vector<CodeInfo> codes;

    for (const std::string &code : present) {
        CodeInfo info;
        info.code = code;
        const auto it = known.find(code);
        // A sameAs entry counts only if the code it points to is in the default set too; otherwise
        // the code falls through to the branches below, as if the table did not know it.
        if (it != known.end() && !(it->second.source == Source::sameAs && !present.count(it->second.sameAs))) {
            const Known &k = it->second;
            info.group = k.group;
            info.shown = k.shown;
            info.prompt = k.prompt;
            info.source = k.source;
            info.kind = k.kind;
            info.soft = k.soft;
            info.sameAs = k.sameAs;
        } else if (const auto twin = sameRecording ? said(present, code, sameRecording) : std::nullopt) {
            info.group = Group::otherLetters;
            info.shown = code;
            // at() cannot fail: said() picks its answer from a table built by the same function.
            info.prompt = messages::fillIn(messages::record::sameAsPrompt.source, {known.at(*twin).shown});
            info.source = Source::sameAs;
            info.sameAs = *twin;
        } else {
            info.group = Group::digitsAndSymbols;
            info.shown = code;
            info.prompt = messages::record::asInDefaultSet.source;
            info.source = Source::takeOrDefault;
        }
        // What the default set holds as silence is silence here too.
        if (info.source != Source::fromDefault && isSilent(code)) {
            info.group = Group::signsAndPauses;
            info.prompt.clear();
            info.source = Source::fromDefault;
        }
        codes.push_back(std::move(info));
    }
    std::stable_sort(codes.begin(), codes.end(), [](const CodeInfo &a, const CodeInfo &b) {
        // Entries with the same group and shown text keep the byte order of their codes.
        return a.group != b.group ? a.group < b.group : alphabetical(a.shown) < alphabetical(b.shown);
    });
    return codes;
}

std::string groupTitle(Group group)
{
    switch (group) {
    case Group::vowels: return messages::record::vowels.source;
    case Group::hardConsonants: return messages::record::hardConsonants.source;
    case Group::softConsonants: return messages::record::softConsonants.source;
    case Group::yot: return messages::record::yot.source;
    case Group::signsAndPauses: return messages::record::signsAndPauses.source;
    case Group::digitsAndSymbols: return messages::record::digitsAndSymbols.source;
    case Group::otherLetters: return messages::record::otherLetters.source;
    }
    return {};
}

} // namespace record
