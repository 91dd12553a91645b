#pragma once

#include <chrono>

namespace speechd {

// speech-dispatcher's rate (-100 to 100) as the interval between codes:
// 0 is the window's tick, and every 100 steps halve or double it, so that
// -100 is two ticks and +100 half of one.
std::chrono::milliseconds codeInterval(int rate);

// speech-dispatcher's pitch (-100 to 100) as how much higher the recordings
// sound: 0 as recorded, +100 a fifth higher (x1.5), -100 a fifth lower.
double pitchFactor(int pitch);

// speech-dispatcher's volume (-100 to 100) as a gain on the recordings: +100
// is as recorded (the server's default), 0 half of it, -100 silence. Never
// louder than recorded, so that nothing clips.
float volumeGain(int volume);

} // namespace speechd
