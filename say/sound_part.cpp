/*
 * Finds the sound module on disk, loads it while the program runs and hands it the job, whose exit
 * status it passes on.
 */
#include "sound_part.h"

#include "exit_status.h"
#include "report.h"

#include "messages/say_texts.h"
#include "playback/installed/installed_data.h"

#include <filesystem>
#include <system_error>

#include <dlfcn.h>

namespace say {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> soundPart()
{
    const auto folder = playback::runningProgramFolder();
    if (!folder)
        return std::nullopt;
    std::error_code error;
    // The installed place wins over the one beside the program.
    for (const fs::path &part : {*folder / ".." / SLOGOFON_SOUND_PART_DIR / SLOGOFON_SOUND_PART,
                                 *folder / SLOGOFON_SOUND_PART}) {
        // With an error code, a path that cannot be looked at counts as absent instead of
        // throwing.
        if (fs::exists(part, error))
            return part.lexically_normal();
    }
    return std::nullopt;
}

} // namespace

int runSoundJob(const SoundJob &job)
{
    const auto part = soundPart();
    if (!part) {
        tell(messages::Message(messages::say::noSoundPart, {std::string(SLOGOFON_SOUND_PART)}));
        return statusFailed;
    }
    // Never closed: its threads (the sound card's) may run until the program ends.
    void *module = ::dlopen(part->c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed load and a missing entry both end as null, so one message serves both, with the
    // loader's own reason.
    auto *run = module ? reinterpret_cast<RunSoundJob *>(::dlsym(module, kRunSoundJob)) : nullptr;
    if (!run) {
        tell(messages::Message(messages::say::soundPartBroken, {part->string(), std::string(::dlerror())}));
        return statusFailed;
    }
    return run(job);
}

} // namespace say
