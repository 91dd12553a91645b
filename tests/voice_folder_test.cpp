// A voice folder over a small default set made here: what is written without
// asking, what a take and the default set write, that the work goes on after
// reopening, and that no file is ever left half written.

#include "temp_folder.h"
#include "atomic_file.h"
#include "folder_lock.h"
#include "voice_folder.h"

#include "voice/take.h"
#include "messages/system_reason.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <csignal>
#include <map>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using record::Group;
using record::Source;

constexpr int kRate = 22050;

voice::Take tone(double seconds, double amplitude, double hz = 200)
{
    voice::Take take{{}, kRate};
    for (std::size_t i = 0; i < std::size_t(seconds * kRate); ++i)
        take.samples.push_back(float(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate)));
    return take;
}

std::string bytesOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class VoiceFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = top / "default";
        voiceDir = top / "my voice";
        fs::create_directories(defaults);
        // Sounds, silences, a code that sounds as another, and three codes the
        // recorder has no word for: a silent one, a sounding one and one whose
        // recording is the default "а".
        double hz = 200;
        for (const char *code : {"а", "н", "n", "1", "a", "€"})
            voice::writeRecording(defaults / (std::string(code) + ".wav"), tone(0.3, 0.2, hz += 50));
        fs::copy_file(defaults / "а.wav", defaults / "à.wav");
        for (const char *code : {"-", "", "ъ", "«"})
            voice::writeRecording(defaults / (std::string(code) + ".wav"), tone(0.05, 0.0001));
        take = top / "take.wav";
        voice::writeRecording(take, tone(0.4, 0.1));
    }

    const TempFolder temp{"voice-folder-test"};
    const fs::path top = temp.path();
    fs::path defaults, voiceDir, take;
};

TEST_F(VoiceFolderTest, NewFolderGetsItsSilencesAndNothingElse)
{
    const record::VoiceFolder voice(voiceDir, defaults);
    EXPECT_EQ(namesIn(voice.soundsFolder()), (std::set<std::string>{"-.wav", ".wav", "ъ.wav", "«.wav"}));
    for (const char *code : {"-", "", "ъ", "«"})
        EXPECT_EQ(bytesOf(voice.fileOf(code)), bytesOf(defaults / (std::string(code) + ".wav"))) << code;
    EXPECT_EQ(voice.missing(), (std::vector<std::string>{"а", "н", "n", "1", "€", "a", "à"})) << "in list order";
    EXPECT_FALSE(voice.complete());
    EXPECT_FALSE(voice.level("-").has_value()) << "silence has no level";
}

TEST_F(VoiceFolderTest, AcceptedTakeIsWrittenForItsCodeAndTheCodesThatSoundAsIt)
{
    record::VoiceFolder voice(voiceDir, defaults);
    voice.accept("а", take);
    EXPECT_EQ(bytesOf(voice.fileOf("а")), bytesOf(take));
    EXPECT_EQ(bytesOf(voice.fileOf("a")), bytesOf(take)) << "the Latin a sounds as а";
    EXPECT_EQ(bytesOf(voice.fileOf("à")), bytesOf(take)) << "the default set says à as а";
    ASSERT_TRUE(voice.level("а").has_value());
    // A sine of amplitude 0.1: RMS 0.0707, -23 dBFS.
    EXPECT_NEAR(*voice.level("а"), -23.0, 0.2);
}

TEST_F(VoiceFolderTest, ReopenedFolderGoesOnWhereItStopped)
{
    {
        record::VoiceFolder voice(voiceDir, defaults);
        voice.accept("н", take);
        voice.takeDefault("1");
    }
    {
        record::VoiceFolder again(voiceDir, defaults);
        EXPECT_TRUE(again.recorded("н"));
        EXPECT_TRUE(again.recorded("1"));
        EXPECT_EQ(bytesOf(again.fileOf("1")), bytesOf(defaults / "1.wav"));
        EXPECT_EQ(again.missing(), (std::vector<std::string>{"а", "n", "€", "a", "à"}));
        // A code that sounds as one recorded in an earlier session is written on opening.
        fs::copy_file(take, again.fileOf("а"));
    }
    const record::VoiceFolder third(voiceDir, defaults);
    EXPECT_TRUE(third.recorded("a"));
    EXPECT_EQ(third.missing(), (std::vector<std::string>{"n", "€"}));
}

TEST_F(VoiceFolderTest, CompleteOnceEveryCodeHasItsFile)
{
    record::VoiceFolder voice(voiceDir, defaults);
    for (const char *code : {"а", "н", "n"})
        voice.accept(code, take);
    EXPECT_TRUE(voice.recorded("à"));
    EXPECT_FALSE(voice.complete());
    voice.takeDefault("1");
    voice.takeDefault("€");
    EXPECT_TRUE(voice.complete());
}

TEST_F(VoiceFolderTest, FailedWriteKeepsTheRecordingBeforeAndLeavesNoPart)
{
    record::VoiceFolder voice(voiceDir, defaults);
    voice.accept("н", take);
    const std::string before = bytesOf(voice.fileOf("н"));
    EXPECT_THROW(voice.accept("н", top / "no such take.wav"), record::WriteError);
    EXPECT_EQ(bytesOf(voice.fileOf("н")), before);
    for (const std::string &name : namesIn(voice.soundsFolder()))
        EXPECT_FALSE(name.starts_with(record::kTemporaryPrefix)) << name;
}

TEST_F(VoiceFolderTest, WhatAnInterruptedWriteLeftIsRemovedAndNeverCounted)
{
    fs::create_directories(voiceDir / "sounds");
    const fs::path leftover = voiceDir / "sounds" / (std::string(record::kTemporaryPrefix) + "н.wav.Ab12Cd");
    fs::copy_file(take, leftover);
    const record::VoiceFolder voice(voiceDir, defaults);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(voice.recorded("н"));
}

// A folder that exists but cannot hold the recorder's lock file is not
// said to be impossible to create: the lock file is named, with the reason.
TEST_F(VoiceFolderTest, FolderThatCannotBeLockedNamesItsLockFile)
{
    fs::create_directories(voiceDir);
    const fs::path lockFile = voiceDir / record::FolderLock::kFileName;
    struct Case {
        const char *name;
        std::function<bool()> arrange; // false: cannot be arranged here
        std::function<void()> undo;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder where the lock file goes", [&] { return fs::create_directory(lockFile); },
         [&] { fs::remove(lockFile); }, messages::systemReason(EISDIR).english()},
        {"a folder that is read only",
         [&] {
             // Root writes into any folder: a read-only file system stands in.
             if (::geteuid() == 0)
                 return ::mount("tmpfs", voiceDir.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
             fs::permissions(voiceDir, fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         [&] {
             if (::geteuid() == 0)
                 ::umount(voiceDir.c_str());
             else
                 fs::permissions(voiceDir, fs::perms::owner_all);
         },
         messages::systemReason(::geteuid() == 0 ? EROFS : EACCES).english()},
    };
    for (const Case &c : cases) {
        if (!c.arrange()) {
            ADD_FAILURE() << c.name << ": cannot be arranged: " << std::strerror(errno);
            continue;
        }
        try {
            const record::VoiceFolder voice(voiceDir, defaults);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const record::FolderError &e) {
            EXPECT_EQ(e.message().english(), "Не удаётся открыть файл блокировки папки «" + lockFile.string() +
                                                 "»: " + c.reason)
                << c.name;
        }
        c.undo();
    }
}

// A second recorder on the same folder would clear the first one's
// temporary files as leftovers, and write over its recordings.
TEST_F(VoiceFolderTest, SecondRecorderOnTheFolderIsToldAndTouchesNothing)
{
    std::optional<record::VoiceFolder> first(std::in_place, voiceDir, defaults);
    // What the first one is writing at this moment.
    const fs::path writing = voiceDir / "sounds" / (std::string(record::kTemporaryPrefix) + "н.wav.Ab12Cd");
    std::ofstream(writing) << "half a take";
    const std::set<std::string> before = namesIn(voiceDir / "sounds");
    try {
        const record::VoiceFolder second(voiceDir, defaults);
        FAIL() << "two recorders opened one folder";
    } catch (const record::FolderError &e) {
        EXPECT_NE(e.message().english().find("уже открыта в другом окне записи голоса"), std::string::npos)
            << e.message().english();
        EXPECT_NE(e.message().english().find(voiceDir.string()), std::string::npos) << e.message().english();
    }
    EXPECT_EQ(namesIn(voiceDir / "sounds"), before) << "the second recorder removed or wrote something";
    EXPECT_EQ(bytesOf(writing), "half a take");

    // Once the first has let it go, the folder opens, and what was left is cleared.
    first.reset();
    const record::VoiceFolder again(voiceDir, defaults);
    EXPECT_FALSE(fs::exists(writing));
}

// Every recording reaches its name by a rename of a whole file: the name is
// never opened for writing, so a reader (or a crash) never meets a part.
TEST_F(VoiceFolderTest, RecordingsAreWrittenBesideTheirNameAndRenamedOntoIt)
{
    record::VoiceFolder voice(voiceDir, defaults);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, voice.soundsFolder().c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO),
              0);
    voice.accept("а", take); // and "a", "à", which sound as it
    voice.takeDefault("1");
    std::map<std::string, std::set<std::uint32_t>> seen;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if (event->len > 0)
                seen[event->name].insert(event->mask & (IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO));
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    for (const char *name : {"а.wav", "a.wav", "à.wav", "1.wav"})
        EXPECT_EQ(seen[name], (std::set<std::uint32_t>{IN_MOVED_TO})) << name << " was written under its own name";
    const auto temporaries = std::count_if(seen.begin(), seen.end(), [](const auto &entry) {
        return entry.first.starts_with(record::kTemporaryPrefix) && entry.second.count(IN_CLOSE_WRITE);
    });
    EXPECT_EQ(temporaries, 4) << "one temporary written whole for each recording";
}

// The user's recordings are ordinary files, as the copies of the default set
// are: readable by others under the usual umask, and as private as a
// stricter one asks.
TEST_F(VoiceFolderTest, RecordingsHaveTheModeOfOrdinaryFiles)
{
    fs::permissions(take, fs::perms::owner_read | fs::perms::owner_write); // as a take's temporary file is
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        const mode_t was = ::umask(mask);
        const fs::path folder = voiceDir.string() + std::to_string(mask);
        {
            record::VoiceFolder voice(folder, defaults);
            voice.accept("а", take);
            voice.takeDefault("1");
            for (const char *code : {"а", "1", "-"}) {
                struct stat file {};
                ASSERT_EQ(::stat(voice.fileOf(code).c_str(), &file), 0) << code;
                EXPECT_EQ(file.st_mode & 0777, 0666 & ~mask) << code << " under umask 0" << std::oct << mask;
            }
        }
        ::umask(was);
    }
}

// A write that fails names the file being written, in the voice, and says
// why: not the default set's file it was copied from.
TEST_F(VoiceFolderTest, FailedWriteNamesTheFileOfTheVoice)
{
    record::VoiceFolder voice(voiceDir, defaults);
    // A disk that takes no more than 4 kB per file stands in for a full one.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string told;
    try {
        voice.takeDefault("1");
    } catch (const record::WriteError &e) {
        told = e.message().english();
    }
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, previous);
    // (The C++ library's copy reports a short write as an input/output error.)
    EXPECT_TRUE(told.starts_with("«" + voice.fileOf("1").string() + "»: ")) << told;
    EXPECT_EQ(told.find(defaults.string()), std::string::npos) << told;
    EXPECT_FALSE(voice.recorded("1"));
}

TEST_F(VoiceFolderTest, ReplaceAtomicallyShowsTheOldFileUntilTheNewOneIsWhole)
{
    const fs::path target = top / "x.wav";
    std::ofstream(target) << "old";
    record::replaceAtomically(target, [&](const fs::path &temporary) {
        std::ofstream(temporary) << "new, half";
        EXPECT_EQ(bytesOf(target), "old") << "nothing of the new file shows before the rename";
    });
    EXPECT_EQ(bytesOf(target), "new, half");
    EXPECT_THROW(record::replaceAtomically(target, [](const fs::path &) { throw std::runtime_error("disk full"); }),
                 record::WriteError);
    EXPECT_EQ(bytesOf(target), "new, half");
    EXPECT_EQ(namesIn(top), (std::set<std::string>{"default", "take.wav", "x.wav"}));
}

TEST_F(VoiceFolderTest, FolderThatCannotBeAVoiceIsRefusedWithAReason)
{
    std::ofstream(top / "a file") << "x";
    try {
        const record::VoiceFolder voice(top / "a file", defaults);
        FAIL() << "a file was taken for a folder";
    } catch (const record::FolderError &e) {
        EXPECT_NE(std::string(e.what()).find("a file"), std::string::npos) << e.what();
    }
    EXPECT_THROW(record::VoiceFolder(voiceDir, top / "no default set"), record::FolderError);
    // The default set's own folder: accepting a take there would replace the default recording.
    fs::create_directories(top / "shipped");
    fs::rename(defaults, top / "shipped" / "sounds");
    EXPECT_THROW(record::VoiceFolder(top / "shipped", top / "shipped" / "sounds"), record::FolderError);
    EXPECT_FALSE(fs::exists(voiceDir)) << "nothing made for a refused folder";
}

// The real default set: every code is either recorded by the user, with
// something to say, or written without asking.
TEST(CodeCatalogue, EveryCodeOfTheDefaultSetIsSaidOrWrittenAlone)
{
    const fs::path defaults = SLOGOFON_DEFAULT_SOUNDS;
    const TempFolder temp("voice-folder-test");
    const record::VoiceFolder voice(temp.path(), defaults);
    std::set<Group> groups;
    for (const record::CodeInfo &info : voice.codes()) {
        groups.insert(info.group);
        if (info.source == Source::take || info.source == Source::takeOrDefault) {
            EXPECT_FALSE(info.prompt.empty()) << info.code;
        } else if (info.source == Source::fromDefault) {
            EXPECT_TRUE(voice.recorded(info.code)) << info.code << " written without asking";
        } else {
            EXPECT_NE(voice.find(info.sameAs), nullptr) << info.code;
        }
    }
    EXPECT_EQ(groups.size(), 7u);
}

struct Said {
    const char *code;
    Group group;
    const char *shown;
    const char *prompt;
};

TEST(CodeCatalogue, SaysWhatToSayForEachKindOfCode)
{
    const Said cases[] = {
        {"н", Group::hardConsonants, "н", "на"},   {"n", Group::softConsonants, "нь", "ня"},
        {"k", Group::softConsonants, "кь", "ки"},  {"ч", Group::softConsonants, "ч", "ча"},
        {"й", Group::yot, "й", "йа"},              {"а", Group::vowels, "а", "а — долго"},
        {"5", Group::digitsAndSymbols, "5", "пять"}, {"€", Group::digitsAndSymbols, "€", "евро"},
        {"U+002F", Group::digitsAndSymbols, "/", "делить"}, {"ď", Group::otherLetters, "ď", "как «дь»"},
        {"☺", Group::digitsAndSymbols, "☺", "как в стандартном наборе"},
    };
    std::vector<std::string> codes{"d"};
    for (const Said &c : cases)
        codes.emplace_back(c.code);
    const auto catalogue = record::catalogueOf(codes, [](const std::string &) { return false; });
    ASSERT_EQ(catalogue.size(), codes.size());
    for (const Said &c : cases) {
        const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                     [&](const record::CodeInfo &info) { return info.code == c.code; });
        ASSERT_NE(it, catalogue.end()) << c.code;
        EXPECT_EQ(it->group, c.group) << c.code;
        EXPECT_EQ(it->shown, c.shown) << c.code;
        EXPECT_EQ(it->prompt, c.prompt) << c.code;
    }
    // Groups in the order a person goes through them, ё in its place.
    const auto vowels = record::catalogueOf({"я", "ё", "е", "ж", "а"}, [](const std::string &) { return false; });
    std::vector<std::string> order;
    order.reserve(vowels.size());
    for (const auto &info : vowels)
        order.push_back(info.code);
    EXPECT_EQ(order, (std::vector<std::string>{"а", "е", "ё", "я", "ж"}));
}

} // namespace
