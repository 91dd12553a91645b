// One recording read from its file and decoded into the mix's format: every
// format libsndfile reads opens, and every file that cannot be played is
// refused with the file's name and why. The one place where what a
// recording's decoding refuses is tested.

#include "playback/playback_error.h"
#include "playback/recording.h"
#include "playback/sound_file_reader.h"
#include "temp_folder.h"
#include "wav_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using playback::MixFormat;
using playback::PlaybackError;
using playback::Recording;
using playback::SoundFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using wav_fixture::Format;
using wav_fixture::toneWav;
using wav_fixture::wavFile;

constexpr MixFormat kMix{44100, 2};
const Format kPlain{"pcm16 mono 22050", 1, 1, 22050, 16};

// Suites are named after the program so that ctest -R recording_test selects them.
class recording : public ::testing::Test {
protected:
    void write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    SoundFile file(const std::string &name) const { return {folder_, name}; }
    // The words of the failure to open `file`; "opened" when it opens.
    static std::string failureOf(const SoundFile &file)
    {
        try {
            Recording recording(file, kMix);
        } catch (const PlaybackError &error) {
            return error.what();
        }
        return "opened";
    }

    const TempFolder temp_{"recording"};
    const fs::path folder_ = temp_.path();
};

bool holdsSound(const Recording &recording)
{
    const auto samples = recording.samples();
    return std::any_of(samples.begin(), samples.end(), [](std::int16_t v) { return v != 0; });
}

class recording_formats : public recording, public ::testing::WithParamInterface<Format> {};

TEST_P(recording_formats, DecodesIntoTheMixsRateAndLayout)
{
    write("a.wav", toneWav(GetParam(), 1.0));
    const Recording decoded(file("a.wav"), kMix);
    EXPECT_EQ(decoded.format(), kMix);
    // A second of sound, whatever its rate; ADPCM's last block may run a little over.
    EXPECT_NEAR(static_cast<double>(decoded.frames()), kMix.rate, kMix.rate * 0.03);
    EXPECT_TRUE(holdsSound(decoded));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, recording_formats,
    ::testing::Values(kPlain, Format{"pcm16 mono 44100", 1, 1, 44100, 16}, Format{"pcm8 mono", 1, 1, 11025, 8},
                      Format{"pcm16 stereo", 1, 2, 48000, 16}, Format{"pcm24 mono", 1, 1, 44100, 24},
                      Format{"pcm32 stereo", 1, 2, 32000, 32}, Format{"float mono", 3, 1, 44100, 32},
                      Format{"alaw mono", 6, 1, 8000, 8}, Format{"mulaw stereo", 7, 2, 8000, 8},
                      Format{"ima adpcm mono", 0x11, 1, 22050, 4}));

TEST_F(recording, TruncatedRecordingHoldsWhatItHas)
{
    const std::string data = wav_fixture::toneData(kPlain, 2000);
    write("cut.wav", wavFile(kPlain, data, 16000));
    const Recording decoded(file("cut.wav"), kMix);
    EXPECT_NEAR(static_cast<double>(decoded.frames()), 2000.0 * kMix.rate / kPlain.rate, 200);
    EXPECT_TRUE(holdsSound(decoded));
}

TEST_F(recording, FindsItsFileDespiteCase)
{
    write("ы.wav", toneWav(kPlain, 0.2));
    EXPECT_TRUE(holdsSound(Recording(file("Ы.wav"), kMix)));
}

struct BadRecording {
    BadRecording(std::string label, std::function<void(const fs::path &)> make, std::string reason,
                 std::string name = "a.wav", std::string folder = "")
        : label(std::move(label)), make(std::move(make)), reason(std::move(reason)), name(std::move(name)),
          folder(std::move(folder))
    {
    }

    std::string label;
    std::function<void(const fs::path &folder)> make; // makes "a.wav" in the folder
    std::string reason;                               // how the message goes on after the file name
    std::string name;
    std::string folder; // under the test folder; empty for the test folder itself
};

void PrintTo(const BadRecording &bad, std::ostream *out) { *out << bad.label; }

class recording_refused : public recording, public ::testing::WithParamInterface<BadRecording> {};

TEST_P(recording_refused, FailsNamingTheFileAndWhy)
{
    const BadRecording &bad = GetParam();
    if (bad.label == "unreadable" && geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    bad.make(folder_);
    const SoundFile badFile{bad.folder.empty() ? folder_ : folder_ / bad.folder, bad.name};
    EXPECT_THAT(failureOf(badFile), StartsWith("Cannot open \"" + badFile.shownPath() + "\": " + bad.reason));
}

std::function<void(const fs::path &)> bytes(std::string content)
{
    return [content = std::move(content)](const fs::path &folder) { std::ofstream(folder / "a.wav", std::ios::binary) << content; };
}

const std::string kNotPlayable = "not a recording that can be played (";

std::string midiNoteOfTwoHours()
{
    // 480 ticks a quarter note at 120 bpm: 2 h are 14,400 quarters, 0x697800 ticks.
    const std::string track("\x00\x90\x3C\x64" "\x83\xA5\xF0\x00" "\x80\x3C\x00" "\x00\xFF\x2F\x00", 15);
    return std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14) + "MTrk" + std::string("\0\0\0", 3) +
           static_cast<char>(track.size()) + track;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, recording_refused,
    ::testing::Values(
        BadRecording{"missing_file", [](const fs::path &) {}, "No such file or directory"},
        BadRecording{"missing_folder", [](const fs::path &) {}, "No such file or directory", "a.wav", "none"},
        BadRecording{"empty_file", bytes(""), kNotPlayable},
        BadRecording{"riff_header_only", bytes(std::string("RIFF\4\0\0\0WAVE", 12)), kNotPlayable},
        BadRecording{"no_samples", bytes(wavFile(kPlain, "", 0)), kNotPlayable},
        BadRecording{"garbage", bytes(std::string(3000, '\x5A') + "this is not a recording"), kNotPlayable},
        BadRecording{"unknown_encoding", bytes(wavFile(Format{"", 0x1234, 1, 8000, 8}, std::string(800, 'x'), 800)),
                     kNotPlayable},
        // 24 MB of 8-bit 8 kHz sound: 50 minutes, and 1.1 GB once converted to the mix.
        BadRecording{"slow_wave_of_fifty_minutes",
                     bytes(wavFile(Format{"", 1, 1, 8000, 8}, std::string(24'000'000, '\x80'), 24'000'000)),
                     kNotPlayable + "longer than six minutes)"},
        BadRecording{"voc_header_alone", bytes(std::string("Creative Voice File\x1A\x1A\0\x0A\x01\x29\x11", 26)),
                     kNotPlayable},
        BadRecording{"aiff_header_alone", bytes(std::string("FORM\0\0\0\x04" "AIFF", 12)), kNotPlayable},
        // One note held for two hours, in 37 bytes.
        BadRecording{"midi", bytes(midiNoteOfTwoHours()), kNotPlayable},
        BadRecording{"directory", [](const fs::path &folder) { fs::create_directory(folder / "a.wav"); },
                     "Is a directory"},
        BadRecording{"pipe", [](const fs::path &folder) { ASSERT_EQ(mkfifo((folder / "a.wav").c_str(), 0600), 0); },
                     "not a regular file"},
        BadRecording{"link_loop", [](const fs::path &folder) { fs::create_symlink("a.wav", folder / "a.wav"); },
                     "Too many levels of symbolic links"},
        BadRecording{"dangling_link",
                     [](const fs::path &folder) { fs::create_symlink("gone.wav", folder / "a.wav"); },
                     "No such file or directory"},
        BadRecording{"unreadable",
                     [](const fs::path &folder) {
                         std::ofstream(folder / "a.wav") << toneWav(kPlain, 0.1);
                         fs::permissions(folder / "a.wav", fs::perms::none);
                     },
                     "Permission denied"},
        // The file exists below the folder but a name with "/" must not reach it.
        BadRecording{"name_with_slash",
                     [](const fs::path &folder) {
                         fs::create_directory(folder / "sub");
                         std::ofstream(folder / "sub" / "a.wav", std::ios::binary) << toneWav(kPlain, 0.1);
                     },
                     "No such file or directory", "sub/a.wav"},
        // A file of 2 GiB is refused from its size alone, without being read.
        BadRecording{"two_gigabytes",
                     [](const fs::path &folder) {
                         const int fd = ::open((folder / "a.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                         ASSERT_GE(fd, 0);
                         ASSERT_EQ(::ftruncate(fd, off_t{1} << 31), 0) << "no sparse files here";
                         ::close(fd);
                     },
                     kNotPlayable + "too large"}));

TEST_F(recording, ControlCharactersOfANameShowInTheMessage)
{
    // Cut at its NUL, the name would open this file.
    write("a.wav", toneWav(kPlain, 0.1));
    EXPECT_EQ(failureOf(file(std::string("a.wav\0\n.wav", 11))),
              "Cannot open \"" + folder_.string() + "/a.wav\\x00\\x0A.wav\": No such file or directory");
}

TEST_F(recording, GarbageReasonComesFromTheDecoder)
{
    write("a.wav", "this is not a recording at all, only some words");
    try {
        Recording recording(file("a.wav"), kMix);
        FAIL() << "garbage opened";
    } catch (const PlaybackError &error) {
        EXPECT_THAT(error.what(), HasSubstr("(Format not recognised)"));
        // A row of the table, so that the window says it in Russian.
        const std::string shown = error.message().render([](const char *text) {
            return std::string(text) == "Format not recognised" ? std::string("row") : std::string(text);
        });
        EXPECT_THAT(shown, HasSubstr("(row)"));
    }
}

// A recording with a chunk of text beside its sound that claims a part of
// nearly 4 GiB, which loops libsndfile for ever when it reads the text:
// the sound opens as if the chunk were not there, and as it is, even where
// its samples spell a chunk's name.
struct TextChunk {
    std::string label;
    std::string name; // LIST or INFO
    bool beforeFormat;
};

void PrintTo(const TextChunk &chunk, std::ostream *out) { *out << chunk.label; }

class recording_text_chunk : public recording, public ::testing::WithParamInterface<TextChunk> {
protected:
    // The part of ~4 GiB inside a chunk of 100 bytes.
    static std::string chunk(const std::string &name)
    {
        std::string bytes = name;
        wav_fixture::put32(bytes, 100);
        bytes += "abcd";
        wav_fixture::put32(bytes, 0xFFFFFFF8u);
        return bytes + std::string(92, '\0');
    }
    // libsndfile cannot be broken into: a file that hangs it ends the program.
    static std::vector<std::int16_t> samplesWithin(const SoundFile &file, std::chrono::seconds limit)
    {
        auto opening = std::async(std::launch::async, [file] {
            const Recording recording(file, kMix);
            return std::vector<std::int16_t>(recording.samples().begin(), recording.samples().end());
        });
        if (opening.wait_for(limit) != std::future_status::ready) {
            std::fprintf(stderr, "opening %s hangs\n", file.shownPath().c_str());
            std::_Exit(1);
        }
        return opening.get();
    }
};

TEST_P(recording_text_chunk, OpensAsTheSoundAlone)
{
    const Format mono{"pcm16 mono 44100", 1, 1, 44100, 16};
    // "LIST" and "INFO" as samples, then a tone.
    std::string data = "LISTINFO" + wav_fixture::toneData(mono, 4000);
    const std::string clean = wavFile(mono, data, static_cast<std::uint32_t>(data.size()));
    std::string damaged = clean;
    damaged.insert(GetParam().beforeFormat ? 12 : damaged.size(), chunk(GetParam().name));
    write("clean.wav", clean);
    write("damaged.wav", damaged);

    const auto sound = samplesWithin(file("damaged.wav"), std::chrono::seconds(20));
    EXPECT_EQ(sound, samplesWithin(file("clean.wav"), std::chrono::seconds(20)));
    ASSERT_GE(sound.size(), 2u);
    EXPECT_EQ(sound[0], 0x494C); // "LI", left and right
    EXPECT_EQ(sound[1], 0x494C);
}

INSTANTIATE_TEST_SUITE_P(Chunks, recording_text_chunk,
                         ::testing::Values(TextChunk{"list_before_format", "LIST", true},
                                           TextChunk{"list_after_sound", "LIST", false},
                                           TextChunk{"info_before_format", "INFO", true}),
                         [](const auto &info) { return info.param.label; });

TEST_F(recording, ReaderHidesTextChunkNamesWhileOpeningHoweverTheyAreRead)
{
    const std::string bytes = "RIFF\4\0\0\0WAVEfmt LIST\0INFO!";
    write("a.wav", bytes);
    const int fd = ::open((folder_ / "a.wav").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const sf_count_t piece : {1, 2, 3, 5, 64}) {
        playback::SoundFileReader reader{fd, static_cast<sf_count_t>(bytes.size())};
        const auto readAll = [&] {
            reader.position = 0;
            std::string got(bytes.size(), '?');
            for (sf_count_t at = 0; at < static_cast<sf_count_t>(got.size()); at += piece)
                reader.read(got.data() + at, std::min<sf_count_t>(piece, static_cast<sf_count_t>(got.size()) - at));
            return got;
        };
        EXPECT_EQ(readAll(), "RIFF\4\0\0\0WAVEfmt JUNK\0JUNK!") << "in pieces of " << piece;
        reader.opening = false;
        EXPECT_EQ(readAll(), bytes) << "in pieces of " << piece;
    }
    ::close(fd);
}

// Recordings that are not WAV inside, whatever their name, as sox writes
// them: each either opens and holds sound, or is refused with a reason that
// names the file; seven minutes of compressed silence, a small file, are
// refused as any recording over six minutes is.
class recording_renamed : public recording, public ::testing::WithParamInterface<const char *> {
protected:
    bool madeAs(int rate, const std::string &synth) const
    {
        const fs::path made = folder_ / ("made." + std::string(GetParam()));
        const std::string command =
            "sox -q -n -r " + std::to_string(rate) + " -c 1 " + made.string() + " synth " + synth + " 2>/dev/null";
        if (std::system(command.c_str()) != 0 || !fs::exists(made))
            return false;
        fs::rename(made, folder_ / "а.wav");
        return true;
    }
    std::string refused(const std::string &why) const
    {
        return "Cannot open \"" + file("а.wav").shownPath() + "\": not a recording that can be played" + why;
    }
};

TEST_P(recording_renamed, OfAnotherFormatOpensOrIsRefusedClearly)
{
    if (!madeAs(22050, "0.3 sine 440"))
        GTEST_SKIP() << "sox cannot write " << GetParam();
    try {
        EXPECT_TRUE(holdsSound(Recording(file("а.wav"), kMix))) << "opened, yet silent";
    } catch (const PlaybackError &error) {
        EXPECT_THAT(error.what(), StartsWith(refused("")));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, recording_renamed, ::testing::Values("ogg", "mp3", "flac"),
                         [](const auto &info) { return std::string(info.param); });

class recording_renamed_long : public recording_renamed {};

TEST_P(recording_renamed_long, CompressedOverSixMinutesIsRefused)
{
    if (!madeAs(8000, "420 sine 0 vol 0"))
        GTEST_SKIP() << "sox cannot write " << GetParam();
    EXPECT_EQ(failureOf(file("а.wav")), refused(" (longer than six minutes)"));
}

INSTANTIATE_TEST_SUITE_P(Formats, recording_renamed_long, ::testing::Values("ogg", "mp3"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
