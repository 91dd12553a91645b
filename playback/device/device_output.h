#pragma once

#include "output_stream.h"
#include "playback/recording_cache.h"
#include "playback/run_loop.h"
#include "playback/sound_output.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace playback {

// How long the output stays open after the last sound: soon closed for a
// window, which then holds nothing while idle; kept for a program that
// speaks lines as they come (a screen reader's), so that the next line is
// heard at once rather than after the server's round trips to open again.
inline constexpr std::chrono::seconds kIdleClose{3};
inline constexpr std::chrono::seconds kLinesKeepOpen{30};

// The sound device as the players share it: a stream opened when a run is
// about to start (or at the first need) and closed a few seconds after the
// last sound has ended, so that an idle program holds no stream on the sound
// server and no thread of it wakes. The stream goes the first of the
// machine's ways that opens (soundWays()): PulseAudio in its own protocol,
// the others through SDL. A process has one sound device: at most one
// DeviceOutput exists.
class DeviceOutput : public SoundOutput {
public:
    // Opens nothing yet; closes `keepOpen` after the last sound. Throws
    // std::logic_error while another one exists.
    explicit DeviceOutput(Clock::duration keepOpen = kIdleClose);
    // Lets the last cut fade out, then closes.
    ~DeviceOutput() override;
    DeviceOutput(const DeviceOutput &) = delete;
    DeviceOutput &operator=(const DeviceOutput &) = delete;

    void prepare(const std::vector<SoundFile> &run) override;
    MixFormat open() override;
    std::shared_ptr<const Recording> load(const SoundFile &file) override;
    Mixer::VoiceId start(std::shared_ptr<const Recording> recording, Clock::time_point at) override;
    void cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at) override;
    bool sounding(Mixer::VoiceId voice) const override;
    // The next start begins a run and sets its grid (OutputStream::startRun).
    void beginRun();
    // How much later than due that start was placed, told once; none while
    // it has not come.
    std::chrono::nanoseconds takeMoved();

    // The gain of the mix (see Mixer), kept for a stream opened again.
    void setGain(float gain);
    // How much higher than recorded the recordings loaded from now on sound
    // (see Recording); 1, as recorded, unless set.
    void setPitch(double pitch);

    // Whether anything still sounds, or is yet to.
    bool sounding() const;
    bool isOpen() const;
    // How many streams have gone away since the output was made (a sound
    // server that quit, a card unplugged), the one open now among them when
    // it has: a change tells that what was played meanwhile may not be heard.
    std::uint64_t losses();
    // The time from a start to its first sample leaving the program.
    Clock::duration latency() const;
    // As OutputStream's; nothing while closed.
    Clock::duration headroom();
    std::optional<Clock::duration> untilHeard();

private:
    // Opens unless open; `lock` holds mutex_, and is let go while opening.
    void openLocked(std::unique_lock<std::mutex> &lock);
    void closeLocked();
    // Counts the open stream in losses_ once it has gone away.
    void countLossLocked();
    void watch();
    void touch();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<OutputStream> stream_;
    std::optional<messages::Message> failure_; // why the latest open failed
    bool opening_ = false;                     // a thread is opening, the lock let go
    bool lost_ = false;                        // the stream went away, and none opened since
    std::uint64_t losses_ = 0;                 // streams that went away
    bool lossCounted_ = false;                 // the open one among them
    bool wanted_ = false;                      // prepare() asked for an open
    std::vector<SoundFile> run_;               // what it asked to be decoded
    bool quitting_ = false;
    float gain_ = 1.0F;
    double pitch_ = 1.0;
    bool gridNext_ = false;             // the next start sets a run's grid
    std::chrono::nanoseconds moved_{0}; // how far the latest such start was moved
    const Clock::duration keepOpen_;
    Clock::time_point lastUse_;
    std::thread watcher_;
    RecordingCache recordings_;
};

// How a run on `output` rings out: until it sounds no more, then until the
// device has played the last of it, by its own clock where it tells it, at
// most its latency and the time a card may take to sound the last samples.
RingOut ringOutOf(const std::shared_ptr<DeviceOutput> &output);

// How long before now a run may begin on `output`: the lead-in of its first
// recording and the output's headroom (none when the recording cannot be
// opened: its tick tells why); and how much later its first start had to be
// placed to be heard whole.
LeadIn runLeadOf(const std::shared_ptr<DeviceOutput> &output);

} // namespace playback
