#include "speak.h"

#include "exit_status.h"
#include "failure_tally.h"
#include "recordings_format.h"
#include "report.h"

#include "messages/say_texts.h"
#include "playback/playback_error.h"
#include "playback/live_player.h"
#include "playback/run_loop.h"
#include "playback/device/device_output.h"

#include <chrono>
#include <memory>

namespace say {

int speak(const SoundJob &job)
{
    Interrupts &interrupts = *job.interrupts;
    // Lines as they come, not a text in pieces.
    const bool lines = job.feed && !job.pieces && !job.coming;
    auto output = std::make_shared<playback::DeviceOutput>(lines ? playback::kLinesKeepOpen : playback::kIdleClose);
    try {
        output->open();
    } catch (const playback::PlaybackError &error) {
        // The sound library's reason, and what works without a sound card.
        tell(messages::Message(messages::say::noSoundCard, {error.message()}));
        return statusFailed;
    }
    // Lines still to come, or a text that comes, may need any recording of the folder.
    const std::u32string measured = lines || job.coming ? job.sounds + codesOf(*job.folder) : job.codesHeard();
    output->setGain(gainFor(job.amplitude, recordingsFormat(measured, *job.folder, job.amplitude > 100)));
    playback::RealClock clock;
    playback::LivePlayer mp(output);
    playback::LivePlayer mp1(output);
    const Interrupts::Scope scope(interrupts);
    interrupts.onInterrupt([&clock, &job] {
        clock.interrupt();
        if (job.feed)
            job.feed->stop();
    });

    FailureTally failures;
    playback::RunLoop loop(mp, mp1, clock, *job.folder, job.interval);
    const playback::RunResult result =
        loop.run(job.sounds, [&failures](const playback::PlaybackError &error) { failures.add(error); },
                 playback::ringOutOf(output), job.feed, {}, playback::runLeadOf(output));
    failures.tellAll();
    if (result.interrupted)
        return 128 + interrupts.received();
    return result.failures > 0 ? statusFailed : statusOk;
}

} // namespace say
