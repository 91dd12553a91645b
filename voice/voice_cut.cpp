// voice-cut: one take in, the recording of one sound code out, cut by the
// rules of cut.h. The set's generator (tools/make-voice) runs it once per
// code and keeps what it prints as the record of its choices.
#include "cut.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Goes to standard output for --help, but to standard error after a mistake, so that standard
// output never mixes it with a record of a cut.
constexpr const char *usage =
    "usage: voice-cut --kind vowel|consonant|word [--soft] [--keep S] [--begin S] [--onset S] [--end S]\n"
    "                 [--level DB] IN.wav OUT.wav\n"
    "       voice-cut --silence S OUT.wav\n"
    "Times are seconds from the start of IN.wav: where the sound begins and ends,\n"
    "and where its vowel begins by a label (looked for near it); --keep, how much of\n"
    "its vowel a consonant keeps; --level, the dBFS of the loudest 100 ms (default\n"
    "-18, the set's level). Prints what was cut.\n";

// The error text in main spells this bound out by hand, as it does the two levels below, so a
// change here needs the same change there.
constexpr double longestSilence = 60;
constexpr double quietestLevel = -40; // dBFS: below it a recording is lost under the others
constexpr double loudestLevel = -6;   // ... above it the peaks hit the ceiling

// Returns the exit status instead of exiting, so that main can end with `return usageError(...)`:
// 2 is a wrong command line, 1 a take or file that failed.
int usageError(const std::string &text)
{
    std::cerr << "voice-cut: " << text << '\n' << usage;
    return 2;
}

// The whole text has to be a number: "0.25" gives 0.25, while "0.25s", "+1" and an empty text give
// nothing. from_chars ignores the locale, so the decimal sign is always a point.
std::optional<double> number(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

} // namespace

// Reads all the options first, then makes either a silence or a cut, so the order of options and
// files does not matter, except that IN comes before OUT. An option given twice keeps its last
// value.
int main(int argc, char **argv)
{
    std::optional<voice::Kind> kind;
    std::optional<double> silence;
    voice::Hints hints;
    voice::Rules rules;
    std::optional<double> level;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the argument after the option and moves the loop's own `i` past it. That argument
        // is not tested for a leading dash, which lets "--level -18" through. On failure `into`
        // may be left empty.
        auto value = [&](std::optional<double> &into) {
            if (i + 1 >= argc)
                return false;
            into = number(argv[++i]);
            return into.has_value();
        };
        if (arg == "--help") {
            std::cout << usage;
            return 0;
        }
        if (arg == "--kind") {
            if (i + 1 >= argc)
                return usageError("--kind needs vowel, consonant or word");
            const std::string_view name = argv[++i];
            if (name == "vowel")
                kind = voice::Kind::vowel;
            else if (name == "consonant")
                kind = voice::Kind::consonant;
            else if (name == "word")
                kind = voice::Kind::word;
            else
                return usageError("unknown kind " + std::string(name));
        } else if (arg == "--soft") {
            hints.soft = true;
        } else if (arg == "--level") {
            // `value` has to come first, since `*level` may be read only once it is set. The range
            // is written as a negated "inside" test because from_chars accepts "nan", which fails
            // both comparisons and so is refused.
            if (!value(level) || !(*level >= quietestLevel && *level <= loudestLevel))
                return usageError("--level needs a level of -40 to -6 dBFS");
            rules.levelDb = *level;
        } else if (arg == "--begin" || arg == "--onset" || arg == "--end" || arg == "--keep" ||
                   arg == "--silence") {
            // `silence` is the fallback arm: an option added to the condition above needs its own
            // arm here, or its number would be taken for a silence.
            std::optional<double> &into = arg == "--begin"   ? hints.begin
                                          : arg == "--onset" ? hints.vowelOnset
                                          : arg == "--end"   ? hints.end
                                          : arg == "--keep"  ? hints.keep
                                                             : silence;
            if (!value(into))
                return usageError(std::string(arg) + " needs a number of seconds");
        } else if (!arg.empty() && arg[0] == '-') {
            // A file whose name starts with a dash has to be given with a path, such as
            // "./-a.wav".
            return usageError("unknown option " + std::string(arg));
        } else {
            files.emplace_back(arg);
        }
    }

    try {
        if (silence) {
            if (kind || files.size() != 1 || !(*silence >= 0 && *silence <= longestSilence))
                return usageError("--silence takes a length of 0 to 60 s and one file");
            voice::writeRecording(files[0], voice::silence(*silence));
            std::cout << "silence " << fixed(*silence) << '\n';
            return 0;
        }
        if (!kind || files.size() != 2)
            return usageError("a kind and two files are needed");
        const voice::Cut cut = voice::cut(voice::readTake(files[0]), *kind, hints, rules);
        // Written before anything is printed, so a failed write leaves no record of a cut.
        voice::writeRecording(files[1], cut.recording);
        std::cout << "begin " << fixed(cut.begin) << " end " << fixed(cut.end);
        // A word has no onset, so its line lacks this pair; a reader of the output should go by
        // the labels, not by position.
        if (cut.vowelOnset)
            std::cout << " onset " << fixed(*cut.vowelOnset);
        std::cout << " gain " << fixed(cut.gainDb) << " stretch " << fixed(cut.stretch) << " length "
                  << fixed(cut.recording.seconds()) << '\n';
        return 0;
    } catch (const voice::CutError &error) {
        // `files[0]` exists here, as the cut runs only after the count of files was checked. The
        // input is named here, while a FileError's text already names its file.
        std::cerr << "voice-cut: " << files[0] << ": " << error.what() << '\n';
    } catch (const voice::FileError &error) {
        std::cerr << "voice-cut: " << error.what() << '\n';
    }
    return 1;
}
