// The table of texts: how a message is filled in, and that each front end
// shows it in its language.

#include "messages/message.h"
#include "messages/player_texts.h"
#include "messages/system_reason.h"
#include "messages/user_language.h"
#include "playback/device/loaded_library.h"
#include "playback/playback_error.h"
#include "playback/device/sound_ways.h"
#include "russian_texts.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

struct Filled {
    const char *pattern;
    std::vector<std::string> args;
    const char *text;
};

TEST(Messages, PlacesAreFilledInByNumber)
{
    const Filled cases[] = {
        {"a %1 b %2", {"x", "y"}, "a x b y"},
        {"%2 before %1", {"x", "y"}, "y before x"},
        {"%1%1", {"ab"}, "abab"},
        {"10 % more", {"x"}, "10 % more"},
        {"ends in %", {"x"}, "ends in %"},
        {"no %1 given", {}, "no %1 given"},
        {"%3 is past the end", {"x"}, "%3 is past the end"},
        {"args are not filled in again", {"%1"}, "args are not filled in again"},
        {"%1", {"%1 stays"}, "%1 stays"},
    };
    for (const Filled &c : cases)
        EXPECT_EQ(messages::fillIn(c.pattern, c.args), c.text) << c.pattern;
}

// In English the reasons read as the C library writes them, so that what the
// command line said before the table it says still.
TEST(Messages, SystemReasonsInEnglishAreTheCLibrarys)
{
    for (const int error : {ENOENT, EACCES, EISDIR, ENOTDIR, ELOOP, ENAMETOOLONG, EIO, EMFILE, ENOMEM, EPERM, EROFS,
                            ENOSPC, EDQUOT, EFBIG, EEXIST, EBUSY, ETXTBSY, EXDEV, ENXIO, ENODEV})
        EXPECT_EQ(messages::systemReason(error).english(), std::generic_category().message(error)) << error;
    EXPECT_EQ(messages::systemReason(0).english(), "Unknown error code");
}

struct Reason {
    const char *libsndfile;
    const char *russian;
};

// What libsndfile says of a file is Russian in a Russian box: its format
// failures each have a row, the system's reasons it passes on are the
// system's rows, and its details follow where they say more.
TEST(Messages, SoundFileLibraryReasonsAreToldInRussian)
{
    const RussianTexts russian;
    const Reason cases[] = {
        {"Format not recognised.", "формат файла не распознан"},
        {"File contains data in an unimplemented format.", "в файле данные в неподдерживаемом формате"},
        {"Supported file format but file is malformed.", "файл повреждён"},
        {"Supported file format but unsupported encoding.", "кодировка звука в файле не поддерживается"},
        {"System error : Read-only file system.", "файловая система только для чтения"},
        {"System error : No space left on device.", "на диске нет места"},
        {"Error in WAV file. Malformed LIST chunk.", "файл повреждён (Error in WAV file. Malformed LIST chunk)"},
        {"Internal error : SF_INFO struct incomplete.",
         "сбой библиотеки звуковых файлов: Internal error : SF_INFO struct incomplete"},
        {"", "Unknown error code"},
    };
    for (const Reason &c : cases)
        EXPECT_EQ(russian(messages::soundFileReason(c.libsndfile)).toStdString(), c.russian) << c.libsndfile;
    // The system's reasons a write meets, given directly.
    EXPECT_EQ(russian(messages::systemReason(ENOSPC)).toStdString(), "на диске нет места");
    EXPECT_EQ(russian(messages::systemReason(EROFS)).toStdString(), "файловая система только для чтения");
    EXPECT_EQ(russian(messages::systemReason(EDQUOT)).toStdString(), "превышена дисковая квота");
    // In English the library's own words stay.
    EXPECT_EQ(messages::soundFileReason("Format not recognised.").english(), "Format not recognised");
    EXPECT_EQ(messages::soundFileReason("System error : Read-only file system.").english(), "Read-only file system");
}

struct DeviceReason {
    const char *way;
    const char *sdl;
    const char *russian;
};

// Why the microphone cannot be had is Russian in the recorder: a row for
// what the user can act on, the system's reason ALSA passes on, and SDL's own
// words after a row where it is none of these, without the way named twice.
TEST(Messages, SoundDeviceReasonsAreToldInRussian)
{
    const RussianTexts russian;
    const DeviceReason cases[] = {
        {"PulseAudio", "Could not setup connection to PulseAudio", "PulseAudio: звуковой сервер не отвечает"},
        {"PipeWire", "Pipewire: Failed to connect hotplug detection context (112)",
         "PipeWire: звуковой сервер не отвечает"},
        {"PulseAudio", "PulseAudio could not find a default source", "PulseAudio: нет устройства записи"},
        {"ALSA", "ALSA: Couldn't open audio device: No such file or directory",
         "ALSA: звуковая карта не открывается: нет такого файла или папки"},
        {"ALSA", "ALSA: Couldn't open audio device: Device or resource busy",
         "ALSA: звуковая карта не открывается: устройство или ресурс заняты"},
        {"ALSA", "ALSA: Couldn't open audio device: Unknown error 524",
         "ALSA: звуковая карта не открывается: Unknown error 524"},
        {"jack", "Audio target 'jack' not available", "jack: этот способ недоступен звуковой библиотеке"},
        {"disk", "No capture support", "disk: этим способом нельзя записывать"},
        {"PipeWire", "Pipewire: Failed to connect stream", "PipeWire: сбой звуковой библиотеки: Failed to connect stream"},
        {"ALSA", "ALSA: Couldn't set audio channels.", "ALSA: сбой звуковой библиотеки: Couldn't set audio channels"},
        {"PulseAudio", "", "PulseAudio: Unknown error code"},
        {"", "No capture support", "этим способом нельзя записывать"},
    };
    for (const DeviceReason &c : cases)
        EXPECT_EQ(russian(messages::soundDeviceReason(c.way, c.sdl)).toStdString(), c.russian) << c.sdl;
    EXPECT_EQ(messages::soundDeviceReason("ALSA", "ALSA: Couldn't open audio device: No such file or directory").english(),
              "ALSA: the sound card does not open: No such file or directory");
}

// Why the output cannot be had, as SDL says it for each way, is Russian too:
// the rows the microphone's reasons have, with no output device where SDL
// finds none.
TEST(Messages, SoundOutputReasonsAreToldInRussian)
{
    const RussianTexts russian;
    const DeviceReason cases[] = {
        {"PulseAudio", "Could not setup connection to PulseAudio", "PulseAudio: звуковой сервер не отвечает"},
        {"PipeWire", "Pipewire: Failed to connect hotplug detection context (112)",
         "PipeWire: звуковой сервер не отвечает"},
        {"PipeWire", "PipeWire could not find a default sink", "PipeWire: нет устройства вывода"},
        {"PulseAudio", "Could not find default PulseAudio device", "PulseAudio: нет устройства вывода"},
        {"ALSA", "ALSA: Couldn't open audio device: No such file or directory",
         "ALSA: звуковая карта не открывается: нет такого файла или папки"},
        {"no_such_driver", "Audio target 'no_such_driver' not available",
         "no_such_driver: этот способ недоступен звуковой библиотеке"},
        {"PulseAudio", "Could not connect PulseAudio stream",
         "PulseAudio: сбой звуковой библиотеки: Could not connect PulseAudio stream"},
        {"ALSA", "", "ALSA: Unknown error code"},
    };
    for (const DeviceReason &c : cases)
        EXPECT_EQ(russian(messages::soundOutputReason(c.way, c.sdl)).toStdString(), c.russian) << c.sdl;
    // The same words of SDL name the device the user asked for.
    EXPECT_EQ(russian(messages::soundDeviceReason("PulseAudio", "Could not find default PulseAudio device")).toStdString(),
              "PulseAudio: нет устройства записи");
    EXPECT_EQ(messages::soundOutputReason("PipeWire", "PipeWire could not find a default sink").english(),
              "PipeWire: no output device");
}

// Every way tried, in the order tried, in one line of the output's message.
TEST(Messages, EveryWayTriedIsNamedInOneLine)
{
    const RussianTexts russian;
    playback::WayFailures failures;
    EXPECT_EQ(russian(failures.line()).toStdString(), "Unknown error code");
    failures.add(messages::onWay("PulseAudio", messages::Message(messages::player::serverSilent)));
    failures.add(messages::soundOutputReason("PipeWire", "Pipewire: Failed to connect hotplug detection context (112)"));
    failures.add(messages::soundOutputReason("ALSA", "ALSA: Couldn't open audio device: No such file or directory"));
    const messages::Message message(messages::player::noAudioDevice, {failures.line()});
    EXPECT_EQ(russian(message).toStdString(),
              "Нет устройства вывода звука: PulseAudio: звуковой сервер не отвечает; PipeWire: звуковой сервер не "
              "отвечает; ALSA: звуковая карта не открывается: нет такого файла или папки");
    EXPECT_EQ(message.english(), "No audio device: PulseAudio: the sound server does not answer; PipeWire: the sound "
                                 "server does not answer; ALSA: the sound card does not open: No such file or directory");
}

// A way's library that is missing, damaged or too old for the functions the
// output calls is named, and why, in the table's words.
TEST(Messages, LibraryThatCannotBeLoadedIsToldInRussian)
{
    const RussianTexts russian;
    const playback::LoadedLibrary missing("libslogofon-none.so.0");
    ASSERT_TRUE(missing.failure());
    EXPECT_EQ(russian(*missing.failure()).toStdString(), "библиотека libslogofon-none.so.0 не установлена");

    playback::LoadedLibrary libc("libc.so.6");
    int (*function)() = nullptr;
    EXPECT_FALSE(libc.find("slogofon_no_such_function", function));
    ASSERT_TRUE(libc.failure());
    EXPECT_EQ(russian(*libc.failure()).toStdString(), "в библиотеке libc.so.6 нет функции slogofon_no_such_function");

    const TempFolder temp("loaded_library");
    const std::string damaged = (temp.path() / "damaged.so").string();
    std::ofstream(damaged) << "not a library";
    const playback::LoadedLibrary notALibrary(damaged.c_str());
    ASSERT_TRUE(notALibrary.failure());
    const std::string shown = russian(*notALibrary.failure()).toStdString();
    EXPECT_EQ(shown.rfind("библиотека " + damaged + " не загружается: " + damaged + ": ", 0), 0u) << shown;
}

struct Shown {
    const char *code;
    const char *english;
    const char *russian; // after the folder in full
};

// The window's box says in Russian which recording failed, tells the two
// alphabets apart and names the folder in full.
TEST(Messages, RecordingThatCannotBeOpenedIsToldInRussianWithItsFolderInFull)
{
    const std::string folder = std::filesystem::current_path().string() + "/voice/sounds";
    const Shown cases[] = {
        {"а", "Cannot open \"voice/./sounds/а.wav\": No such file or directory",
         "Не удаётся открыть запись «а.wav» («а» — русская буква) в папке «" "%F" "»: нет такого файла или папки"},
        {"a", "Cannot open \"voice/./sounds/a.wav\": No such file or directory",
         "Не удаётся открыть запись «a.wav» («a» — латинская буква) в папке «" "%F" "»: нет такого файла или папки"},
        {"-", "Cannot open \"voice/./sounds/-.wav\": No such file or directory",
         "Не удаётся открыть запись «-.wav» в папке «" "%F" "»: нет такого файла или папки"},
    };
    const RussianTexts russian;
    for (const Shown &c : cases) {
        const playback::PlaybackError error =
            playback::cannotOpen(playback::soundFileOf(c.code, "voice/./sounds/"), messages::systemReason(ENOENT));
        EXPECT_STREQ(error.what(), c.english);
        std::string expected = c.russian;
        expected.replace(expected.find("%F"), 2, folder);
        EXPECT_EQ(russian(error.message()).toStdString(), expected);
    }
}

TEST(Messages, WhyARecordingIsRefusedIsToldInRussian)
{
    const RussianTexts russian;
    const messages::Message tooLong(messages::player::notPlayable, {messages::Message(messages::player::longerThanSixMinutes)});
    EXPECT_EQ(tooLong.english(), "not a recording that can be played (longer than six minutes)");
    EXPECT_EQ(russian(tooLong).toStdString(), "это не запись, которую можно проиграть (длиннее шести минут)");
    // Words of a library stay as they are, inside the Russian sentence.
    const messages::Message library(messages::player::noAudioDevice, {std::string("Audio target 'x' not available")});
    EXPECT_EQ(russian(library).toStdString(), "Нет устройства вывода звука: Audio target 'x' not available");
    // The two texts the window keeps in English whatever the language.
    EXPECT_EQ(russian(messages::Message(messages::player::timersExhausted)).toStdString(), "Not enough timers available");
    EXPECT_EQ(russian(messages::systemReason(0)).toStdString(), "Unknown error code");
}

// The command line speaks the language of the locale: Russian under a
// Russian one, English otherwise.
TEST(Messages, CommandLineFollowsTheLocale)
{
    const messages::Message message(messages::player::noAudioDevice, {std::string("x")});
    const std::filesystem::path catalogs = SLOGOFON_LOCALE_DIR;

    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANGUAGE", "ru", 1);
    messages::followUserLanguage(catalogs);
    EXPECT_EQ(messages::inUserLanguage(message), "Нет устройства вывода звука: x");

    setenv("LANGUAGE", "de:en", 1);
    messages::followUserLanguage(catalogs);
    EXPECT_EQ(messages::inUserLanguage(message), "No audio device: x");

    unsetenv("LANGUAGE");
    setenv("LC_ALL", "C", 1);
    messages::followUserLanguage(catalogs);
    EXPECT_EQ(messages::inUserLanguage(message), "No audio device: x");
    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
}

} // namespace
