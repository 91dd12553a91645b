// The sound part of slogofon-say, a module of its own: the program loads it
// only to speak or render, so that --codes, --help and --version never load
// the sound libraries.

#include "check.h"
#include "exit_status.h"
#include "render_to_file.h"
#include "report.h"
#include "sound_part.h"
#include "speak.h"

#include <exception>

extern "C" __attribute__((visibility("default"))) int slogofon_say_run_sound_job(const say::SoundJob &job)
{
    try {
        if (job.output)
            return say::renderToFile(job);
        if (job.check)
            return say::check(job);
        if (job.sounds.empty() && !job.feed)
            return say::statusOk;
        return say::speak(job);
    } catch (const std::exception &error) {
        say::tell(messages::Message(std::string(error.what())));
        return say::statusFailed;
    }
}
