#pragma once

#include "capture.h"
#include "code_catalogue.h"
#include "take_pipeline.h"
#include "voice_activity.h"

#include "messages/message.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace record {

// What the recorder does between Space and Enter, without a window: it
// listens for one take of a code, cuts what it heard into the code's
// recording and keeps it among the takes not yet accepted. The window looks
// at the microphone every few milliseconds through hear() and shows what
// each look came to.
class TakeSession {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // What one look at the microphone came to.
    enum class Heard {
        nothing,     // still listening, nothing new to tell
        roomKnown,   // the room's level is heard: the user may speak now
        stalled,     // the microphone sends nothing more: listening has stopped
        onlySilence, // nothing was said: listening has stopped
        take,        // a take is cut and kept: pending() has it
        refused,     // what was said cannot be a recording: refusal() says why
    };

    // Throws TakeError when there is no folder for the takes.
    TakeSession(Capture &capture, const voice::Rules &rules, Clock clock = std::chrono::steady_clock::now);

    // Listens for a take of `code`, which must be one the user says.
    // Throws CaptureError when the microphone cannot be had.
    void start(const CodeInfo &code);
    void stop();
    bool listening() const { return activity_.has_value(); }

    Heard hear();

    // The level of the latest sound heard, dBFS, for the meter.
    double level() const { return activity_ ? activity_->level() : -120.0; }
    // The code listened for, or the last one.
    const std::string &code() const { return listenedFor_ ? listenedFor_->code : noCode_; }
    const messages::Message &refusal() const { return refusal_; }
    // Milliseconds from the end of the take's sound to its being kept.
    double lastLatency() const { return lastLatency_; }

    PendingTakes &pending() { return pending_; }
    const PendingTakes &pending() const { return pending_; }

private:
    double listenedMs() const;
    Heard cutHeard();

    Capture &capture_;
    voice::Rules rules_;
    Clock clock_;
    PendingTakes pending_;
    std::optional<VoiceActivity> activity_;
    std::optional<CodeInfo> listenedFor_;
    std::string noCode_;
    bool roomKnown_ = false;
    std::chrono::steady_clock::time_point started_;
    messages::Message refusal_{std::string()};
    double lastLatency_ = 0;
};

} // namespace record
