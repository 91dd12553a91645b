#include "message_run.h"

#include "convert/utf8.h"
#include "playback/scheduler.h"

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
    : mp_(mp), mp1_(mp1), plan_(std::move(plan)), events_(events), output_(std::move(output)),
      onError_(std::move(onError))
{
    std::size_t places = 0;
    for (const MarkAt &mark : plan_.marks)
        places += isPausePlace(mark.name) ? 1 : 0;
    pauseMarksAhead_ = places;
}

std::optional<std::chrono::steady_clock::time_point> MessageRun::tickDue() const
{
    return inTick_ ? clock_.tickDue() : std::nullopt;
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

void MessageRun::run()
{
    playback::SwitchTimer timer;
    playback::Scheduler schedule(mp_, mp1_, timer, plan_.sounds, plan_.soundsFolder);
    auto silenced = [&] {
        schedule.stop();
        // Told once the cut has been heard out, as the server expects of STOP.
        const auto until = std::chrono::steady_clock::now() + kLongestSilencing;
        const auto &sounding = output_.ringOut.sounding;
        while (sounding && sounding() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stopping_)
            events_.stopped();
        else
            events_.paused();
    };

    clock_.begin();
    events_.begin();
    if (plan_.sounds.empty()) {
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
    schedule.start();
    const std::chrono::milliseconds lead =
        output_.leadIn
            ? output_.leadIn(playback::soundFileOf(convert::encodeUtf8(plan_.sounds.substr(0, 1)), plan_.soundsFolder))
            : std::chrono::milliseconds{0};
    // From now, for the lead was measured now.
    clock_.begin();
    std::chrono::milliseconds at = -lead;
    for (; timer.enabled(); at += plan_.interval) {
        if (!clock_.waitUntil(at))
            return silenced();
        const bool pauseHere = passMarks(static_cast<std::size_t>(schedule.playPos()));
        if (pauseHere) {
            // The codes before the mark ring out as they would.
            if (!playback::awaitRingOut(clock_, output_.ringOut, at - plan_.interval))
                return silenced();
            events_.paused();
            return;
        }
        if (pausing_ && pauseMarksAhead_ == 0)
            return silenced();
        inTick_ = true;
        try {
            schedule.tick();
        } catch (const playback::PlaybackError &error) {
            if (onError_)
                onError_(error);
        }
        inTick_ = false;
    }
    if (!playback::awaitRingOut(clock_, output_.ringOut, at - plan_.interval))
        return silenced();
    // The marks after the last code are reached with the end.
    passMarks(plan_.sounds.size());
    events_.end();
}

} // namespace speechd
