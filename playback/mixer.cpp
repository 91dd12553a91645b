/*
 * Sums voices, each a recording placed on a common frame count, into 16-bit samples. start() and
 * cut() only edit a list sorted by start frame, and mix() reads it without moving anything, so
 * frames can be mixed again after an edit. Each voice also carries its reach, the latest end so
 * far in the list; an edit must restore it through reachFrom(), because mix() and end() rely on
 * it. Nothing here locks, and mix(), though const, creates streams inside the voices.
 */
#include "mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace playback {

namespace {

// Long enough that a cut does not click, short enough that it does not smear
// into the next sound.
constexpr int kFadeMilliseconds = 4;

} // namespace

Mixer::Mixer(MixFormat format) : format_(format)
{
    if (format.rate <= 0 || format.channels <= 0)
        throw std::invalid_argument("Mixer needs a rate and channels");
    const int frames = format.rate * kFadeMilliseconds / 1000;
    // Dividing by frames + 1 leaves out the gains 1 and 0 themselves: at 1000 frames per second
    // the 4 steps are about 0.90, 0.65, 0.35 and 0.10.
    for (int n = 0; n < frames; ++n)
        fade_.push_back(static_cast<float>(0.5 * (1.0 + std::cos(std::numbers::pi * (n + 1) / (frames + 1)))));
}

Mixer::VoiceId Mixer::start(std::shared_ptr<const Recording> recording, std::int64_t at)
{
    if (!recording || recording->format() != format_)
        throw std::invalid_argument("Mixer needs a recording decoded to its format");
    const std::int64_t end = at + recording->frames();
    // Numbered across mixers, so that a voice of an output opened again is never taken for another.
    static std::atomic<VoiceId> last{0};
    // Counting from 1 leaves 0 free to mean no voice.
    const VoiceId id = ++last;
    // Nearly always the latest start.
    const auto place = std::upper_bound(voices_.begin(), voices_.end(), at,
                                        [](std::int64_t start, const Voice &voice) { return start < voice.start; });
    const auto index = static_cast<std::size_t>(place - voices_.begin());
    // The first `end` is fadeFrom: a fade that begins where the voice ends is no fade at all.
    voices_.insert(place, {id, std::move(recording), at, end, end, nullptr});
    reachFrom(index);
    return id;
}

// Ends of 100, 40 and 120 give reaches of 100, 100 and 120. The voices before `first` must have
// theirs right already.
void Mixer::reachFrom(std::size_t first)
{
    std::int64_t reach = first == 0 ? 0 : voices_[first - 1].reach;
    for (std::size_t i = first; i < voices_.size(); ++i) {
        reach = std::max(reach, voices_[i].end);
        voices_[i].reach = reach;
    }
}

void Mixer::cut(VoiceId voice, std::int64_t at)
{
    // From the newest: the voice cut is nearly always one of the last started.
    auto found = std::find_if(voices_.rbegin(), voices_.rend(), [voice](const Voice &v) { return v.id == voice; });
    // A second cut counts only if it falls earlier than the first; a later one would bring back
    // sound already faded.
    if (found == voices_.rend() || at >= found->fadeFrom)
        return;
    // Taken before the erase, which invalidates `found`; afterwards the same index names the voice
    // that followed, where the reaches need mending.
    const auto index = static_cast<std::size_t>(std::distance(voices_.begin(), std::next(found).base()));
    if (at <= found->start) {
        voices_.erase(std::next(found).base());
    } else {
        found->fadeFrom = at;
        // A cut just before the end must not lengthen the voice: with a 4-frame fade, a cut at 998
        // of a voice ending at 1000 still ends at 1000.
        found->end = std::min(found->end, at + fadeFrames());
    }
    reachFrom(index);
}

void Mixer::setGain(float gain)
{
    gain_ = std::clamp(gain, 0.0F, kLoudestGain);
}

void Mixer::mix(std::int64_t from, std::span<std::int16_t> out) const
{
    const int channels = format_.channels;
    const auto frames = static_cast<std::int64_t>(out.size()) / channels;
    const std::int64_t to = from + frames;
    // Kept from call to call: the live output mixes here in its own thread.
    thread_local std::vector<std::int32_t> sum;
    sum.assign(out.size(), 0);
    // Reach never falls along the list, so a binary search works. It skips only the leading voices
    // that are all over by `from`; a short one behind a long one stays in and is dropped by the
    // begin >= end test below.
    const auto first = std::partition_point(voices_.begin(), voices_.end(),
                                            [from](const Voice &voice) { return voice.reach <= from; });
    const auto last = std::partition_point(first, voices_.end(), [to](const Voice &voice) { return voice.start < to; });
    for (const Voice &voice : std::span(first, last)) {
        const std::int64_t begin = std::max(from, voice.start);
        const std::int64_t end = std::min(to, voice.end);
        if (begin >= end)
            continue;
        // A piece may be shorter than asked for, as at the end of the head, so each turn goes on
        // from where the last piece stopped.
        for (std::int64_t at = begin; at < end;) {
            const std::int64_t offset = at - voice.start;
            std::span<const std::int16_t> piece;
            if (offset < voice.recording->headFrames()) {
                piece = voice.recording->samples().subspan(
                    static_cast<std::size_t>(offset * channels),
                    static_cast<std::size_t>(std::min(end - at, voice.recording->headFrames() - offset) * channels));
            } else {
                if (!voice.stream)
                    voice.stream = std::make_unique<Recording::Stream>(*voice.recording);
                piece = voice.stream->from(offset, end - at);
            }
            if (piece.empty())
                break; // the rest is silent
            add(voice, piece, at, from, sum);
            at += static_cast<std::int64_t>(piece.size()) / channels;
        }
    }
    // Scaled before clipping, so a lower gain can rescue a loud sum: 40000 at 0.5 becomes 20000,
    // not half of 32767.
    if (gain_ != 1.0F) {
        for (std::int32_t &value : sum)
            value = static_cast<std::int32_t>(std::lround(static_cast<float>(value) * gain_));
    }
    std::transform(sum.begin(), sum.end(), out.begin(),
                   [](std::int32_t value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); });
}

void Mixer::add(const Voice &voice, std::span<const std::int16_t> piece, std::int64_t at, std::int64_t from,
                std::vector<std::int32_t> &sum) const
{
    const int channels = format_.channels;
    const std::int64_t end = at + static_cast<std::int64_t>(piece.size()) / channels;
    // Whole up to the cut, in one loop the compiler can vectorise (a
    // render's speed), then faded frame by frame.
    const std::int64_t whole = std::clamp(voice.fadeFrom, at, end);
    const std::int16_t *in = piece.data();
    std::int32_t *target = sum.data() + (at - from) * channels;
    const std::int64_t count = (whole - at) * channels;
    for (std::int64_t i = 0; i < count; ++i)
        target[i] += in[i];
    for (std::int64_t frame = whole; frame < end; ++frame) {
        in = piece.data() + (frame - at) * channels;
        target = sum.data() + (frame - from) * channels;
        // cut() ends a voice at most fadeFrames() after fadeFrom, which keeps this index inside
        // the table. Counting from the cut lets a fade run on across pieces and mixes: cut at 150,
        // a piece that begins at 152 starts with fade_[2].
        const float gain = fade_[static_cast<std::size_t>(frame - voice.fadeFrom)];
        for (int c = 0; c < channels; ++c)
            target[c] += static_cast<std::int32_t>(std::lround(static_cast<float>(in[c]) * gain));
    }
}

std::int64_t Mixer::end() const
{
    // The last voice to start need not end last, but its reach covers all those before it.
    return voices_.empty() ? 0 : voices_.back().reach;
}

const Mixer::Voice *Mixer::find(VoiceId voice) const
{
    auto found = std::find_if(voices_.rbegin(), voices_.rend(), [voice](const Voice &v) { return v.id == voice; });
    return found == voices_.rend() ? nullptr : &*found;
}

bool Mixer::sounding(VoiceId voice, std::int64_t at) const
{
    const Voice *found = find(voice);
    // `end` is the first silent frame, so a voice ending exactly at `at` is over, as is one
    // already dropped.
    return found && found->end > at;
}

std::int64_t Mixer::forget(std::int64_t at)
{
    std::int64_t latest = 0;
    const auto ended = [at, &latest](const Voice &voice) {
        if (voice.end > at)
            return false;
        latest = std::max(latest, voice.end);
        return true;
    };
    if (std::erase_if(voices_, ended) > 0)
        reachFrom(0);
    return latest;
}

} // namespace playback
