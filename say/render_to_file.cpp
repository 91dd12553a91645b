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
    const OutputFormat &format = *job.format;
    Interrupts &interrupts = *job.interrupts;
    // Of a text that comes, any recording of the folder may be needed.
    const RecordingsFormat recordings =
        job.folder ? recordingsFormat(job.coming ? codesOf(*job.folder) : job.codesHeard(), *job.folder,
                                      job.amplitude > 100)
                   : RecordingsFormat();
    const int channels = job.channels.value_or(recordings.shared ? recordings.shared->channels : kFallbackChannels);
    const int rate =
        job.rate.value_or(recordings.shared ? format.rateFor(recordings.shared->rate) : format.fallbackRate);
    const playback::MixFormat mixFormat{rate, std::min(channels, 2)};
    const std::int64_t largest = format.largestFrames(mixFormat.channels);
    const std::u32string &sounds = job.sounds;
    playback::SoundFeed *const feed = job.feed;
    std::size_t codes = job.codeCount();
    // A text that comes into a file that holds only so much is read ahead,
    // before any work, as far as the file could take it; one that goes on is
    // read to its end, for its count.
    if (job.coming && largest > 0) {
        const auto fits = static_cast<std::size_t>(largest * 1000 / (job.interval.count() * rate)) + 1;
        {
            const Interrupts::Scope scope(interrupts);
            interrupts.onInterrupt([feed] { feed->stop(); });
            if (!job.endsWithin(fits)) {
                while (const auto piece = feed->awaitNext())
                    codes += piece->size();
            }
        }
        if (interrupts.received() != 0)
            return 128 + interrupts.received();
        if (job.textFailed())
            return statusUsage;
    }
    // Known before any work: the codes alone take this long.
    const std::int64_t shortest = static_cast<std::int64_t>(codes == 0 ? 0 : codes - 1) *
                                  job.interval.count() * rate / 1000;
    if (largest > 0 && shortest > largest) {
        tell(messages::Message(texts::tooLongForWav,
                               {std::to_string(codes), std::to_string(largest / rate / 60)}));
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
    bool told = false;
    bool failed = false;
    // Once, before a write's failure is told.
    const auto tellFailures = [&] {
        if (!told)
            failed = failures.tellAll() > 0;
        told = true;
    };
    try {
        // Written as the run goes, the frames it is past: a long text needs
        // no more memory than a short one.
        std::optional<SoundWriter> writer;
        Progress progress(output->name(), job.quiet);
        std::int64_t written = 0;
        std::vector<std::int16_t> block;
        // False when a signal came.
        const auto writeUpTo = [&](std::int64_t end, bool whole) {
            while (written < end && (whole || written + kBlockFrames <= end)) {
                if (!writer)
                    writer.emplace(output->fd(), format, mixFormat);
                block.resize(static_cast<std::size_t>(std::min(kBlockFrames, end - written) * mixFormat.channels));
                render.mixer().mix(written, block);
                writer->write(block);
                written += static_cast<std::int64_t>(block.size()) / mixFormat.channels;
                render.forget(written);
                if (interrupts.received() != 0)
                    return false;
            }
            return true;
        };
        if (!sounds.empty() || feed) {
            interrupts.onInterrupt([&render] { render.interrupt(); },
                                   [temporary] {
                                       if (!temporary.empty())
                                           ::unlink(temporary.c_str());
                                   });
            // Of a text that comes, how far the run is cannot be told.
            const bool known = !job.coming;
            const auto length = static_cast<double>(codes);
            const playback::RunResult result = render.run(
                sounds, *job.folder, [&failures](const playback::PlaybackError &error) { failures.add(error); },
                job.interval, feed, [&](std::int32_t position) {
                    if (!writeUpTo(render.settled(), false))
                        render.interrupt();
                    if (known)
                        progress.update(static_cast<double>(position) / length);
                });
            if (result.interrupted)
                return 128 + interrupts.received();
            // A text that could not all be read is no file's text: the one
            // there is kept.
            if (job.textFailed())
                return statusUsage;
        }
        tellFailures();
        if (!writeUpTo(render.frames(), true))
            return 128 + interrupts.received();
        if (!writer)
            writer.emplace(output->fd(), format, mixFormat);
        writer->finish();
        output->finish();
    } catch (const SoundWriteError &error) {
        tellFailures();
        const messages::Message reason =
            error.error() != 0 ? messages::systemReason(error.error()) : messages::soundFileReason(error.what());
        tell(messages::Message(texts::cannotWrite, {output->name(), reason}));
        return statusFailed;
    } catch (const messages::Error &error) {
        tellFailures();
        tell(error.message());
        return statusFailed;
    }
    // The rename is the point of no return: a signal after it leaves the whole file, and still ends the program.
    if (interrupts.received() != 0)
        return 128 + interrupts.received();
    return failed ? statusFailed : statusOk;
}

} // namespace say
