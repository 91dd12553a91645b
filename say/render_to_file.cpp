#include "render_to_file.h"

#include "exit_status.h"
#include "failure_tally.h"
#include "output_file.h"
#include "recordings_format.h"
#include "report.h"
#include "sound_writer.h"

#include "messages/say_texts.h"
#include "messages/system_reason.h"
#include "playback/playback_error.h"
#include "playback/render.h"
#include "playback/scheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <vector>

#include <unistd.h>

namespace say {

namespace {

using namespace std::chrono_literals;
namespace texts = messages::say;

// When the recordings differ: stereo as on the sound card, so that stereo
// recordings keep their sides.
constexpr int kFallbackChannels = 2;

// Progress of a long render, for a person watching the terminal.
class Progress {
public:
    // Counts the work from now.
    Progress(std::string what, bool quiet) : what_(std::move(what)), shown_(!quiet && ::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void update(double done)
    {
        if (!shown_)
            return;
        const auto percent = static_cast<int>(done * 100);
        if (percent == percent_ || std::chrono::steady_clock::now() - start_ < 2s)
            return;
        percent_ = percent;
        std::cerr << '\r' << localized(messages::Message(texts::programName)) << ": "
                  << localized(messages::Message(texts::rendering, {what_, std::to_string(percent)}))
                  << std::flush;
    }

    void clear()
    {
        if (percent_ >= 0)
            std::cerr << "\r\033[K" << std::flush;
        percent_ = -1;
    }

private:
    std::string what_;
    bool shown_;
    int percent_ = -1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

int renderToFile(const SoundJob &job)
{
    const std::u32string &sounds = job.sounds;
    const OutputFormat &format = *job.format;
    Interrupts &interrupts = *job.interrupts;
    const RecordingsFormat recordings =
        job.folder ? recordingsFormat(sounds, *job.folder, job.amplitude > 100) : RecordingsFormat();
    const int channels = job.channels.value_or(recordings.shared ? recordings.shared->channels : kFallbackChannels);
    const int rate =
        job.rate.value_or(recordings.shared ? format.rateFor(recordings.shared->rate) : format.fallbackRate);
    const playback::MixFormat mixFormat{rate, std::min(channels, 2)};
    // Known at once, before any work: the codes alone take this long.
    const std::int64_t shortest = static_cast<std::int64_t>(sounds.empty() ? 0 : sounds.size() - 1) *
                                  job.interval.count() * rate / 1000;
    const std::int64_t largest = format.largestFrames(mixFormat.channels);
    if (largest > 0 && shortest > largest) {
        tell(messages::Message(texts::tooLongForWav,
                               {std::to_string(sounds.size()), std::to_string(largest / rate / 60)}));
        return statusUsage;
    }

    std::optional<OutputFile> output;
    try {
        output.emplace(*job.output);
    } catch (const TerminalOutput &refused) {
        tell(refused.message());
        return statusUsage;
    } catch (const messages::Error &refused) {
        tell(refused.message());
        return statusFailed;
    }
    const Interrupts::Scope scope(interrupts);
    const std::string temporary = output->temporary();
    playback::Render render(mixFormat);
    render.setGain(gainFor(job.amplitude, recordings));
    FailureTally failures;
    if (!sounds.empty()) {
        interrupts.onInterrupt([&render] { render.interrupt(); },
                               [temporary] {
                                   if (!temporary.empty())
                                       ::unlink(temporary.c_str());
                               });
        const playback::RunResult result =
            render.run(sounds, *job.folder, [&failures](const playback::PlaybackError &error) { failures.add(error); },
                       job.interval);
        if (result.interrupted)
            return 128 + interrupts.received();
    }
    const bool failed = failures.tellAll() > 0;

    try {
        SoundWriter writer(output->fd(), format, mixFormat);
        Progress progress(output->name(), job.quiet);
        const std::int64_t total = render.frames();
        std::vector<std::int16_t> block;
        for (std::int64_t from = 0; from < total; from += kBlockFrames) {
            block.resize(static_cast<std::size_t>(std::min(kBlockFrames, total - from) * mixFormat.channels));
            render.mixer().mix(from, block);
            writer.write(block);
            progress.update(static_cast<double>(from) / static_cast<double>(total));
            if (interrupts.received() != 0)
                return 128 + interrupts.received();
        }
        writer.finish();
        output->finish();
    } catch (const SoundWriteError &error) {
        const messages::Message reason =
            error.error() != 0 ? messages::systemReason(error.error()) : messages::soundFileReason(error.what());
        tell(messages::Message(texts::cannotWrite, {output->name(), reason}));
        return statusFailed;
    } catch (const messages::Error &error) {
        tell(error.message());
        return statusFailed;
    }
    // The rename is the point of no return: a signal after it leaves the whole file, and still ends the program.
    if (interrupts.received() != 0)
        return 128 + interrupts.received();
    return failed ? statusFailed : statusOk;
}

} // namespace say
