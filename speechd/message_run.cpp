#include "message_run.h"

#include "messages/speechd_texts.h"

#include "playback/run_loop.h"

#include <algorithm>
#include <thread>

namespace speechd {

namespace {

// How long a cut may take to be heard out before STOP or PAUSE is told anyway.
constexpr std::chrono::milliseconds kLongestSilencing{100};

// The server's own marks: it can go on from them after a pause.
bool isPausePlace(const std::string &name) { return name.starts_with("__spd_"); }

} // namespace

MessageRun::MessageRun(playback::Player &mp, playback::Player &mp1, MessagePlan plan, MessageEvents events,
                       Output output, ErrorSink onError)
    : mp_(mp), mp1_(mp1), plan_(std::move(plan)), events_(std::move(events)), output_(std::move(output)),
      onError_(std::move(onError))
{
    std::size_t places = 0;
    for (const MarkAt &mark : plan_.marks)
        places += isPausePlace(mark.name) ? 1 : 0;
    pauseMarksAhead_ = places;
}

void MessageRun::stop()
{
    stopping_ = true;
    clock_.interrupt();
}

void MessageRun::pause()
{
    pausing_ = true;
    if (pauseMarksAhead_ == 0)
        clock_.interrupt();
}

bool MessageRun::passMarks(std::size_t position)
{
    bool pauseHere = false;
    for (; nextMark_ < plan_.marks.size() && plan_.marks[nextMark_].position <= position; ++nextMark_) {
        const MarkAt &mark = plan_.marks[nextMark_];
        events_.mark(mark.name);
        if (isPausePlace(mark.name)) {
            --pauseMarksAhead_;
            pauseHere = pauseHere || pausing_;
        }
    }
    return pauseHere;
}

bool MessageRun::lostSince(std::uint64_t before)
{
    if (!output_.losses || output_.losses() == before)
        return false;
    stopping_ = true;
    if (onError_) {
        onError_(playback::PlaybackError(messages::Message(messages::speechd::soundLost)));
        // Why it cannot be had again, if it cannot.
        try {
            if (output_.open)
                output_.open();
        } catch (const playback::PlaybackError &error) {
            onError_(error);
        }
    }
    return true;
}

void MessageRun::silenced()
{
    // Told once the cut has been heard out, as the server expects of STOP.
    const auto until = std::chrono::steady_clock::now() + kLongestSilencing;
    const auto &sounding = output_.ringOut.sounding;
    while (sounding && sounding() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (stopping_)
        events_.stopped();
    else
        events_.paused();
}

void MessageRun::playIcon(std::chrono::milliseconds latency)
{
    const playback::SoundFile &icon = *plan_.icon;
    mp_.setFileName(icon);
    try {
        mp_.open();
    } catch (const playback::PlaybackError &error) {
        // Not a sound the module can play: the server may know it still.
        if (onError_)
            onError_(error);
        latency = std::chrono::milliseconds{0};
    }
    heard_.begin();
    mp_.setTickDue(heard_.steadyTimeOf(std::chrono::milliseconds{0}));
    mp_.play();
    mp_.setTickDue(std::nullopt);
    heard_.setMoment(latency, [this, &icon] {
        events_.begin();
        events_.icon((icon.folder / icon.name).string());
        return true;
    });
    if (!heard_.reachMoment() || !playback::awaitRingOut(heard_, output_.ringOut, latency)) {
        mp_.close();
        return silenced();
    }
    mp_.close();
    events_.end();
}

void MessageRun::run()
{
    if (plan_.sounds.empty() && !plan_.icon) {
        events_.begin();
        passMarks(plan_.sounds.size());
        events_.end();
        return;
    }
    if (output_.open) {
        try {
            output_.open();
        } catch (const playback::PlaybackError &error) {
            // Not a code at a time for the length of the message: it cannot sound at all.
            if (onError_)
                onError_(error);
            events_.stopped();
            return;
        }
    }
    const std::chrono::milliseconds latency = output_.latency ? output_.latency() : std::chrono::milliseconds{0};
    if (plan_.icon)
        return playIcon(latency);
    const std::uint64_t losses = output_.losses ? output_.losses() : 0;
    playback::RunLoop loop(mp_, mp1_, heard_, plan_.soundsFolder, plan_.interval);
    std::chrono::milliseconds lead{0};
    playback::LeadIn leadIn;
    if (output_.leadIn)
        leadIn = {[this, &lead](const playback::SoundFile &first) {
                      // As the loop takes it: a tick at most.
                      return lead = std::min(output_.leadIn.before(first), plan_.interval);
                  },
                  output_.leadIn.moved};
    const auto atTick = [this, latency, &lead, losses](std::int32_t position) {
        if (lostSince(losses))
            return playback::AtTick::stop;
        if (position == 0) {
            // BEGIN when the first code is heard, and the marks before it
            // with it: the lead goes unheard.
            heard_.setMoment(latency - lead, [this] {
                events_.begin();
                return !passMarks(0);
            });
        }
        // The codes before a mark to pause at ring out as they would. Before
        // the first tick only to pause before anything is heard: a mark
        // reported sends BEGIN with it.
        if ((position > 0 || pausing_) && passMarks(static_cast<std::size_t>(position)))
            return playback::AtTick::hold;
        return pausing_ && pauseMarksAhead_ == 0 ? playback::AtTick::stop : playback::AtTick::go;
    };
    const playback::RunResult result = loop.run(plan_.sounds, onError_, output_.ringOut, nullptr, atTick, leadIn);
    if (result.interrupted || !heard_.reachMoment())
        return silenced();
    if (result.held)
        return events_.paused();
    // Gone while the last codes rang out: not heard to the end either.
    if (lostSince(losses))
        return events_.stopped();
    // The marks after the last code are reached with the end.
    passMarks(plan_.sounds.size());
    events_.end();
}

} // namespace speechd
