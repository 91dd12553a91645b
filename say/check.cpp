#include "check.h"

#include "exit_status.h"
#include "failure_tally.h"

#include "playback/render.h"

namespace say {

namespace {

// Any format finds the same recordings; the recordings' common one costs no resampling.
constexpr playback::MixFormat kCheckFormat{22050, 1};

} // namespace

int check(const SoundJob &job)
{
    if (job.sounds.empty() && !job.feed)
        return statusOk;
    playback::Render render(kCheckFormat);
    FailureTally failures;
    Interrupts &interrupts = *job.interrupts;
    const Interrupts::Scope scope(interrupts);
    interrupts.onInterrupt([&render] { render.interrupt(); });
    const playback::RunResult result = render.run(
        job.sounds, *job.folder, [&failures](const playback::PlaybackError &error) { failures.add(error); },
        job.interval, job.feed, [&render](std::int32_t) { render.forget(render.settled()); });
    if (result.interrupted)
        return 128 + interrupts.received();
    // A text that could not all be read is refused as a whole, as one held whole is.
    if (job.textFailed())
        return statusUsage;
    return failures.tellAll() > 0 ? statusFailed : statusOk;
}

} // namespace say
