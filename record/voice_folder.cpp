/*
 * Keeps a folder of recordings matched to the codes of a default set, with the files as the only
 * lasting state. Opening lists the default codes, locks the folder, clears leftovers, builds the
 * catalogue, measures the files already there and then writes those that need no take. From then
 * on levels_ answers whether a code is recorded, so install() measures each file it has copied.
 * Accepting a take also replaces the files of the codes that sound the same.
 */
#include "voice_folder.h"

#include "atomic_file.h"
#include "messages/record_texts.h"
#include "messages/system_reason.h"
#include "voice/signal.h"
#include "voice/take.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

namespace record {

namespace fs = std::filesystem;

namespace {

constexpr double kSilentDb = -50.0; // a peak below this is heard as nothing
constexpr double kLevelWindow = 0.100;

std::string quoted(const fs::path &path)
{
    return "«" + path.string() + "»";
}

messages::Message cannotMake(const fs::path &folder, const std::error_code &error)
{
    // A zero error code comes here when creating the folder reported nothing and yet the path is
    // no folder, so the reason given is a file in the way.
    return messages::Message(messages::record::cannotMakeFolder,
                             {quoted(folder), error ? messages::systemReason(error.value())
                                                    : messages::Message(messages::record::fileInTheWay)});
}

double peakOf(const voice::Take &take)
{
    float peak = 0;
    for (const float v : take.samples)
        peak = std::max(peak, std::abs(v));
    return peak;
}

bool silentFile(const fs::path &path)
{
    try {
        const double peak = peakOf(voice::readTake(path));
        // The limit of -50 dB is a peak of about 0.0032: a peak of 0.003 (-50.5 dB) counts as
        // silent, one of 0.004 (-48 dB) does not.
        return peak <= 0 || 20 * std::log10(peak) < kSilentDb;
    } catch (const voice::FileError &) {
        return false; // unreadable: the user records it
    }
}

} // namespace

std::vector<std::string> codesIn(const fs::path &folder)
{
    std::vector<std::string> codes;
    std::error_code error;
    // The overloads with an error code end the loop instead of throwing, so a folder that cannot
    // be listed gives an empty list, which the constructor reports as having no default sounds.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code typeError;
        // Sizes here are in bytes, and the four cut off are exactly ".wav", so a name in Cyrillic
        // such as "н.wav" still gives "н" whole.
        if (name.size() >= 4 && name.ends_with(".wav") && !name.starts_with(kTemporaryPrefix) &&
            entry->is_regular_file(typeError))
            codes.push_back(name.substr(0, name.size() - 4));
    }
    // A directory is listed in no particular order; sorting gives the catalogue the same input at
    // each opening.
    std::sort(codes.begin(), codes.end());
    return codes;
}

VoiceFolder::VoiceFolder(fs::path folder, fs::path defaultSounds)
    : folder_(std::move(folder)), defaultSounds_(std::move(defaultSounds))
{
    const std::vector<std::string> defaults = codesIn(defaultSounds_);
    if (defaults.empty())
        throw FolderError(messages::Message(messages::record::noDefaultSounds, {quoted(defaultSounds_)}));

    // This compares the folders themselves, not their spelling, so a link to the default set is
    // caught too. For a new folder sounds/ does not exist yet: the answer is false, and whatever
    // is left in `error` is overwritten by the next call.
    std::error_code error;
    // Takes written there would replace the recordings every voice falls back on.
    if (fs::equivalent(soundsFolder(), defaultSounds_, error))
        throw FolderError(messages::Message(messages::record::isTheDefaultSet, {quoted(folder_)}));
    // The folder is held before anything in it is written or cleared: a
    // second recorder on it would remove the first one's temporary files.
    fs::create_directories(folder_, error);
    if (error || !fs::is_directory(folder_))
        throw FolderError(cannotMake(folder_, error));
    lock_.emplace(folder_);
    fs::create_directories(soundsFolder(), error);
    if (error || !fs::is_directory(soundsFolder()))
        throw FolderError(cannotMake(soundsFolder(), error));
    removeLeftovers(soundsFolder());

    std::map<std::string, std::string> bytes; // of the default recordings, read once
    // Returns a reference into the map, whose elements stay in place when others are added, so the
    // two results compared below are both valid at once. An unreadable file gives empty bytes, and
    // the comparison refuses those, or two unreadable files would count as the same sound.
    const auto bytesOf = [&](const std::string &code) -> const std::string & {
        auto [it, added] = bytes.try_emplace(code);
        if (added) {
            std::ifstream in(defaultFileOf(code), std::ios::binary);
            it->second.assign(std::istreambuf_iterator<char>(in), {});
        }
        return it->second;
    };
    codes_ = catalogueOf(
        defaults, [this](const std::string &code) { return silentFile(defaultFileOf(code)); },
        [&](const std::string &a, const std::string &b) { return !bytesOf(a).empty() && bytesOf(a) == bytesOf(b); });
    // Must come before writeWithoutAsking(), which skips recorded codes: with levels_ still empty
    // it would write over files from an earlier session.
    for (const CodeInfo &info : codes_)
        measure(info.code);
    try {
        writeWithoutAsking();
    } catch (const WriteError &e) {
        throw FolderError(messages::Message(messages::record::cannotWriteFolder, {e.message()}));
    }
}

// The pointer leads into codes_, which only the constructor fills, so accepting takes later does
// not invalidate it.
const CodeInfo *VoiceFolder::find(const std::string &code) const
{
    const auto it = std::find_if(codes_.begin(), codes_.end(), [&](const CodeInfo &c) { return c.code == code; });
    return it == codes_.end() ? nullptr : &*it;
}

fs::path VoiceFolder::fileOf(const std::string &code) const
{
    return soundsFolder() / (code + ".wav");
}

fs::path VoiceFolder::defaultFileOf(const std::string &code) const
{
    return defaultSounds_ / (code + ".wav");
}

std::optional<double> VoiceFolder::level(const std::string &code) const
{
    const auto it = levels_.find(code);
    return it == levels_.end() ? std::nullopt : it->second;
}

bool VoiceFolder::complete() const
{
    return missing().empty();
}

std::vector<std::string> VoiceFolder::missing() const
{
    std::vector<std::string> codes;
    for (const CodeInfo &info : codes_) {
        if (!recorded(info.code))
            codes.push_back(info.code);
    }
    return codes;
}

// Codes that sound as this one are replaced even if they already have a file, so they do not keep
// an older take. The files are copied one after another: a WriteError part way leaves the earlier
// ones installed.
void VoiceFolder::accept(const std::string &code, const fs::path &recording)
{
    install(code, recording);
    for (const CodeInfo &info : codes_) {
        if (info.source == Source::sameAs && info.sameAs == code)
            install(info.code, recording);
    }
}

void VoiceFolder::takeDefault(const std::string &code)
{
    accept(code, defaultFileOf(code));
}

void VoiceFolder::install(const std::string &code, const fs::path &source, Durability durability)
{
    copyAtomically(source, fileOf(code), durability);
    measure(code);
}

void VoiceFolder::writeWithoutAsking()
{
    // Some hundreds of files on a first opening: flushed one by one they take
    // seconds. Lost to a power cut, they are written again at the next opening
    // (a file that cannot be read counts as missing).
    bool wrote = false;
    for (const CodeInfo &info : codes_) {
        // A code that sounds as another waits until that one is recorded. install() updates
        // levels_ during the loop, so a file written for one code can serve a code later in the
        // list.
        const bool alone = info.source == Source::fromDefault ||
                           (info.source == Source::sameAs && recorded(info.sameAs));
        if (alone && !recorded(info.code)) {
            install(info.code, info.source == Source::fromDefault ? defaultFileOf(info.code) : fileOf(info.sameAs),
                    Durability::cheaply);
            wrote = true;
        }
    }
    if (wrote)
        flushFolder(soundsFolder());
}

void VoiceFolder::measure(const std::string &code)
{
    const fs::path file = fileOf(code);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        levels_.erase(code);
        return;
    }
    try {
        const voice::Take take = voice::readTake(file);
        // The window is given in samples: 0.1 s at a rate of 22050 is 2205.
        const double rms = voice::signal::loudestRms(take.samples, std::size_t(kLevelWindow * take.rate));
        const double peak = peakOf(take);
        // A silent file gets an entry without a level, not a missing entry, so recorded() is true
        // for it and missing() leaves it out.
        levels_[code] = peak > 0 && 20 * std::log10(peak) >= kSilentDb ? std::optional(20 * std::log10(rms))
                                                                        : std::nullopt;
    } catch (const voice::FileError &) {
        // A file that is no recording (cut short by another program) is recorded again.
        levels_.erase(code);
    }
}

} // namespace record
