#pragma once

#include "capture.h"

#include <cstdint>
#include <mutex>

namespace record {

// The default input through SDL2's capture. The device is open only while
// listening, so that an idle recorder holds no stream on the sound server.
class SdlCapture final : public Capture {
public:
    SdlCapture() = default;
    ~SdlCapture() override;
    SdlCapture(const SdlCapture &) = delete;
    SdlCapture &operator=(const SdlCapture &) = delete;

    void start() override;
    void stop() override;
    std::vector<float> take() override;
    int rate() const override { return rate_; }

private:
    static void heard(void *self, std::uint8_t *bytes, int length);

    std::uint32_t device_ = 0;
    bool audioStarted_ = false;
    int rate_ = 0;
    std::mutex mutex_;
    std::vector<float> pending_;
};

} // namespace record
