/*
 * Renders a run of codes into one WAV file, or to standard output for the target "-", and turns
 * the outcome into the exit status. The cheap refusals come first (a terminal as output, a text
 * too long), then the output is opened, and only then do two players run into a shared mixdown,
 * which is written out at the end. A signal stops the run through its clock and the writing
 * through the progress callback; either way the output is abandoned.
 */
#include "render.h"

#include "exit_status.h"
#include "output_file.h"
#include "report.h"

#include "playback/device_error.h"
#include "playback/mixdown.h"
#include "playback/render_player.h"
#include "playback/run_loop.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace say {

namespace {

using namespace std::chrono_literals;

// CD quality: every usual recording rate converts to it, and 300 ms is a
// whole number of frames. Stereo as on the sound card, so that stereo
// recordings keep their sides.
constexpr playback::MixFormat kRenderFormat{44100, 2};

// Progress of a long render, for a person watching the terminal.
class Progress {
public:
    // Counts the work from now.
    Progress() : shown_(::isatty(STDERR_FILENO) == 1) {}
    void naming(std::string what) { what_ = std::move(what); }
    ~Progress() { clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void update(double done)
    {
        if (!shown_)
            return;
        const auto percent = static_cast<int>(done * 100);
        // Quiet for the first 2 s after the object is made, then drawn only when the whole percent
        // changes: 0.421 and 0.429 both give 42.
        if (percent == percent_ || std::chrono::steady_clock::now() - start_ < 2s)
            return;
        percent_ = percent;
        std::cerr << "\rslogofon-say: rendering " << what_ << ": " << percent << " %" << std::flush;
    }

    void clear()
    {
        // Not negative only while a line is drawn, so a second call, as from the destructor,
        // writes nothing. Without this call an error message would land on the progress line.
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

int render(const std::u32string &sounds, const std::optional<std::filesystem::path> &folder,
           const std::string &target, Interrupts &interrupts)
{
    Progress progress;
    if (target == "-" && ::isatty(STDOUT_FILENO) == 1) {
        std::cerr << "slogofon-say: -w -: standard output is a terminal; send it to a file or a program\n";
        return statusUsage;
    }
    // Known at once, before any work: the codes alone take this long.
    const std::int64_t shortest = static_cast<std::int64_t>(sounds.empty() ? 0 : sounds.size() - 1) *
                                  playback::kTickInterval.count() * kRenderFormat.rate / 1000;
    // With a tick of 300 ms, 11 codes span 10 ticks: 10 * 300 * 44100 / 1000 = 132300 frames. The
    // last code's own sound is not counted, so this is a lower bound.
    if (shortest > playback::Mixdown::wavFrameLimit(kRenderFormat)) {
        std::cerr << "slogofon-say: the text is too long for one WAV file (" << sounds.size()
                  << " codes; a WAV file holds at most "
                  << playback::Mixdown::wavFrameLimit(kRenderFormat) / kRenderFormat.rate / 60 << " minutes)\n";
        return statusUsage;
    }

    std::optional<OutputFile> output;
    try {
        output.emplace(target);
    } catch (const std::system_error &error) {
        std::cerr << "slogofon-say: cannot write " << target << ": " << error.code().message() << '\n';
        return statusFailed;
    }
    const auto fail = [&](const std::string &reason) {
        std::cerr << "slogofon-say: cannot write " << output->name() << ": " << reason << '\n';
        output->abandon();
        return statusFailed;
    };

    // Declared before the scope and so destroyed after it: the interrupt action refers to it.
    std::optional<playback::Render> rendering;
    const Interrupts::Scope scope(interrupts);
    std::optional<playback::Mixdown> silence;
    playback::RunResult result;
    if (!sounds.empty()) {
        rendering.emplace(kRenderFormat);
        // The cleanup action captures a copy, since this string ends with the block.
        const std::string temporary = output->temporary();
        interrupts.onInterrupt([&rendering] { rendering->clock().interrupt(); },
                               [temporary] {
                                   if (!temporary.empty())
                                       ::unlink(temporary.c_str());
                               });
        playback::RenderPlayer mp(*rendering);
        playback::RenderPlayer mp1(*rendering);
        // The folder must hold a value whenever there are codes.
        result = playback::RunLoop(mp, mp1, rendering->clock(), *folder).run(sounds, reportFailure);
    } else {
        // An empty text still gives a file, from a mixdown no player has touched.
        silence.emplace(kRenderFormat);
    }
    const playback::Mixdown &mix = rendering ? rendering->mixdown() : *silence;
    if (result.interrupted) {
        output->abandon();
        return 128 + interrupts.received();
    }

    progress.naming(output->name());
    try {
        const bool whole = mix.write(output->fd(), [&](double done) {
            progress.update(done);
            return interrupts.received() == 0;
        });
        progress.clear();
        if (!whole) {
            output->abandon();
            return 128 + interrupts.received();
        }
        output->finish();
    } catch (const std::system_error &error) {
        progress.clear();
        return fail(error.code().message());
    } catch (const std::length_error &) {
        // The early check is only a lower bound, so a text that passed it can still end here.
        progress.clear();
        return fail("the text is too long for one WAV file");
    }
    // A run with failures keeps its finished file; only the status tells of them.
    return result.failures > 0 ? statusFailed : statusOk;
}

} // namespace say
