// Recordings kept decoded between ticks and decoded ahead of them: a file
// changed on disk while the program runs is heard as it is now from the next
// run on, one that fails fails every time with the same words, and only what
// a run hears of a long recording is held.

#include "playback/playback_error.h"
#include "playback/recording.h"
#include "playback/recording_cache.h"
#include "wav_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr playback::MixFormat kFormat{22050, 1};

class recording_cache : public ::testing::Test {
protected:
    recording_cache()
    {
        std::string pattern = (fs::temp_directory_path() / "cache-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
    }
    ~recording_cache() override { fs::remove_all(folder_); }

    // A recording of `frames` samples all of `value`, written anew.
    void write(std::int16_t value, std::size_t frames)
    {
        const fs::path part = folder_ / "a.wav.new";
        std::ofstream(part, std::ios::binary)
            << wav_fixture::pcm16Wav(std::vector<std::int16_t>(frames, value), kFormat.rate, 1);
        fs::rename(part, folder_ / "a.wav");
    }
    playback::SoundFile file() const { return {folder_, "a.wav"}; }

    fs::path folder_;
    playback::RecordingCache cache_;
};

TEST_F(recording_cache, SameFileIsDecodedOnce)
{
    write(1000, 100);
    const auto first = cache_.load(file(), kFormat);
    EXPECT_EQ(cache_.load(file(), kFormat), first);
    // Another format is another decoding.
    EXPECT_NE(cache_.load(file(), {44100, 2}), first);
}

TEST_F(recording_cache, ChangedFileIsReadAfreshInTheNextRun)
{
    write(1000, 100);
    const auto before = cache_.load(file(), kFormat);
    write(2000, 100); // the same size, another file
    cache_.checkAgain();
    const auto after = cache_.load(file(), kFormat);
    ASSERT_NE(after, before);
    EXPECT_EQ(after->samples()[50], 2000);
    EXPECT_EQ(before->samples()[50], 1000) << "a recording in use keeps its sound";
}

// The disk is looked at once per run: what changes during one is heard
// from the next, and each code costs the file system nothing meanwhile.
TEST_F(recording_cache, WithinARunEachFileIsLookedAtOnce)
{
    write(1000, 100);
    const auto first = cache_.load(file(), kFormat);
    const auto missingWords = [&] {
        try {
            cache_.load({folder_, "b.wav"}, kFormat);
        } catch (const playback::PlaybackError &error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    const std::string missing = missingWords();
    ASSERT_NE(missing, "no error");

    fs::remove(folder_ / "a.wav");
    write(2000, 100);
    fs::copy_file(folder_ / "a.wav", folder_ / "b.wav");
    EXPECT_EQ(cache_.load(file(), kFormat), first);
    EXPECT_EQ(missingWords(), missing);

    cache_.checkAgain();
    EXPECT_EQ(cache_.load(file(), kFormat)->samples()[50], 2000);
    EXPECT_EQ(missingWords(), "no error");
}

TEST_F(recording_cache, CodesOfOneFileShareOneDecoding)
{
    write(1000, 100);
    const auto small = cache_.load(file(), kFormat);
    EXPECT_EQ(cache_.load({folder_, "A.wav"}, kFormat), small);
    cache_.checkAgain();
    EXPECT_EQ(cache_.load({folder_, "A.wav"}, kFormat), small);
    EXPECT_EQ(cache_.load(file(), kFormat), small);
}

TEST_F(recording_cache, RemovedFileFailsAndFailingFileIsTriedAgain)
{
    write(1000, 100);
    cache_.load(file(), kFormat);
    fs::remove(folder_ / "a.wav");
    cache_.checkAgain();
    EXPECT_THROW(cache_.load(file(), kFormat), playback::PlaybackError);
    std::ofstream(folder_ / "a.wav") << "not a recording";
    cache_.checkAgain();
    EXPECT_THROW(cache_.load(file(), kFormat), playback::PlaybackError);
    write(3000, 100);
    cache_.checkAgain();
    EXPECT_EQ(cache_.load(file(), kFormat)->samples()[10], 3000);
}

// A run looks at its files once, from its start: a change made after that
// is the next run's.
TEST_F(recording_cache, FileChangedAfterItWasDecodedAheadIsHeardInTheNextRun)
{
    write(1000, 100);
    cache_.prepare({file()}, kFormat);
    const auto ahead = cache_.load(file(), kFormat);
    EXPECT_EQ(ahead->samples()[50], 1000);
    write(2000, 100);
    cache_.prepare({file()}, kFormat);
    EXPECT_EQ(cache_.load(file(), kFormat)->samples()[50], 2000);
    cache_.awaitPrepared();
    write(3000, 100); // after the run's look at it
    EXPECT_EQ(cache_.load(file(), kFormat)->samples()[50], 2000);
    cache_.prepare({file()}, kFormat);
    EXPECT_EQ(cache_.load(file(), kFormat)->samples()[50], 3000);
}

TEST_F(recording_cache, FailureFoundAheadIsRaisedAtTheLoadWithTheSameWords)
{
    const auto wordsOf = [](const std::function<void()> &load) {
        try {
            load();
        } catch (const playback::PlaybackError &error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    std::ofstream(folder_ / "a.wav") << "not a recording";
    const std::string direct = wordsOf([&] { playback::Recording(file(), kFormat); });
    ASSERT_NE(direct, "no error");
    cache_.prepare({file(), {folder_, "missing.wav"}}, kFormat);
    EXPECT_EQ(wordsOf([&] { cache_.load(file(), kFormat); }), direct);
    EXPECT_EQ(wordsOf([&] { cache_.load(file(), kFormat); }), direct);
    const std::string missing = wordsOf([&] { playback::Recording({folder_, "missing.wav"}, kFormat); });
    EXPECT_EQ(wordsOf([&] { cache_.load({folder_, "missing.wav"}, kFormat); }), missing);
}

// The decoding ahead, not the tick, meets the broken file: its failure must
// still reach the tick, not pass for a recording of silence.
TEST_F(recording_cache, FailureMetOnlyAheadReachesEveryLoadOfTheRun)
{
    write(1000, 100);
    fs::rename(folder_ / "a.wav", folder_ / "good.wav");
    std::ofstream(folder_ / "a.wav") << "not a recording";
    std::string direct;
    try {
        playback::Recording(file(), kFormat);
    } catch (const playback::PlaybackError &error) {
        direct = error.what();
    }
    ASSERT_FALSE(direct.empty());

    cache_.prepare({{folder_, "good.wav"}, file()}, kFormat);
    cache_.awaitPrepared();
    for (int load = 0; load < 2; ++load) {
        try {
            const auto recording = cache_.load(file(), kFormat);
            ADD_FAILURE() << "load " << load << " gave " << (recording ? "a recording" : "nothing") << ", no error";
        } catch (const playback::PlaybackError &error) {
            EXPECT_EQ(std::string(error.what()), direct) << "load " << load;
        }
    }
    EXPECT_EQ(cache_.load({folder_, "good.wav"}, kFormat)->samples()[50], 1000);
}

TEST_F(recording_cache, LongRecordingIsHeldOnlyAsFarAsARunHearsIt)
{
    const std::size_t frames = kFormat.rate * 30; // half a minute
    write(1000, frames);
    const auto recording = cache_.load(file(), kFormat);
    EXPECT_EQ(recording->frames(), static_cast<std::int64_t>(frames));
    // What a run hears of it, and no more than a few blocks of decoding past that.
    const std::int64_t heard = kFormat.rate * playback::Recording::kHeadLength.count() / 1000;
    EXPECT_GE(recording->headFrames(), heard);
    EXPECT_LT(recording->headFrames(), heard * 3 / 2);
    EXPECT_LT(recording->samples().size(), frames / 20);
}

} // namespace
