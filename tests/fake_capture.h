#pragma once

// A microphone that hears what a test gives it, for the recorder's tests.

#include "capture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

constexpr int kMicRate = 16000;

// What the microphone hears, handed out 20 ms at a time as a sound card does.
class FakeCapture : public record::Capture {
public:
    explicit FakeCapture(bool &present) : present_(present) {}

    void start() override
    {
        if (!present_)
            throw record::CaptureError(messages::Message(std::string("no capture device")));
        ++starts;
        listening = true;
    }
    void stop() override { listening = false; }
    std::vector<float> take() override
    {
        std::vector<float> out;
        const std::size_t n = std::min(chunk, heard.size());
        out.assign(heard.begin(), heard.begin() + std::ptrdiff_t(n));
        heard.erase(heard.begin(), heard.begin() + std::ptrdiff_t(n));
        if (out.size() < kMicRate / 50 && silenceAfter)
            out.resize(kMicRate / 50, 0.0f);
        return out;
    }
    int rate() const override { return kMicRate; }

    // A vowel-like sound (a few harmonics of 140 Hz) between silences.
    void speak(double seconds, double amplitude, double lead = 0.4)
    {
        heard.insert(heard.end(), std::size_t(lead * kMicRate), 0.0f);
        for (std::size_t i = 0; i < std::size_t(seconds * kMicRate); ++i) {
            const double t = double(i) / kMicRate;
            double v = 0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin(2 * M_PI * 140 * h * t) / h;
            heard.push_back(float(amplitude * v));
        }
    }

    std::deque<float> heard;
    std::size_t chunk = kMicRate / 50;
    bool silenceAfter = true; // a room with nothing in it once the test's sound is over
    bool listening = false;
    int starts = 0;

private:
    bool &present_;
};
