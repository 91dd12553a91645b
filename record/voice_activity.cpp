/*
 * Cuts one take out of a stream of samples by comparing the loudness of short frames with a
 * threshold that follows the room. hear() fills frames and passes each full one to frameDone(),
 * which alone changes the state. Positions count samples since listening began and index the
 * history directly, so the history keeps everything until the take is cut from it.
 */
#include "voice_activity.h"

#include <algorithm>
#include <cmath>

namespace record {

namespace {

constexpr double kFloorDb = -120.0;
constexpr double kRoomRisePerSecond = 3.0; // dB: a room that grows louder is learnt, slowly
constexpr double kHysteresis = 3.0;        // dB under the threshold before sound counts as ended

std::size_t samplesOf(double seconds, int rate)
{
    return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * rate));
}

} // namespace

VoiceActivity::VoiceActivity(const Settings &settings)
    : settings_(settings), frameLength_(std::max<std::size_t>(1, samplesOf(settings.frame, settings.rate)))
{
}

VoiceActivity::State VoiceActivity::hear(std::span<const float> samples)
{
    for (const float v : samples) {
        if (state_ == State::done || state_ == State::silence)
            break;
        history_.push_back(v);
        ++heard_;
        sum_ += double(v) * v;
        if (++inFrame_ == frameLength_) {
            // The tiny addend keeps log10 away from zero: a frame of zeros comes to -130 dB, which
            // is then raised to the floor of -120.
            frameDone(std::max(kFloorDb, 10 * std::log10(sum_ / double(frameLength_) + 1e-13)));
            sum_ = 0;
            inFrame_ = 0;
        }
    }
    return state_;
}

void VoiceActivity::frameDone(double db)
{
    level_ = db;
    const int rate = settings_.rate;
    if (heard_ <= samplesOf(settings_.settle, rate)) {
        room_ = roomKnown_ ? std::min(room_, db) : db;
        roomKnown_ = true;
        return;
    }
    const double threshold = std::max(settings_.quietest, room_ + settings_.aboveRoom);

    if (state_ == State::waiting) {
        if (db > threshold) {
            state_ = State::hearing;
            soundBegin_ = heard_ - frameLength_;
            soundEnd_ = heard_;
            soundFrames_ = 1;
            return;
        }
        // The room's level falls at once but rises by at most 3 dB a second, 0.03 dB per default
        // frame.
        room_ = std::min(db, room_ + kRoomRisePerSecond * settings_.frame);
        if (heard_ >= samplesOf(settings_.waitAtMost, rate)) {
            state_ = State::silence;
            history_.clear();
        }
        return;
    }

    // Hearing.
    if (db > threshold - kHysteresis) {
        soundEnd_ = heard_;
        ++soundFrames_;
    }
    const bool quietLongEnough = heard_ - soundEnd_ >= samplesOf(settings_.silenceAfter, rate);
    const bool tooLong = heard_ - soundBegin_ >= samplesOf(settings_.longest, rate);
    if (!quietLongEnough && !tooLong)
        return;
    // With the defaults a frame is 221 samples, so six loud frames (1326) reach the 1323 needed
    // and five do not.
    if (quietLongEnough && double(soundFrames_ * frameLength_) < settings_.shortest * rate) {
        // A click, a knock: listen on.
        state_ = State::waiting;
        return;
    }
    // The inner minimum keeps the unsigned subtraction from wrapping when the sound began sooner
    // than the lead to be kept.
    const std::size_t from = soundBegin_ - std::min(soundBegin_, samplesOf(settings_.before, rate));
    const std::size_t to = std::min(heard_, soundEnd_ + samplesOf(settings_.after, rate));
    take_.assign(history_.begin() + std::ptrdiff_t(from), history_.begin() + std::ptrdiff_t(to));
    takeLead_ = double(soundBegin_ - from) / rate;
    history_.clear();
    history_.shrink_to_fit();
    state_ = State::done;
}

} // namespace record
