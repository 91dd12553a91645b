#pragma once

#include "moment_clock.h"

#include "speechd/protocol/module_output.h"

#include "playback/playback_error.h"
#include "playback/player.h"
#include "playback/ring_out.h"
#include "playback/run_clock.h"
#include "playback/run_loop.h"
#include "playback/tick.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace speechd {

// An index mark where the run reaches it: after `position` codes.
struct MarkAt {
    std::size_t position;
    std::string name;
};

// What one message plays: its sound string on the window's schedule, at the
// interval the rate asks for, with its marks; or a sound icon's file.
struct MessagePlan {
    std::u32string sounds;
    std::vector<MarkAt> marks; // in order of position
    std::chrono::milliseconds interval{playback::kTickInterval};
    std::filesystem::path soundsFolder;
    // Played whole instead of the sounds, and told to the server by its path (706).
    std::optional<playback::SoundFile> icon;
};

// The run of one message on the two players, as the window's timer runs
// one, and its events: BEGIN as the first code is heard (its tick and the
// output's latency after), each mark as the
// run passes it, and END once the last recordings have rung out; STOP
// after stop(), PAUSE after pause(), and STOP when the output cannot be
// opened or goes away during the message. run() blocks; stop() and pause() may
// come from any thread.
class MessageRun final {
public:
    // Opens the output (throws PlaybackError when it cannot), how the
    // end of a message on it is awaited, the time from a start to its
    // sound (none: at once), asked once it is open, and how long before now
    // a message may begin on it.
    struct Output {
        std::function<void()> open;
        playback::RingOut ringOut;
        std::function<std::chrono::milliseconds()> latency;
        playback::LeadIn leadIn;
        // How many times the output has gone away (a sound server killed):
        // a change during the message ends it with STOP, as not heard.
        std::function<std::uint64_t()> losses;
    };
    using ErrorSink = std::function<void(const playback::PlaybackError &)>;

    MessageRun(playback::Player &mp, playback::Player &mp1, MessagePlan plan, MessageEvents events, Output output,
               ErrorSink onError);

    void run();
    // Silences the message at once.
    void stop();
    // Ends the message where it reaches its next mark of the server's own
    // (__spd_, after which the server can go on), or at once when none is ahead.
    void pause();

private:
    // The marks up to `position` not yet reported; true when one of them
    // is a place to pause at and a pause is asked for.
    bool passMarks(std::size_t position);
    // Told STOP or PAUSE once the cut has been heard out.
    void silenced();
    // The plan's icon, on the first player.
    void playIcon(std::chrono::milliseconds latency);
    // Whether the output went away since `before`; then it is logged, and the message is stopped.
    bool lostSince(std::uint64_t before);

    playback::Player &mp_;
    playback::Player &mp1_;
    const MessagePlan plan_;
    MessageEvents events_;
    const Output output_;
    const ErrorSink onError_;
    playback::RealClock clock_;
    MomentClock heard_{clock_};
    std::size_t nextMark_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> pausing_{false};
    std::atomic<std::size_t> pauseMarksAhead_{0};
};

} // namespace speechd
