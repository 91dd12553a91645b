/*
 * Holds a finished run open until its last sounds end, each deadline counted on from `at`, not
 * now.
 */
#include "ring_out.h"

namespace playback {

bool awaitRingOut(RunClock &clock, const RingOut &ringOut, std::chrono::milliseconds at)
{
    while (ringOut.sounding && ringOut.sounding()) {
        at += kRingOutPoll;
        if (!clock.waitUntil(at))
            return false;
    }
    return !ringOut.drain || clock.waitUntil(at + ringOut.drain());
}

} // namespace playback
