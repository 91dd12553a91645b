// slogofon-say as a user runs it: renders checked sample by sample against
// what the tones the test wrote must add up to, speaking on SDL's dummy
// driver, and the exit status, standard output and standard error of both.

#include "convert/sound_string.h"
#include "convert/utf8.h"
#include "decomposed_texts.h"
#include "hostile_lines.h"
#include "playback/tick.h"
#include "say_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace say_fixture;

// ---- Renders against their model ----

// A voice as the listener hears it: which recording, from when to when.
struct Voice {
    // Names the recording; `tones.of` gives the samples that the model adds for it.
    std::string code;
    // Both times are turned into frames with `framesAt`, so the model rounds a time the same way
    // for a start, an end and the length of the whole mix.
    int fromMs;
    // Where the voice stops at full loudness. If the recording goes on past this point, the 4 ms
    // fade comes after it, so the voice is heard until `toMs` plus the fade.
    int toMs;
};

// A cut fades out over 4 ms, a raised cosine, so that it does not click.
constexpr int kFadeMs = 4;
// Counted in frames, not in samples: each frame holds a left and a right sample, which is why
// sizes and indexes below are multiplied by two.
constexpr std::int64_t fade = kRate * kFadeMs / 1000;

// Whether the voice ends before its recording does.
bool cutShort(const Tones &tones, const Voice &voice)
{
    // The recording is interleaved stereo, so the voice's frames are doubled before they are
    // compared with its sample count. With a recording of 700 ms, a voice from 0 to 600 is cut and
    // gets a fade, while one from 0 to 700 ends by itself and gets none.
    return (framesAt(voice.toMs) - framesAt(voice.fromMs)) * 2 < static_cast<std::int64_t>(tones.of(voice.code).size());
}

// What the voices sum to, clipped as 16-bit samples are; `clipped` tells
// whether any sample needed it.
std::vector<std::int16_t> expectedMix(const Tones &tones, const std::vector<Voice> &voices, bool *clipped)
{
    // The mix is built in three passes: find the length, add every voice into a wide sum, then
    // clip the sum once. The result is compared with the program's output sample for sample, so
    // the length, the rounding and the place of the clipping all belong to the model.
    const auto isCut = [&](const Voice &voice) { return cutShort(tones, voice); };
    // The mix lasts until the latest end of any voice, with the fade counted for a voice that is
    // cut. With no voices it stays zero, which gives the empty mix expected for an empty text.
    std::int64_t frames = 0;
    for (const Voice &voice : voices)
        frames = std::max(frames, framesAt(voice.toMs) + (isCut(voice) ? fade : 0));
    // 32 bits wide, so that loud voices add up without wrapping around before the clipping below.
    std::vector<std::int32_t> sum(static_cast<std::size_t>(frames * 2), 0);
    for (const Voice &voice : voices) {
        const std::vector<std::int16_t> &samples = tones.of(voice.code);
        const std::int64_t from = framesAt(voice.fromMs);
        const std::int64_t count = framesAt(voice.toMs) - from;
        // A voice may end with its recording or before it. One that is longer is a mistake in the
        // table of cases, not in the program, and the message says so.
        EXPECT_LE(count * 2, static_cast<std::int64_t>(samples.size())) << "a voice longer than its recording";
        for (std::int64_t i = 0; i < count * 2; ++i)
            sum[static_cast<std::size_t>(from * 2 + i)] += samples[static_cast<std::size_t>(i)];
        if (!isCut(voice))
            continue;
        // The fade takes the samples that follow the cut in the same recording, so the wave goes
        // on without a jump. It stops early when fewer frames than a whole fade are left there.
        for (std::int64_t n = 0; n < fade && (count + n) * 2 < static_cast<std::int64_t>(samples.size()); ++n) {
            // The step counts from 1 to `fade` out of `fade + 1`, so neither full gain nor zero
            // gain is used up on a frame. A fade of three frames would have gains of about 0.85,
            // 0.5 and 0.15.
            const auto gain = static_cast<float>(0.5 * (1.0 + std::cos(M_PI * static_cast<double>(n + 1) / static_cast<double>(fade + 1))));
            for (std::int64_t c = 0; c < 2; ++c) {
                const auto at = static_cast<std::size_t>((count + n) * 2 + c);
                // Each faded sample is rounded to a whole number before it is added. Rounding the
                // finished sum instead, or keeping the gain as a double, could move a sample by
                // one and fail the exact comparison.
                sum[static_cast<std::size_t>(from * 2) + at] +=
                    static_cast<std::int32_t>(std::lround(static_cast<float>(samples[at]) * gain));
            }
        }
    }
    std::vector<std::int16_t> mix;
    *clipped = false;
    // Clipping comes after all the voices are in. Samples of 30000, 30000 and -30000 sum to 30000,
    // but clipping after the second would give 32767 - 30000 = 2767.
    for (const std::int32_t value : sum) {
        *clipped = *clipped || value > 32767 || value < -32768;
        mix.push_back(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
    }
    return mix;
}

// Where two mixes first differ, for a message that tells what went wrong.
std::string firstDifference(const std::vector<std::int16_t> &got, const std::vector<std::int16_t> &wanted)
{
    // The common part is compared first, so a mix that is wrong and also too short is reported by
    // its first wrong sample. "lengths differ" means that one mix is the beginning of the other,
    // and an empty string means that they are equal.
    const std::size_t common = std::min(got.size(), wanted.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (got[i] != wanted[i]) {
            std::ostringstream text;
            // Left and right share a frame number: sample 5 is the right side of frame 2. The time
            // in the message is worked out from the frame.
            const std::int64_t frame = static_cast<std::int64_t>(i / 2);
            text << "frame " << frame << " (" << static_cast<double>(frame * 1000) / kRate << " ms): got " << got[i] << ", wanted "
                 << wanted[i];
            return text.str();
        }
    }
    return got.size() == wanted.size() ? "" : "lengths differ";
}

// One render and all that it must give. The setters change the case and return it, so an entry of
// the table is one chain of calls that names only what differs from the defaults: no arguments,
// empty input, no voices, status 0 and no errors.
struct RenderCase {
    explicit RenderCase(std::string caseName) : name(std::move(caseName)) {}
    RenderCase &saying(std::vector<std::string> words) { return args = std::move(words), *this; }
    RenderCase &typing(std::string text) { return input = std::move(text), *this; }
    RenderCase &inFile(std::string text) { return file = std::move(text), *this; }
    RenderCase &without(std::set<std::string> codes) { return missing = std::move(codes), *this; }
    RenderCase &hearing(std::vector<Voice> heard) { return voices = std::move(heard), *this; }
    // Sets the status together with the lines, since a render that lacks a recording still writes
    // its file but ends with 1.
    RenderCase &failing(std::vector<std::string> lines) { return status = 1, errors = std::move(lines), *this; }

    std::string name;
    std::vector<std::string> args; // besides -w and --sounds
    std::string input;             // standard input
    std::string file;              // written to the folder as text.txt when not empty
    std::set<std::string> missing; // codes without a recording
    // What is left after the cuts and without the codes that have no recording. When it is empty,
    // the file must hold no frames at all.
    std::vector<Voice> voices;
    int status = 0;
    std::vector<std::string> errors; // "DIR" stands for the recordings' folder
};

// GoogleTest finds this function by the type of its argument and prints the name in its reports,
// in place of the bytes of the struct.
void PrintTo(const RenderCase &c, std::ostream *out) { *out << c.name; }

class say_render : public ::testing::TestWithParam<RenderCase> {};

// Code k starts at (k-1) * 300 ms; the one two places later cuts it; the
// last two ring for their full 700 ms.
const std::string kMissingB = "slogofon-say: Cannot open \"DIR/б.wav\": No such file or directory.";

// The times are worked out by hand from the schedule. "а\nб\nв\n" is the five codes а, -, б, - and
// в, because a line break between lines is a pause and the last one adds nothing; they start at 0,
// 300, 600, 900 and 1200. With `-s 100` the codes of "абвг" start every 100 ms, so а is cut at 200
// and б at 300, while в and г still ring for 700 ms, to 900 and 1000.
const RenderCase kRenderCases[] = {
    RenderCase("one_code").saying({"а"}).hearing({{"а", 0, 700}}),
    RenderCase("two_codes_ring_to_their_ends").saying({"аб"}).hearing({{"а", 0, 700}, {"б", 300, 1000}}),
    RenderCase("each_cut_two_places_later")
        .saying({"абвг"})
        .hearing({{"а", 0, 600}, {"б", 300, 900}, {"в", 600, 1300}, {"г", 900, 1600}}),
    RenderCase("words_joined_by_a_space")
        .saying({"а", "б"})
        .hearing({{"а", 0, 600}, {"-", 300, 1000}, {"б", 600, 1300}}),
    RenderCase("standard_input_lines_joined_by_spaces")
        .typing("а\nб\nв\n")
        .hearing({{"а", 0, 600}, {"-", 300, 900}, {"б", 600, 1200}, {"-", 900, 1600}, {"в", 1200, 1900}}),
    RenderCase("file_with_crlf_lines")
        .saying({"-f", "text.txt"})
        .inFile("а\r\nб\r\n")
        .hearing({{"а", 0, 600}, {"-", 300, 1000}, {"б", 600, 1300}}),
    RenderCase("failing_code_is_silent_and_still_cuts")
        .saying({"абвг"})
        .without({"б"})
        .hearing({{"а", 0, 600}, {"в", 600, 1300}, {"г", 900, 1600}})
        .failing({kMissingB}),
    RenderCase("failing_code_reported_once_with_its_count")
        .saying({"абаб"})
        .without({"б"})
        .hearing({{"а", 0, 600}, {"а", 600, 1300}})
        .failing({"slogofon-say: Cannot open \"DIR/б.wav\": No such file or directory (needed 2 times)"}),
    RenderCase("failing_last_code_leaves_the_one_before_ringing")
        .saying({"аб"})
        .without({"б"})
        .hearing({{"а", 0, 700}})
        .failing({kMissingB}),
    RenderCase("standard_input_last_line_without_a_newline")
        .typing("а\nб")
        .hearing({{"а", 0, 600}, {"-", 300, 1000}, {"б", 600, 1300}}),
    RenderCase("file_last_line_without_a_newline")
        .saying({"-f", "text.txt"})
        .inFile("а\nб")
        .hearing({{"а", 0, 600}, {"-", 300, 1000}, {"б", 600, 1300}}),
    RenderCase("faster")
        .saying({"-s", "100", "абвг"})
        .hearing({{"а", 0, 200}, {"б", 100, 300}, {"в", 200, 900}, {"г", 300, 1000}}),
    RenderCase("slower").saying({"--speed=500", "аб"}).hearing({{"а", 0, 700}, {"б", 500, 1200}}),
    RenderCase("empty_input_is_an_empty_file"),
    RenderCase("empty_text").saying({""}),
};


// Each case runs in a new folder, with tones that lack the recordings the case names. The exit
// status and the messages are checked first, then the samples of the file against the model, and
// last what the folder holds.
TEST_P(say_render, MatchesTheSumOfItsVoices)
{
    const RenderCase &c = GetParam();
    const TempFolder temp;
    const fs::path sounds = temp.path() / "tones";
    const Tones tones(sounds, c.missing);
    if (!c.file.empty())
        std::ofstream(temp.path() / "text.txt", std::ios::binary) << c.file;

    Launch launch;
    // The case's own arguments follow these, so its text and its options come last on the command
    // line, as its table entry gives them.
    launch.args = {"-w", "out.wav", "--sounds", sounds.string()};
    launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
    launch.input = c.input;
    launch.cwd = temp.path();
    // A render needs no sound card: no driver that could play would open.
    launch.env = {{"SDL_AUDIODRIVER", "no_such_driver"}};
    const Ran ran = run(launch);

    EXPECT_EQ(ran.status, c.status) << ran.err;
    // The folder's name is known only now, so it is put in for "DIR" here. Every error line of a
    // case must contain "DIR": `find` would otherwise give `npos`, and `replace` throws on that.
    std::vector<std::string> errors;
    for (std::string line : c.errors)
        errors.push_back(line.replace(line.find("DIR"), 3, sounds.string()));
    EXPECT_EQ(ran.errLines(), errors);
    EXPECT_EQ(ran.out, "");

    const auto wav = parseWav(readFile(temp.path() / "out.wav"));
    // Fatal, because the checks below read through `wav`.
    ASSERT_TRUE(wav);
    bool clipped = false;
    const std::vector<std::int16_t> wanted = expectedMix(tones, c.voices, &clipped);
    EXPECT_EQ(wav->frames() * 2, static_cast<std::int64_t>(wanted.size()));
    // Compared inside EXPECT_TRUE so that a failure prints the first differing sample and not two
    // whole vectors.
    EXPECT_TRUE(wav->samples == wanted) << firstDifference(wav->samples, wanted);
    // Tells from the times alone whether any two voices sound at once. Each pair is tried in both
    // orders, so it is enough to add the fade to the end of `a`.
    const bool overlap = std::any_of(c.voices.begin(), c.voices.end(), [&](const Voice &a) {
        return std::any_of(c.voices.begin(), c.voices.end(),
                           [&](const Voice &b) {
                               // Voices are told apart by address, because one code can be in the
                               // list twice. For "абаб" without б the two а only touch, 0 to 600
                               // and 600 to 1300, yet they overlap: the first fades until 604.
                               return &a != &b && a.fromMs < b.toMs && b.fromMs < a.toMs + (cutShort(tones, a) ? kFadeMs : 0);
                           });
    });
    // Works in both directions: a lone voice must stay within range, and voices that overlap must
    // go past it. Without the second half, tones made quieter would leave the clipping untested
    // and nobody would notice.
    EXPECT_EQ(clipped, overlap) << "voices that sound together are loud enough to clip";
    // The folder holds `tones` and `out.wav`, and `text.txt` when the case has a file.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()),
              c.file.empty() ? 2 : 3)
        << "no half-written file stays behind";
}

// The name becomes part of the test's name, so it may hold only ASCII letters, digits and
// underscores, and must differ from the other names in the table.
INSTANTIATE_TEST_SUITE_P(Cases, say_render, ::testing::ValuesIn(kRenderCases),
                         [](const auto &info) { return info.param.name; });

TEST(say_render_formats, RecordingOfAnotherRateAndLayoutIsConverted)
{
    // The length and the count of zero crossings are checked together because either alone can be
    // right by chance. A tone played at a wrong rate keeps its number of crossings but changes its
    // length; one cut or padded to the right length has the wrong number of crossings.
    const TempFolder temp;
    const Tones tones(temp.path());
    const Ran ran = run(launchOf({"-w", "out.wav", "--rate", "44100", "--channels", "2", "--sounds",
                                  temp.path().string(), "ж"}, "", temp.path()));
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto wav = parseWav(readFile(temp.path() / "out.wav"));
    ASSERT_TRUE(wav);
    // Played at its own rate, not at the output's: as long, and as high.
    EXPECT_NEAR(static_cast<double>(wav->frames()), static_cast<double>(framesAt(kToneMs)), 2);
    int crossings = 0;
    // Starts at 1 because each frame is compared with the one before it.
    for (std::int64_t frame = 1; frame < wav->frames(); ++frame) {
        const auto at = static_cast<std::size_t>(frame * 2);
        EXPECT_EQ(wav->samples[at], wav->samples[at + 1]) << "mono goes to both sides, frame " << frame;
        // Two samples back is the same side of the previous frame. Zero counts as positive, so a
        // wave that goes -5, 0, 5 adds one crossing and not two.
        crossings += (wav->samples[at - 2] < 0) != (wav->samples[at] < 0);
    }
    // A 1000 Hz tone crosses zero twice a millisecond.
    EXPECT_NEAR(crossings, 2 * kToneMs, 4);
}

TEST(say_render_formats, StandardOutputGetsTheSameFile)
{
    const TempFolder temp;
    const Tones tones(temp.path());
    const std::vector<std::string> common = {"--sounds", temp.path().string(), "абвг"};
    std::vector<std::string> toFile = {"-w", "out.wav"};
    toFile.insert(toFile.end(), common.begin(), common.end());
    std::vector<std::string> toStdout = {"-w", "-"};
    toStdout.insert(toStdout.end(), common.begin(), common.end());

    const Ran file = run(launchOf(toFile, "", temp.path()));
    const Ran piped = run(launchOf(toStdout, "", temp.path()));
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_EQ(piped.status, 0) << piped.err;
    // 44 bytes is the size of a plain WAV header, so more than that means that sound follows it.
    EXPECT_GT(piped.out.size(), 44u);
    // The same bytes also means the same header: the sizes in it must be right on a pipe, where
    // the program cannot go back to fill them in.
    EXPECT_TRUE(piped.out == readFile(temp.path() / "out.wav"));
}

TEST(say_render_formats, UnwritableOutputFailsAndLeavesNothing)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    const Ran ran = run(launchOf({"-w", "no/such/folder/out.wav", "--sounds", "tones", "аб"}, "", temp.path()));
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.errLines(),
              std::vector<std::string>{"slogofon-say: cannot write no/such/folder/out.wav: No such file or directory"});
}

TEST(say_render_formats, FailedRenderKeepsTheOldFile)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // The first line of the input below is good text and only the second is not, so this also
    // shows that a valid beginning does not get as far as replacing the file.
    std::ofstream(temp.path() / "out.wav") << "old";
    // Not UTF-8: nothing is rendered, the old file stays as it was.
    const Ran ran = run(launchOf({"-w", "out.wav", "--sounds", "tones"}, "аб\n\xFF\n", temp.path()));
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(readFile(temp.path() / "out.wav"), "old");
}

// ---- Text that cannot be read ----

struct BadInput {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::string error;
};

void PrintTo(const BadInput &c, std::ostream *out) { *out << c.name; }

class say_bad_input : public ::testing::TestWithParam<BadInput> {};

TEST_P(say_bad_input, IsNamedAndNothingIsSpokenOrWritten)
{
    const BadInput &c = GetParam();
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    std::ofstream(temp.path() / "bad.txt", std::ios::binary) << "а\nб\xD0\n";
    // The same input must be refused in the same words whether it would be spoken or written.
    for (const bool rendering : {false, true}) {
        std::vector<std::string> args;
        // A case that tests `--sounds` brings its own, and the option must not then be given
        // twice.
        if (std::find(c.args.begin(), c.args.end(), "--sounds") == c.args.end())
            args = {"--sounds", "tones"};
        if (rendering)
            args.insert(args.end(), {"-w", "out.wav"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran ran = run(launchOf(args, c.input, temp.path()));
        EXPECT_EQ(ran.status, 2) << (rendering ? "render" : "speak");
        EXPECT_EQ(ran.errLines(), std::vector<std::string>{c.error}) << (rendering ? "render" : "speak");
        // Speaking the valid part would take over a second.
        EXPECT_LT(ran.took, 1200ms) << "nothing was spoken";
        // Checked in both rounds, though only the second one names the file.
        EXPECT_FALSE(fs::exists(temp.path() / "out.wav"));
    }
}

// Bytes are counted from 1 within a line. In the case "argument" the two words are joined by a
// space before the check: а is bytes 1 and 2, the space is byte 3, and so the bad \xC0 is byte 4
// of the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, say_bad_input,
    ::testing::Values(BadInput{"stdin_line", {}, "а\nб\nв\xFF\n", "slogofon-say: line 3: not valid UTF-8 (byte 3)"},
                      BadInput{"file_line", {"-f", "bad.txt"}, "", "slogofon-say: bad.txt: line 2: not valid UTF-8 (byte 3)"},
                      BadInput{"argument", {"а", "\xC0\x80"}, "", "slogofon-say: TEXT: not valid UTF-8 (byte 4)"},
                      BadInput{"missing_file", {"-f", "none.txt"}, "", "slogofon-say: none.txt: No such file or directory"},
                      BadInput{"folder_as_file", {"-f", "tones"}, "", "slogofon-say: tones: Is a directory"},
                      BadInput{"sounds_not_a_folder", {"--sounds", "bad.txt", "а"}, "",
                               "slogofon-say: --sounds bad.txt: Not a directory"}),
    [](const auto &info) { return info.param.name; });

// ---- The command line ----

struct BadOptions {
    std::string name;
    std::vector<std::string> args;
    std::string error;
};

void PrintTo(const BadOptions &c, std::ostream *out) { *out << c.name; }

class say_bad_options : public ::testing::TestWithParam<BadOptions> {};

TEST_P(say_bad_options, GiveUsageAndStatusTwo)
{
    const BadOptions &c = GetParam();
    const TempFolder temp;
    const Ran ran = run(launchOf(c.args, "", temp.path()));
    EXPECT_EQ(ran.status, 2);
    // The GNU way: the reason, and where to read more; not the whole help.
    EXPECT_EQ(ran.errLines(), (std::vector<std::string>{"slogofon-say: " + c.error,
                                                         "Try 'slogofon-say --help' for more information."}));
    EXPECT_EQ(ran.out, "");
    // Several cases name an output file that could be written, such as `a.wav`. The folder must
    // stay empty all the same, so options have to be checked before any output is opened.
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

// A message names the option as the user typed it: `-w a.wav --write=b.wav` is reported as
// '--write', and a second `-a` as '-a'. In `-xh` the unknown letter comes first and wins over the
// help. The -1 after `-a` is taken as its value, out of range, and not as another option. The
// values 201 and 3 lie just past the upper limits of their options.
INSTANTIATE_TEST_SUITE_P(
    Cases, say_bad_options,
    ::testing::Values(
        BadOptions{"unknown", {"--loud", "а"}, "unrecognized option '--loud'"},
        BadOptions{"unknown_short", {"-x", "а"}, "unrecognized option '-x'"},
        BadOptions{"unknown_in_a_group", {"-xh"}, "unrecognized option '-x'"},
        BadOptions{"value_for_a_switch", {"--codes=yes", "а"}, "option '--codes' doesn't allow an argument"},
        BadOptions{"w_without_file", {"а", "-w"}, "option '-w' requires an argument"},
        BadOptions{"f_without_file", {"-f"}, "option '-f' requires an argument"},
        BadOptions{"sounds_without_folder", {"--sounds="}, "option '--sounds' needs a value that is not empty"},
        BadOptions{"w_twice", {"-w", "a.wav", "--write=b.wav", "а"}, "option '--write' given twice"},
        BadOptions{"codes_and_w", {"--codes", "-w", "a.wav", "а"}, "--codes and -w cannot go together"},
        BadOptions{"file_and_text", {"-f", "t.txt", "а"}, "-f and TEXT cannot go together"},
        BadOptions{"sounds_and_voice", {"--sounds", "s", "--voice", "v", "а"}, "--sounds and --voice cannot go together"},
        BadOptions{"type_without_w", {"-t", "wav", "а"}, "-t gives the type of -w FILE: there is no -w"},
        BadOptions{"unknown_type", {"-t", "aiff", "-w", "-", "а"},
                   "unknown type 'aiff' for -t; the types are: wav, flac, ogg, opus, mp3"},
        BadOptions{"unknown_extension", {"-w", "out.xyz", "а"},
                   "out.xyz: a sound file's name ends in one of .wav, .flac, .ogg, .opus, .mp3 (or give -t TYPE, "
                   "one of: wav, flac, ogg, opus, mp3)"},
        BadOptions{"no_extension", {"-w", "out", "а"},
                   "out: a sound file's name ends in one of .wav, .flac, .ogg, .opus, .mp3 (or give -t TYPE, one "
                   "of: wav, flac, ogg, opus, mp3)"},
        BadOptions{"speed_too_fast", {"-s", "5", "а"}, "option '-s' takes a whole number from 20 to 10000, not '5'"},
        BadOptions{"speed_not_a_number", {"--speed=fast", "а"},
                   "option '--speed' takes a whole number from 20 to 10000, not 'fast'"},
        BadOptions{"amplitude_too_loud", {"-a", "201", "а"},
                   "option '-a' takes a whole number from 0 to 200, not '201'"},
        BadOptions{"amplitude_negative", {"-a", "-1", "а"}, "option '-a' takes a whole number from 0 to 200, not '-1'"},
        BadOptions{"amplitude_twice", {"-a", "50", "-a", "60", "а"}, "option '-a' given twice"},
        BadOptions{"rate_without_w", {"--rate", "22050", "а"}, "--rate sets the sound file of -w: there is no -w"},
        BadOptions{"channels_without_w", {"--channels", "1", "а"},
                   "--channels sets the sound file of -w: there is no -w"},
        BadOptions{"three_channels", {"--channels", "3", "-w", "a.wav", "а"},
                   "option '--channels' takes a whole number from 1 to 2, not '3'"},
        BadOptions{"rate_opus_does_not_take", {"--rate", "44100", "-w", "a.opus", "а"},
                   "opus files take the rates 8000, 12000, 16000, 24000, 48000, not 44100"},
        BadOptions{"unknown_encoding", {"--encoding", "no-such-code", "а"},
                   "--encoding: no encoding is called 'no-such-code' (iconv -l lists them)"}),
    [](const auto &info) { return info.param.name; });

TEST(say_options, CodesPrintTheSoundStringOfEachLine)
{
    // The arguments are one line of text: the comma and the space that joins the words become a
    // single pause.
    const Ran words = run(launchOf({"--codes", "привет,", "мир"}));
    EXPECT_EQ(words.status, 0);
    EXPECT_EQ(words.out, "привет-мир\n");
    // A bad line in the middle is left out and named, and the lines around it are still printed;
    // the status alone tells that something was missed. The n in the expected "nаnа" is the Latin
    // letter, the code for a soft н.
    const Ran lines = run(launchOf({"--codes"}, "няня\n\xFF\nа б\n"));
    EXPECT_EQ(lines.status, 2);
    EXPECT_EQ(lines.out, "nаnа\nа-б\n");
    EXPECT_EQ(lines.errLines(), std::vector<std::string>{"slogofon-say: line 2: not valid UTF-8 (byte 1)"});
}

TEST(say_options, LatinReadsLatinWordsInRussianLetters)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string codes;
    };
    const Case cases[] = {
        {{"--codes", "--latin", "README"}, "", "ридми\n"},
        {{"--codes", "--latin", "Hello", "мир"}, "", "хелоу-мир\n"},
        {{"--codes", "--latin"}, "Downloads\nняня\n", "даунлоудс\nnаnа\n"},
        {{"--codes", "--latin", "-f", "-"}, "Hello world\n", "хелоу-уорлд\n"},
    };
    for (const Case &c : cases) {
        const Ran ran = run(launchOf(c.args, c.input));
        EXPECT_EQ(ran.status, 0) << c.args[2];
        EXPECT_EQ(ran.out, c.codes) << c.args[2];
    }
    const Ran window = run(launchOf({"--codes", "README"}));
    EXPECT_EQ(window.status, 0);
    EXPECT_NE(window.out, "ридми\n") << "without --latin the window's conversion";
    EXPECT_EQ(window.out.find("ри"), std::string::npos);
}

TEST(say_options, EndOfOptionsLetsATextStartWithADash)
{
    const Ran ran = run(launchOf({"--codes", "--", "-w"}));
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "-w\n");
}

// The long options that a line of the help or an entry of the manual page
// names ("--name" in the help, "\\-\\-name" in roff).
std::set<std::string> longOptionsIn(const std::string &text, const std::string &lineStart, const std::string &dashes)
{
    // A set, since one option may be named several times in the text; only whether it is named
    // matters.
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string previous;
    // The step `previous = line` also runs after a `continue`, so `previous` is the line just
    // above even when that one was skipped.
    for (std::string line; std::getline(lines, line); previous = line) {
        const std::size_t first = line.find_first_not_of(' ');
        // In the manual page an entry is a line that starts with `.B`, and so `.BR` too, right
        // below a `.TP`. In the help it is an indented line whose first character after the spaces
        // is a dash. Options mentioned inside a description are left out in this way, and cannot
        // stand in for an entry that is missing.
        const bool entry = lineStart == ".B" ? line.starts_with(".B") && previous == ".TP"
                                             : line.starts_with(lineStart) && first != std::string::npos && line[first] == '-';
        if (!entry)
            continue;
        // One entry can name more than one long option, so the search goes on after each hit.
        for (std::size_t at = line.find(dashes); at != std::string::npos; at = line.find(dashes, at + 1)) {
            std::size_t end = at + dashes.size();
            // The name goes on over lower-case letters and dashes, and an escaped dash is stepped
            // over as two characters. Anything else ends it, so "--write=FILE" gives "write". The
            // cast is needed because `islower` is undefined for a negative `char`, which a byte of
            // a non-ASCII letter can be.
            while (end < line.size() && (std::islower(static_cast<unsigned char>(line[end])) || line.compare(end, 2, "\\-") == 0 ||
                                         line[end] == '-'))
                end += line.compare(end, 2, "\\-") == 0 ? 2 : 1;
            std::string name = line.substr(at + dashes.size(), end - at - dashes.size());
            // Only the backslash is erased, so "list\\-voices" becomes "list-voices", the same
            // name that the help gives. Each pass removes one escape, which ends the loop.
            for (std::size_t dash = name.find("\\-"); dash != std::string::npos; dash = name.find("\\-"))
                name.erase(dash, 1);
            names.insert(name);
        }
    }
    return names;
}

// The help gives each option a line, and the manual page an entry.
TEST(say_options, HelpAndManualPageNameEveryOption)
{
    const Ran help = run(launchOf({"--help"}));
    ASSERT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    const std::string manual = readFile(SLOGOFON_MAN_PAGE);
    ASSERT_FALSE(manual.empty());
    const std::set<std::string> options = {"file", "write", "type", "rate", "channels", "sounds",
                                           "voice", "list-voices", "verbose", "speed", "amplitude", "quiet",
                                           "encoding", "latin", "codes", "help", "version"};
    EXPECT_EQ(longOptionsIn(help.out, "  ", "--"), options);
    EXPECT_EQ(longOptionsIn(manual, ".B", "\\-\\-"), options);
}

// The help names the program's tick, in English and in Russian.
TEST(say_options, HelpNamesTheTick)
{
    const std::string tick = std::to_string(playback::kTickInterval.count());
    const struct {
        std::string language;
        std::string names;
    } cases[] = {
        {"en", "one recording every " + tick + " ms, on"},
        {"ru", "одна запись каждые " + tick + " мс,"},
    };
    for (const auto &c : cases) {
        Launch launch = launchOf({"--help"});
        launch.env = {{"LANGUAGE", c.language}, {"LC_ALL", "C.UTF-8"}};
        const Ran help = run(launch);
        ASSERT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(c.names), std::string::npos) << c.language << ":\n" << help.out;
    }
}

// The types the help lists come from the program's table of them; the
// manual page's entry for -t names the same, and the help for -w their
// extensions.
TEST(say_options, ManualPageNamesTheTypesTheProgramHas)
{
    const Ran help = run(launchOf({"--help"}));
    ASSERT_EQ(help.status, 0);
    // The words of the help just before the list of types. If they are changed there, they must be
    // changed here, or the test stops at the check below.
    const std::string marker = "whatever its name: ";
    const std::size_t at = help.out.find(marker);
    ASSERT_NE(at, std::string::npos) << help.out;
    std::set<std::string> types;
    // Takes the rest of the marker's line, so the list must stay on one line with nothing after
    // it.
    std::istringstream list(help.out.substr(at + marker.size(), help.out.find('\n', at) - at - marker.size()));
    // Skipping white space before each name turns "wav, flac" into "wav" and "flac", without a
    // leading space.
    for (std::string type; std::getline(list >> std::ws, type, ',');)
        types.insert(type);
    // Keeps a list that was cut short from passing, since the loop below would then have little to
    // check.
    EXPECT_GE(types.size(), 5u);
    for (const std::string &type : types)
        EXPECT_NE(help.out.find("." + type), std::string::npos) << type;

    const std::string manual = readFile(SLOGOFON_MAN_PAGE);
    // The heading of the entry exactly as roff has it, with escaped dashes.
    const std::size_t entry = manual.find(".BR \\-t \", \" \\-\\-type");
    ASSERT_NE(entry, std::string::npos);
    std::set<std::string> named;
    // The entry ends at the next `.TP`. If none follows, the count is larger than what is left and
    // `substr` takes all up to the end.
    std::istringstream lines(manual.substr(entry, manual.find(".TP", entry) - entry));
    std::string line;
    // Drops the heading itself, which is a `.BR` line too.
    std::getline(lines, line);
    for (; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string macro, word;
        words >> macro >> word;
        // In the entry's text a type is the first word after `.B` or `.BR`. A word that starts
        // with a backslash is an option that the text refers to, such as `\\-w`, and is not a
        // type.
        if ((macro == ".B" || macro == ".BR") && !word.starts_with("\\"))
            named.insert(word);
    }
    EXPECT_EQ(named, types);
}

struct Habit {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    // The whole of standard output, or only its beginning when it ends in "...".
    std::string out;
};

void PrintTo(const Habit &c, std::ostream *out) { *out << c.name; }

class say_habits : public ::testing::TestWithParam<Habit> {};

// What users of GNU programs type, and what they get.
TEST_P(say_habits, AsGnuProgramsDo)
{
    const Habit &c = GetParam();
    const Ran ran = run(launchOf(c.args, c.input));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    // The last three dots are cut off and the rest must begin the output. Dots in the middle, as
    // in "[OPTION]...", are compared as they stand.
    if (c.out.ends_with("..."))
        EXPECT_TRUE(ran.out.starts_with(c.out.substr(0, c.out.size() - 3))) << ran.out;
    else
        EXPECT_EQ(ran.out, c.out);
}

// `--he` and `--cod` show that a long option may be shortened as long as it fits just one. The two
// cases with `-q` expect no output at all: the text is checked and nothing is said.
INSTANTIATE_TEST_SUITE_P(
    Cases, say_habits,
    ::testing::Values(Habit{"short_help", {"-h"}, "", "Usage: slogofon-say [OPTION]... [TEXT]...\n..."},
                      Habit{"long_help", {"--help"}, "", "Usage: slogofon-say [OPTION]... [TEXT]...\n..."},
                      Habit{"abbreviated_help", {"--he"}, "", "Usage: slogofon-say [OPTION]... [TEXT]...\n..."},
                      Habit{"short_version", {"-V"}, "", "slogofon-say 1.0.0\n"},
                      Habit{"long_version", {"--version"}, "", "slogofon-say 1.0.0\n"},
                      Habit{"dash_dash_ends_the_options", {"--codes", "--", "-w"}, "", "-w\n"},
                      Habit{"dash_is_standard_input", {"--codes", "-"}, "мир\n", "мир\n"},
                      Habit{"file_dash_is_standard_input", {"--codes", "-f", "-"}, "мир\n", "мир\n"},
                      Habit{"options_after_the_text", {"мир", "--codes"}, "", "мир\n"},
                      Habit{"abbreviated_option", {"--cod", "мир"}, "", "мир\n"},
                      Habit{"value_after_equals", {"--codes", "--file=-"}, "мир\n", "мир\n"},
                      Habit{"codes_of_a_last_line_without_a_newline", {"--codes"}, "мир\nдом", "мир\nдом\n"},
                      Habit{"quiet_checks_and_says_nothing", {"-q", "мир"}, "", ""},
                      Habit{"quiet_checks_standard_input", {"--quiet"}, "мир\nдом\n", ""}),
    [](const auto &info) { return info.param.name; });

TEST(say_options, HelpIntoAFullDiskFails)
{
    Launch launch = launchOf({"--help"});
    // On Linux each write to this device fails as if the disk were full. Buffered output meets
    // that only when it is flushed, so the program has to check the flush before it ends with
    // success.
    launch.outputTo = "/dev/full";
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: cannot write standard output: No space left on device"});
}

// ---- The examples of the documents ----

// The commands of the README's command-line section and of the manual
// page's EXAMPLES, as a user would paste them.
std::vector<std::string> readmeExamples()
{
    std::istringstream readme(readFile(SLOGOFON_README));
    std::vector<std::string> commands;
    bool section = false, block = false;
    for (std::string line; std::getline(readme, line);) {
        // Any line that starts with "#" decides anew whether the section is open, inside a code
        // block too, so a shell comment on a line of its own there would end the section.
        if (line.starts_with("#"))
            section = line == "### On the command line";
        else if (section && line.starts_with("```"))
            block = !block;
        else if (section && block && line.starts_with("slogofon-say")) {
            // Cuts the remark after a command and then the spaces before it: "slogofon-say мир   #
            // aloud" gives "slogofon-say мир". Without a remark `find` gives `npos` and the line
            // stays whole.
            line = line.substr(0, line.find(" #"));
            commands.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        }
    }
    return commands;
}

std::vector<std::string> manualExamples()
{
    std::istringstream manual(readFile(SLOGOFON_MAN_PAGE));
    std::vector<std::string> commands;
    bool section = false;
    std::string previous;
    for (std::string line; std::getline(manual, line); previous = line) {
        // Each `.SH` line opens or closes the section, so only commands under EXAMPLES are taken.
        if (line.starts_with(".SH"))
            section = line == ".SH EXAMPLES";
        else if (section && previous == ".TP" && line.starts_with(".B ")) {
            // Removes the ".B " in front of the command.
            std::string command = line.substr(3);
            // Roff writes a dash as "\\-"; the plain dash is put back so that the command reads as
            // in the README and can be run.
            for (std::size_t at = command.find("\\-"); at != std::string::npos; at = command.find("\\-"))
                command.replace(at, 2, "-");
            commands.push_back(command);
        }
    }
    return commands;
}

TEST(say_documents, ReadmeAndManualPageGiveTheSameExamples)
{
    const std::vector<std::string> readme = readmeExamples();
    // Two empty lists would be equal too, so this catches a heading or a layout that the readers
    // above no longer recognise. The comparison after it covers the order of the examples as well
    // as their words.
    EXPECT_GE(readme.size(), 4u);
    EXPECT_EQ(readme, manualExamples());
}

// Each example run as a user runs it: in a folder with the files it names,
// a home with its own recordings, the default set, speech on the dummy driver.
TEST(say_documents, ExamplesRunAsTheyStand)
{
    const TempFolder temp;
    // The program's own folder goes first in PATH below, so the bare name in an example means the
    // program under test and not one installed on the machine.
    const fs::path build = fs::path(SLOGOFON_SAY).parent_path();
    fs::create_directories(temp.path() / "home" / "my-voice");
    // A link to the default set of the build, so that an example that names a voice in the user's
    // home finds real recordings.
    fs::create_directory_symlink(build / "share" / "slogofon" / "sounds", temp.path() / "home" / "my-voice" / "sounds");
    fs::create_directory(temp.path() / "work");
    std::ofstream(temp.path() / "work" / "letter.txt") << "Дорогой друг,\nпривет!\n";
    std::ofstream(temp.path() / "work" / "poem.txt") << "Мороз!\n";
    std::ofstream(temp.path() / "work" / "old.txt") << "\xcf\xf0\xe8\xe2\xe5\xf2\n"; // привет in Windows-1251
    // All the examples run in one folder in the order of the README, and the files they write stay
    // there for the checks at the end.
    for (const std::string &command : readmeExamples()) {
        Launch launch = launchOf({"-c", command}, "", temp.path() / "work");
        launch.program = "/bin/sh";
        launch.env = {{"HOME", (temp.path() / "home").string()},
                      {"PATH", build.string() + ":/usr/bin:/bin"},
                      {"SDL_AUDIODRIVER", "dummy"}};
        const Ran ran = run(launch);
        EXPECT_EQ(ran.status, 0) << command << ": " << ran.err;
        EXPECT_EQ(ran.err, "") << command;
        // The examples that print codes are all expected to give this one line; another example of
        // that kind would need its own expected text here.
        if (command.find("--codes") != std::string::npos) {
            EXPECT_EQ(ran.out, "привет-мир\n") << command;
        }
    }
    // These names come from the README's examples. Changing a file name there means changing it
    // here.
    EXPECT_TRUE(fs::exists(temp.path() / "work" / "привет.flac"));
    EXPECT_TRUE(fs::exists(temp.path() / "work" / "letter.wav"));
    EXPECT_TRUE(fs::exists(temp.path() / "work" / "old.ogg"));
}

// ---- Where the recordings come from ----

// The render of "а" with the tones in `folder` is the one tone: its first
// sample tells which recordings were used.
std::int16_t firstSampleOf(const Ran &ran, const fs::path &wav)
{
    EXPECT_EQ(ran.status, 0) << ran.err;
    const auto parsed = parseWav(readFile(wav));
    // A file that cannot be read gives 0, which is not a value that the callers look for, so they
    // fail as well.
    return parsed && !parsed->samples.empty() ? parsed->samples[0] : std::int16_t{0};
}

TEST(say_recordings, SoundsHereComeFirst)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "sounds");
    // There is no `--sounds` here, so the program has to find the folder in its working directory
    // by itself.
    const Ran ran = run(launchOf({"-w", "out.wav", "а"}, "", temp.path()));
    EXPECT_EQ(firstSampleOf(ran, temp.path() / "out.wav"), static_cast<std::int16_t>(kAmplitude));
}

// A sounds/ here that is a link is the user's voice even when the link
// leads nowhere (a drive not mounted): its recordings are named as missing,
// where the default set was spoken in its place with nothing said.
TEST(say_recordings, SoundsLinkThatLeadsNowhereIsTakenAsItIs)
{
    const TempFolder temp;
    fs::create_directory_symlink(temp.path() / "unmounted" / "sounds", temp.path() / "sounds");
    const Ran ran = run(launchOf({"-w", "out.wav", "а"}, "", temp.path()));
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.errLines(),
              std::vector<std::string>{"slogofon-say: Cannot open \"sounds/а.wav\": No such file or directory."});
    // Once it leads somewhere, it is spoken from.
    const Tones tones(temp.path() / "unmounted" / "sounds");
    EXPECT_EQ(firstSampleOf(run(launchOf({"-w", "out.wav", "а"}, "", temp.path())), temp.path() / "out.wav"),
              static_cast<std::int16_t>(kAmplitude));
}

TEST(say_recordings, BuildTreeFallsBackOnTheSourceTree)
{
    const TempFolder temp;
    // The working folder has no `sounds`, so real recordings are used. Their samples are not known
    // to the test, which therefore asks only that the file is not silent.
    const Ran ran = run(launchOf({"-w", "out.wav", "--rate=44100", "--channels=2", "привет"}, "", temp.path()));
    EXPECT_EQ(ran.status, 0) << ran.err;
    const auto wav = parseWav(readFile(temp.path() / "out.wav"));
    ASSERT_TRUE(wav);
    EXPECT_TRUE(std::any_of(wav->samples.begin(), wav->samples.end(), [](std::int16_t s) { return s != 0; }));
}

// An installed copy of the program: bin/slogofon-say and its sound part
// under `prefix`, as the package lays them out.
Launch installedUnder(const fs::path &prefix, const fs::path &work)
{
    // The folders are made first because `copy_file` does not create them. The binary is copied,
    // not linked, so that the place it runs from is really under `prefix`.
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / SLOGOFON_SOUND_PART_DIR);
    fs::copy_file(SLOGOFON_SAY, prefix / "bin" / "slogofon-say");
    fs::copy_file(fs::path(SLOGOFON_SAY).parent_path() / "slogofon-say-sound.so",
                  prefix / SLOGOFON_SOUND_PART_DIR / "slogofon-say-sound.so");
    fs::create_directories(work);
    Launch launch = launchOf({}, "", work);
    launch.program = (prefix / "bin" / "slogofon-say").string();
    return launch;
}

// Installed as the package lays it out: bin/slogofon-say, its sound part in
// lib/<multiarch>/slogofon, share/slogofon/sounds.
TEST(say_recordings, InstalledProgramFindsItsShareFolder)
{
    // The installation is taken apart step by step: first whole, then without its recordings, then
    // without its sound part too. Each step relies on what the one before removed, so the order
    // matters.
    const TempFolder temp;
    const fs::path prefix = temp.path() / "usr";
    Launch launch = installedUnder(prefix, temp.path() / "work");
    const Tones tones(prefix / "share" / "slogofon" / "sounds");
    launch.args = {"-w", "out.wav", "а"};
    EXPECT_EQ(firstSampleOf(run(launch), temp.path() / "work" / "out.wav"), static_cast<std::int16_t>(kAmplitude));

    // Neither the working folder nor the installation has recordings now. That is status 1, a
    // failure at work, and not 2, which is kept for bad options and bad input.
    fs::remove_all(prefix / "share");
    const Ran none = run(launch);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.errLines(), std::vector<std::string>{"slogofon-say: no recordings: there is no sounds/ here and "
                                                        "none installed; name a folder with --sounds DIR"});
    // An empty text needs no recordings.
    launch.args = {"-w", "empty.wav", ""};
    EXPECT_EQ(run(launch).status, 0);

    // The codes, the help and the version need no sound part, and so load no sound library.
    fs::remove_all(prefix / "lib");
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--codes", "мир"},
                                                 std::vector<std::string>{"--help"}, std::vector<std::string>{"-V"}}) {
        launch.args = args;
        const Ran ran = run(launch);
        EXPECT_EQ(ran.status, 0) << args.front() << ": " << ran.err;
        EXPECT_EQ(ran.err, "");
    }
    // Naming a folder settles the question of the recordings, which were removed above, so the
    // missing sound part is the one thing left to report.
    launch.args = {"-w", "out.wav", "--sounds", ".", "а"};
    const Ran render = run(launch);
    EXPECT_EQ(render.status, 1);
    EXPECT_EQ(render.errLines(), std::vector<std::string>{
                                     "slogofon-say: the sound part slogofon-say-sound.so is not installed beside the program"});
}

// A voice is a folder <data>/voices/NAME holding sounds/; the default set is <data>/sounds.
TEST(say_recordings, VoicesAreListedAndChosenByName)
{
    const TempFolder temp;
    const fs::path data = temp.path() / "usr" / "share" / "slogofon";
    Launch launch = installedUnder(temp.path() / "usr", temp.path() / "work");
    const Tones standard(data / "sounds");
    // Each voice's "а" is another tone: the first sample tells which was used.
    for (const auto &[name, frequency] : {std::pair{"low", 110.0}, std::pair{"high", 880.0}}) {
        fs::create_directories(data / "voices" / name / "sounds");
        std::vector<std::int16_t> samples = toneSamples({"а", frequency});
        // Marks both sides of the first frame, which is what `firstSampleOf` reads. `name` is a
        // `const char *`, so one side must be a `std::string` for the text to be compared and not
        // the pointers.
        samples[0] = samples[1] = name == std::string("low") ? 1111 : 2222;
        std::ofstream(data / "voices" / name / "sounds" / "а.wav", std::ios::binary)
            << wav_fixture::pcm16Wav(samples, kRate, 2);
    }
    // A folder without `sounds` in it is not a voice: it must be missing from the list and be
    // refused by name further down.
    fs::create_directories(data / "voices" / "no-sounds-folder");

    launch.args = {"--list-voices"};
    const Ran list = run(launch);
    EXPECT_EQ(list.status, 0) << list.err;
    // The default set comes first and has a star, as the one used when no voice is named.
    EXPECT_EQ(list.out, "default *\nhigh\nlow\n");
    launch.args = {"--list-voices", "--verbose"};
    const Ran verbose = run(launch);
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    // Fields are separated by tabs. The 6 is the number of recordings that `Tones` writes, so
    // adding a tone to the fixture changes it.
    EXPECT_EQ(verbose.out, "default *\t" + data.string() + "/sounds\t6 codes\n" + "high\t" + data.string() +
                               "/voices/high/sounds\t1 codes\n" + "low\t" + data.string() +
                               "/voices/low/sounds\t1 codes\n");

    const fs::path out = temp.path() / "work" / "out.wav";
    // All four renders write the same file, so each is read before the next one starts.
    launch.args = {"--voice", "low", "-w", "out.wav", "а"};
    EXPECT_EQ(firstSampleOf(run(launch), out), 1111);
    launch.args = {"--voice=high", "-w", "out.wav", "а"};
    EXPECT_EQ(firstSampleOf(run(launch), out), 2222);
    launch.args = {"-w", "out.wav", "а"};
    EXPECT_EQ(firstSampleOf(run(launch), out), static_cast<std::int16_t>(kAmplitude));
    launch.args = {"--voice", "default", "-w", "out.wav", "а"};
    EXPECT_EQ(firstSampleOf(run(launch), out), static_cast<std::int16_t>(kAmplitude));

    // An unknown name, a name that is a path out of the voices' folder, and a folder without
    // recordings all get the same answer, which lists the voices that can be chosen.
    for (const char *name : {"none", "../sounds", "no-sounds-folder"}) {
        launch.args = {"--voice", name, "-w", "other.wav", "а"};
        const Ran ran = run(launch);
        EXPECT_EQ(ran.status, 2) << name;
        EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: there is no voice '" + std::string(name) +
                                                           "'; the voices are: high, low"});
        EXPECT_FALSE(fs::exists(temp.path() / "work" / "other.wav"));
    }
}

// The same binary wherever the tree is: nothing in any of the programs names
// the folders it was built in.
TEST(say_recordings, ProgramNamesNoBuildFolder)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a sanitizer build keeps source locations of its own, for its reports";
#endif
    const fs::path build = fs::path(SLOGOFON_SAY).parent_path();
    for (const fs::path &file :
         {fs::path(SLOGOFON_SAY), build / "slogofon-say-sound.so", build / "slogofon-record", build / "slogofon"}) {
        const std::string bytes = readFile(file);
        // An empty or unreadable file would contain no folder names either and would pass the
        // searches below.
        ASSERT_GT(bytes.size(), 10000u) << file;
        EXPECT_EQ(bytes.find(SLOGOFON_SOURCE_DIR), std::string::npos) << file << " names the source folder";
        EXPECT_EQ(bytes.find(build.string()), std::string::npos) << file << " names the build folder";
    }
}

// ---- Huge and odd text ----

class say_hostile : public ::testing::TestWithParam<HostileLine> {};

TEST_P(say_hostile, LineGivesItsWholeSoundString)
{
    const HostileLine &line = GetParam();
    const Ran ran = run(launchOf({"--codes"}, line.utf8 + "\n"));
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.out, convert::encodeUtf8(line.sounds) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, say_hostile, ::testing::ValuesIn(hostileLines()),
                         [](const auto &info) { return std::string(info.param.name); });

// As a text on the command line, and, where it is one line, as a line read.
class say_decomposed : public ::testing::TestWithParam<DecomposedText> {};

TEST_P(say_decomposed, IsHeardAsTheComposedLetters)
{
    const DecomposedText &text = GetParam();
    const Ran argument = run(launchOf({"--codes", text.utf8}));
    EXPECT_EQ(argument.status, 0);
    EXPECT_EQ(argument.err, "");
    EXPECT_EQ(argument.out, text.sounds + "\n");
    if (text.utf8.find_first_of("\r\n") == std::string::npos) {
        const Ran line = run(launchOf({"--codes"}, text.utf8 + "\n"));
        EXPECT_EQ(line.status, 0);
        EXPECT_EQ(line.out, text.sounds + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, say_decomposed, ::testing::ValuesIn(decomposedTexts()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(say_huge, MegabyteLineLosesNothing)
{
    const std::string text = megabyteOfProse();
    // The expected codes come from the fixture and not from converting the text here, so the
    // program is not compared with itself.
    const std::string codes = convert::encodeUtf8(megabyteOfProseSounds());
    const Ran ran = run(launchOf({"--codes"}, text + "\n"));
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    // Compared whole, but not printed whole when it differs.
    EXPECT_TRUE(ran.out == codes + "\n") << ran.out.size() << " bytes out, " << codes.size() + 1 << " expected";
}

// A line longer than a piece of reading: named with the byte it goes wrong
// at, counted over the whole line, and the lines after it said. What was
// written of its codes before the bad byte ends its own output line.
TEST(say_huge, LongLineNotUtf8IsNamedByItsByte)
{
    std::string line;
    std::string codes;
    while (line.size() < 1'000'000) {
        line += "ма";
        codes += "ма";
    }
    const Ran ran = run(launchOf({"--codes"}, line + "\xFF\nпапа\n"));
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, "slogofon-say: line 1: not valid UTF-8 (byte " + std::to_string(line.size() + 1) + ")\n");
    ASSERT_TRUE(ran.out.ends_with("\nпапа\n")) << ran.out.size() << " bytes out";
    const std::string first = ran.out.substr(0, ran.out.size() - std::string("\nпапа\n").size());
    EXPECT_TRUE(codes.starts_with(first)) << "the codes of the line's start, and no others";
}

// A long line read in pieces, its letters of two bytes cut nowhere, through
// --latin too, which reads each piece as text of its own.
TEST(say_huge, LongLineInPiecesKeepsEveryLetter)
{
    std::string line;
    std::string codes;
    // Odd, so that the pieces of reading fall inside letters.
    line += "ы";
    codes += "ы";
    while (line.size() < 1'000'000) {
        line += " мама";
        codes += "-мама";
    }
    for (const auto &options : {std::vector<std::string>{"--codes"}, std::vector<std::string>{"--codes", "--latin"}}) {
        const Ran ran = run(launchOf(options, "x" + line + "\n"));
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        EXPECT_TRUE(ran.out.substr(ran.out.find("ы")) == codes + "\n") << ran.out.size() << " bytes out";
    }
}

// 90,000 codes take 7.5 hours; a WAV file holds 6 h 45 min of this sound.
TEST(say_huge, RenderLongerThanAWavFileHoldsIsRefusedBeforeAnyWork)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // 90,000 codes at 300 ms are 27,000 s, or 450 minutes. A WAV file gives its size in 32 bits;
    // at 44100 Hz in 16-bit stereo, 176,400 bytes a second, that is about 24,347 s, or 405 whole
    // minutes.
    const Ran ran = run(launchOf({"--sounds", "tones", "-w", "out.wav"}, repeated("аб", 45000) + "\n", temp.path()));
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: the text is too long for one WAV file "
                                                       "(90000 codes; a WAV file holds at most 405 minutes; FLAC "
                                                       "has no such limit)"});
    EXPECT_FALSE(fs::exists(temp.path() / "out.wav"));
}

struct Coming {
    const char *name;
    std::vector<std::string> args;
    std::string output; // what -w names: "-", a file, or nothing
    int status;
    std::string told; // on standard error
    bool bad = false; // a line that is not text at the end
};

void PrintTo(const Coming &c, std::ostream *out) { *out << c.name; }

// The length and an FNV-1a hash of `file`, read a block at a time: what
// two large files are compared by.
std::string digestOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::uint64_t hash = 14695981039346656037u;
    std::size_t size = 0;
    std::vector<char> block(std::size_t{1} << 16);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            hash = (hash ^ static_cast<unsigned char>(block[static_cast<std::size_t>(i)])) * 1099511628211u;
        size += static_cast<std::size_t>(in.gcount());
    }
    return std::to_string(size) + " bytes, hash " + std::to_string(hash);
}

class say_coming : public ::testing::TestWithParam<Coming> {};

// A text longer than is held whole (over a million codes), piped into a
// render or a check, which take it as it comes: the same file, status and
// messages as the same text in a file, which is read twice; a line that is
// not text at its end, or a text too long for a WAV file, keeps the old file.
TEST_P(say_coming, PipedLongTextIsSoundedAsFromAFile)
{
    const Coming &c = GetParam();
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    {
        std::ofstream text(temp.path() / "long.txt", std::ios::binary);
        text << repeated("аб вг\n", 180000) << (c.bad ? "\xff\n" : "");
    }
    std::vector<std::string> args = {"--sounds", "tones"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (!c.output.empty())
        args.insert(args.end(), {"-w", c.output});
    std::vector<Ran> runs;
    std::vector<std::string> written;
    for (const bool piped : {false, true}) {
        const std::string what = piped ? "piped" : "from a file";
        if (!c.output.empty() && c.output != "-")
            std::ofstream(temp.path() / c.output) << "old";
        Launch launch = launchOf(args, "", temp.path());
        if (piped) {
            launch.program = "/bin/sh";
            launch.args.insert(launch.args.begin(), {"-c", "cat long.txt | \"$0\" \"$@\"", SLOGOFON_SAY});
        } else {
            launch.inputFrom = (temp.path() / "long.txt").string();
        }
        runs.push_back(run(launch));
        EXPECT_EQ(runs.back().status, c.status) << what << ": " << runs.back().err;
        EXPECT_NE(runs.back().err.find(c.told), std::string::npos) << what << ": " << runs.back().err;
        if (c.output.empty() || c.output == "-") {
            EXPECT_EQ(runs.back().out.empty(), c.output.empty()) << what;
            written.push_back(std::to_string(runs.back().out.size()) + " bytes out");
        } else {
            written.push_back(digestOf(temp.path() / c.output));
            if (c.status != 0) {
                EXPECT_EQ(readFile(temp.path() / c.output), "old") << what;
            } else {
                EXPECT_GT(fs::file_size(temp.path() / c.output), 1000u) << what;
            }
        }
    }
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_TRUE(runs[1].out == runs[0].out) << "piped and from a file";
    EXPECT_EQ(written[1], written[0]) << "piped, and from a file";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, say_coming,
    ::testing::Values(
        Coming{"rendered", {"--rate", "8000", "--channels", "1", "-a", "0", "-s", "20", "-t", "flac"}, "-", 0, ""},
        Coming{"rendered_into_wav", {"--rate", "8000", "--channels", "1", "-s", "20"}, "out.wav", 0, ""},
        Coming{"too_long_for_wav",
               {},
               "out.wav",
               2,
               "too long for one WAV file (1079999 codes; a WAV file holds at most 405 minutes"},
        Coming{"checked", {"-q"}, "", 0, ""},
        Coming{"bad_line_keeps_the_old_file",
               {"--rate", "8000", "--channels", "1", "-a", "0", "-s", "20"},
               "out.flac",
               2,
               "line 180001: not valid UTF-8",
               true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(say_huge, InputOverSixtyFourMiBIsRefused)
{
    const TempFolder temp;
    std::ofstream(temp.path() / "big.txt").close();
    fs::resize_file(temp.path() / "big.txt", (std::uintmax_t{64} << 20) + 1); // sparse: no disk needed
    // The file is one byte over the limit, the smallest size for which the message is true.
    const Ran ran = run(launchOf({"--codes", "-f", "big.txt"}, "", temp.path()));
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: big.txt: longer than 64 MiB"});
    EXPECT_EQ(ran.out, "");
}

// ---- Speaking, on SDL's dummy driver, which takes sound in real time ----

Launch speaking(const fs::path &folder, std::vector<std::string> args)
{
    // Put in front, so that the options and the text of the caller keep their order after it.
    args.insert(args.begin(), {"--sounds", folder.string()});
    Launch launch = launchOf(args);
    launch.env = {{"SDL_AUDIODRIVER", "dummy"}};
    return launch;
}

TEST(say_speak, ReturnsWhenTheLastRecordingHasEnded)
{
    const TempFolder temp;
    const Tones tones(temp.path());
    const Ran ran = run(speaking(temp.path(), {"абв"}));
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.out, "");
    // в starts at 600 ms and sounds for 700.
    EXPECT_GE(ran.took, 1300ms);
}

TEST(say_speak, FailingCodeIsReportedOnceAndTheRunGoesOn)
{
    const TempFolder temp;
    const Tones tones(temp.path(), {"б"});
    const Ran ran = run(speaking(temp.path(), {"абв"}));
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: Cannot open \"" + temp.path().string() +
                                                       "/б.wav\": No such file or directory."});
    EXPECT_GE(ran.took, 1300ms) << "the codes after it were played";
}

TEST(say_speak, EmptyInputSpeaksNothing)
{
    // No recordings are written here on purpose of the check: if the empty line were taken for a
    // pause, the recording of the pause would be missing and an error would appear.
    const TempFolder temp;
    Launch launch = speaking(temp.path(), {});
    launch.input = "\n";
    const Ran ran = run(launch);
    // A lone line break is an empty line: nothing to say, not a pause.
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
}

TEST(say_speak, CtrlCStopsAtOnceWithStatus130)
{
    const TempFolder temp;
    const Tones tones(temp.path());
    // Twenty codes last 19 * 300 + 700 = 6400 ms, so at 800 ms the run is well under way and far
    // from its end.
    Launch launch = speaking(temp.path(), {"абвгабвгабвгабвгабвг"});
    launch.interruptAfter = 800ms;
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 130);
    EXPECT_EQ(ran.err, "");
    // Twenty codes would take over six seconds.
    EXPECT_LT(ran.took, 3000ms);
}

// -q checks the recordings as a render does: a code with none is named,
// with how many times it was needed, and the status says so; speaking and
// rendering the same text tell the same.
TEST(say_speak, QuietNamesCodesWithoutARecording)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    const std::vector<std::string> missing = {
        "slogofon-say: Cannot open \"tones/\U0001F600.wav\": No such file or directory (needed 2 times)"};
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-q", "--sounds", "tones", "а\U0001F600б\U0001F600"},
          std::vector<std::string>{"-w", "out.wav", "--sounds", "tones", "а\U0001F600б\U0001F600"}}) {
        Launch launch = launchOf(args, "", temp.path());
        launch.env["SDL_AUDIODRIVER"] = "no_such_driver";
        const Ran ran = run(launch);
        EXPECT_EQ(ran.status, 1) << args.front();
        EXPECT_EQ(ran.errLines(), missing) << args.front();
    }
    const Ran whole = run(launchOf({"-q", "--sounds", "tones", "аб"}, "", temp.path()));
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
}

TEST(say_speak, NoSoundCardIsReportedOnce)
{
    const TempFolder temp;
    const Tones tones(temp.path());
    Launch launch = speaking(temp.path(), {"абв"});
    launch.env["SDL_AUDIODRIVER"] = "no_such_driver";
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 1);
    // Fatal, because `front()` below needs a line. All three codes would fail without a device,
    // but the cause is the same and is told once.
    ASSERT_EQ(ran.errLines().size(), 1u) << ran.err;
    // Between the fixed beginning and the fixed end stands the reason that the sound library
    // gives, which can differ from one version to another, so only the two ends are compared.
    EXPECT_EQ(ran.errLines().front().rfind("slogofon-say: No audio device: ", 0), 0u) << ran.err;
    EXPECT_TRUE(ran.errLines().front().ends_with("; to write the sound into a file instead, use -w FILE")) << ran.err;
}

// -q makes no sound: it needs no sound card, and checks the text all the same.
TEST(say_speak, QuietNeedsNoSoundCard)
{
    const TempFolder temp;
    const Tones tones(temp.path());
    Launch launch = speaking(temp.path(), {"-q", "абв"});
    launch.env["SDL_AUDIODRIVER"] = "no_such_driver";
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    // Replaces all the arguments, the good folder among them. Being quiet does not excuse a folder
    // that is not there: it is refused with status 2, as it would be when speaking.
    launch.args = {"-q", "--sounds", "no-such-folder", "абв"};
    EXPECT_EQ(run(launch).status, 2);
}

// Standard input through a pipe that the test writes: each piece after its
// wait; the pipe is closed after the last one, or once the program has
// ended when `holdOpen`.
class PipeWriter {
public:
    PipeWriter(const fs::path &fifo, std::vector<std::pair<std::chrono::milliseconds, std::string>> pieces,
               bool holdOpen = false)
        : thread_([this, fifo, pieces = std::move(pieces), holdOpen] {
              // Opening a FIFO for writing waits until someone opens it for reading. This is why
              // it is done on a thread of its own, and why the waits count from when the program
              // opens its input and not from when it is started.
              const int fd = ::open(fifo.c_str(), O_WRONLY);
              for (const auto &[wait, piece] : pieces) {
                  std::this_thread::sleep_for(wait);
                  if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                      break;
              }
              // While the write end is open, the reader sees no end of input and keeps waiting for
              // a line.
              while (holdOpen && !done_)
                  std::this_thread::sleep_for(10ms);
              ::close(fd);
          })
    {
    }
    ~PipeWriter()
    {
        // The flag goes first: with `holdOpen` the thread leaves its loop only once it is set, and
        // `join` would otherwise wait forever.
        done_ = true;
        thread_.join();
    }

private:
    // Declared before `thread_`, because members are made in this order and the thread, which
    // reads the flag, runs as soon as it is made.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

Launch speakingFrom(const TempFolder &temp, const Tones &, std::vector<std::string> args = {})
{
    // The FIFO has to exist before a `PipeWriter` opens it, so a test calls this function first,
    // then makes the writer, then runs the program. The recordings are expected in `tones` beside
    // it.
    const fs::path fifo = temp.path() / "input";
    ::mkfifo(fifo.c_str(), 0600);
    Launch launch = speaking(temp.path() / "tones", std::move(args));
    launch.inputFrom = fifo.string();
    return launch;
}

// A line is spoken when it comes, not once the input ends: "а б в" (five
// codes, 1.9 s) has been said by the time "г" comes, and the program ends
// a recording after it; read whole first, it would take 2.5 s more.
TEST(say_stream, EachLineIsSpokenAsItComes)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    Launch launch = speakingFrom(temp, tones);
    const PipeWriter writer(temp.path() / "input", {{0ms, "а б в\n"}, {2500ms, "г\n"}});
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    // г comes at 2500 ms and sounds for 700, which gives the 3200. Reading everything first would
    // mean seven codes started at 2500 ms, ending at 2500 + 6 * 300 + 700 = 5000, well over the
    // upper limit.
    EXPECT_GE(ran.took, 3200ms);
    EXPECT_LT(ran.took, 4300ms);
}

// Ctrl+C while it waits for a line ends it at once.
TEST(say_stream, CtrlCWhileWaitingForALine)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    Launch launch = speakingFrom(temp, tones);
    launch.interruptAfter = 1500ms;
    // The а is over after 700 ms, so at 1500 ms the program is only waiting. The pipe must be held
    // open for that; if it were closed, the program would have ended by itself before the signal.
    const PipeWriter writer(temp.path() / "input", {{0ms, "а\n"}}, true);
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 130);
    EXPECT_EQ(ran.err, "");
    EXPECT_LT(ran.took, 2500ms);
}

// A line that is not text is named and left out; the others are spoken,
// and the status says that one was not.
TEST(say_stream, LineThatIsNotTextIsNamed)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    Launch launch = speakingFrom(temp, tones);
    // The last piece has no line break, so it becomes a line only when the pipe is closed.
    const PipeWriter writer(temp.path() / "input", {{0ms, "а\n"}, {300ms, "\xFF\n"}, {100ms, "б"}});
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.errLines(), std::vector<std::string>{"slogofon-say: line 2: not valid UTF-8 (byte 1)"});
}

// Lines come far faster than they are spoken: the program reads only a
// little ahead, and the writer waits on the pipe rather than the program's
// memory holding all it wrote.
TEST(say_stream, FastWriterWaitsOnThePipe)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    Launch launch = speakingFrom(temp, tones);
    launch.interruptAfter = 3000ms;
    // A write after the program has ended fails, rather than ending the test.
    std::signal(SIGPIPE, SIG_IGN);
    std::atomic<std::size_t> written{0};
    std::thread writer([&] {
        const int fd = ::open((temp.path() / "input").c_str(), O_WRONLY);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        std::string lines;
        while (lines.size() < 65536)
            lines += "а б\n";
        // 32 MiB, or as much as the pipe takes before the program is interrupted.
        while (written < (std::size_t{32} << 20)) {
            const ssize_t put = ::write(fd, lines.data(), lines.size());
            if (put > 0)
                written += static_cast<std::size_t>(put);
            else if (errno != EAGAIN)
                break;
            else
                std::this_thread::sleep_for(5ms);
        }
        ::close(fd);
    });
    const Ran ran = run(launch);
    writer.join();
    EXPECT_EQ(ran.status, 130) << ran.err;
    EXPECT_LT(written.load(), std::size_t{1} << 20) << "the program read all it was given";
}

TEST(say_render_interrupt, CtrlCDuringALongRenderLeavesNoFile)
{
    const TempFolder temp;
    const Tones tones(temp.path() / "tones");
    // Five hours of codes: still rendering when the signal comes.
    std::string text;
    // Each round adds three codes, а, б and a pause: 60,000 codes at 300 ms are 18,000 s, or 300
    // minutes. That is long, but still below the 405 minutes at which a WAV render is refused
    // before it starts.
    for (int i = 0; i < 20000; ++i)
        text += "аб ";
    std::ofstream(temp.path() / "long.txt") << text;
    Launch launch = launchOf({"-w", "out.wav", "--sounds", "tones", "-f", "long.txt"}, "", temp.path());
    // Sent once the render is under way, however fast the machine: its temporary file is open.
    launch.whenChild = [&temp](pid_t child) { return writesTemporaryIn(child, temp.path()); };
    const Ran ran = run(launch);
    EXPECT_EQ(ran.status, 130) << ran.err;
    EXPECT_EQ(ran.err, "");
    EXPECT_TRUE(fs::exists(temp.path() / "long.txt"));
    // Counts everything in the folder, so a temporary file left behind under any name would be
    // noticed, not just `out.wav`.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2)
        << "only the recordings and the text";
}

// Ctrl+C while a piped text is still coming, before any work: a short one
// being read whole, and one longer than is held that a WAV file is to
// take, being read to its end. The program ends by it, with no file.
TEST(say_render_interrupt, CtrlCWhileAPipedTextComesLeavesNoFile)
{
    for (const std::size_t lines : {std::size_t{1}, std::size_t{180000}}) {
        const TempFolder temp;
        const Tones tones(temp.path() / "tones");
        Launch launch = speakingFrom(temp, tones, {"-w", "out.wav"});
        launch.cwd = temp.path();
        launch.interruptAfter = 1000ms;
        // A write after the program has ended fails, rather than ending the test.
        std::signal(SIGPIPE, SIG_IGN);
        // Written, and held open until the program has ended.
        std::thread writer([&] {
            const int fd = ::open((temp.path() / "input").c_str(), O_WRONLY);
            const std::string text = repeated("аб вг\n", static_cast<int>(lines));
            for (std::size_t at = 0; at < text.size();) {
                const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
                if (wrote <= 0)
                    break;
                at += static_cast<std::size_t>(wrote);
            }
            while (::access((temp.path() / "done").c_str(), F_OK) != 0)
                std::this_thread::sleep_for(10ms);
            ::close(fd);
        });
        const Ran ran = run(launch);
        std::ofstream(temp.path() / "done").close();
        writer.join();
        EXPECT_EQ(ran.status, 130) << lines << " lines: " << ran.err;
        EXPECT_EQ(ran.err, "") << lines << " lines";
        EXPECT_FALSE(fs::exists(temp.path() / "out.wav")) << lines << " lines";
    }
}

} // namespace
