// The voices installed with the programs, as slogofon-say and the module find them.

#include "playback/installed/installed_voices.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using playback::InstalledVoice;
using playback::InstalledVoices;

TEST(InstalledVoicesTest, ListsTheDefaultVoiceFirstAndFindsOthersByName)
{
    const TempFolder data;
    std::filesystem::create_directories(data.path() / "sounds");
    for (const char *voice : {"zeta", "espeak", "default"})
        std::filesystem::create_directories(data.path() / "voices" / voice / "sounds");
    std::filesystem::create_directories(data.path() / "voices" / "empty");
    const InstalledVoices voices(data.path());
    std::vector<std::string> names;
    for (const InstalledVoice &voice : voices.list())
        names.push_back(voice.name);
    EXPECT_EQ(names, (std::vector<std::string>{"default", "espeak", "zeta"}))
        << "a folder without sounds/ is no voice, and 'default' is the data's own";
    EXPECT_EQ(voices.find("espeak")->sounds, data.path() / "voices" / "espeak" / "sounds");
    EXPECT_EQ(voices.find("default")->sounds, data.path() / "sounds");
    EXPECT_EQ(voices.find("no such voice")->sounds, data.path() / "sounds");
    EXPECT_EQ(voices.find("../voices/zeta")->sounds, data.path() / "sounds") << "only a name from the list";
    EXPECT_TRUE(InstalledVoices(std::nullopt).list().empty());
    EXPECT_FALSE(InstalledVoices(data.path() / "nowhere").find("default"));
}

// By name alone: a name that is not on the list finds nothing.
TEST(InstalledVoicesTest, NamedFindsOnlyAVoiceOfTheList)
{
    const TempFolder data;
    std::filesystem::create_directories(data.path() / "sounds");
    std::filesystem::create_directories(data.path() / "voices" / "low" / "sounds");
    std::filesystem::create_directories(data.path() / "voices" / "empty");
    const InstalledVoices voices(data.path());
    const struct {
        std::string name;
        std::filesystem::path sounds; // empty: none
    } cases[] = {
        {"default", data.path() / "sounds"},
        {"low", data.path() / "voices" / "low" / "sounds"},
        {"empty", {}},
        {"none", {}},
        {"../sounds", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        const auto voice = voices.named(c.name);
        EXPECT_EQ(voice ? voice->sounds : std::filesystem::path(), c.sounds) << "'" << c.name << "'";
    }
    EXPECT_FALSE(InstalledVoices(std::nullopt).named("default"));
}

// A voice is named on a line of its own (--list-voices, the module's
// LIST VOICES) and given back on one: a folder whose name cannot be (a line
// break, a tab or another control character in it, or not UTF-8) is no
// voice, where it was listed as two, or with a name no program took back.
TEST(InstalledVoicesTest, FolderWhoseNameIsNoLineIsNoVoice)
{
    const TempFolder data;
    std::filesystem::create_directories(data.path() / "sounds");
    for (const char *voice : {"new\nline", "tab\tname", "bad\xff", "\x1b[31mred", "cr\r", "del\x7f", "ok", "мягкий голос"})
        std::filesystem::create_directories(data.path() / "voices" / voice / "sounds");
    const InstalledVoices voices(data.path());
    std::vector<std::string> names;
    for (const InstalledVoice &voice : voices.list())
        names.push_back(voice.name);
    EXPECT_EQ(names, (std::vector<std::string>{"default", "ok", "мягкий голос"}));
    EXPECT_FALSE(voices.named("new\nline"));
}

} // namespace
