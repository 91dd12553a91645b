#include "line_feed.h"

#include "exit_status.h"
#include "report.h"
#include "text_input.h"
#include "text_lines.h"

#include "convert/sound_stream.h"
#include "convert/sound_string.h"
#include "messages/say_texts.h"

#include <thread>

namespace say {

namespace {

// Read ahead of the speech only so far: a writer faster than speech waits
// on the pipe, and the memory stays what a few lines take.
constexpr std::size_t kCodesAhead = 256;

} // namespace

LineFeed::LineFeed(const Options &options) : between_(convert::toSoundString(U" "))
{
    // Detached: a read that waits for a line that never comes must not keep
    // the program from ending.
    std::thread([state = state_, options] { read(state, options); }).detach();
}

LineFeed::~LineFeed()
{
    stop();
}

void LineFeed::read(const std::shared_ptr<State> &state, const Options &options)
{
    bool failed = false;
    try {
        TextLines lines(options);
        convert::SoundStream stream;
        std::u32string codes;
        bool continues = false; // the codes are the rest of a line handed over in part
        // Waits for the run to come near; false when it is over.
        const auto handOver = [&] {
            std::unique_lock lock(state->mutex);
            state->taken.wait(lock, [&] { return state->queued < kCodesAhead || state->stopped; });
            if (state->stopped)
                return false;
            state->queued += codes.size();
            state->lines.push_back({std::move(codes), continues});
            codes.clear();
            state->came.notify_all();
            return true;
        };
        bool going = true;
        for (;;) {
            bool spoken = false;
            continues = false;
            // Between the pieces of a long line: what it has so far is spoken
            // while the rest is read.
            if (!lines.next(stream, codes, spoken, {}, [&] {
                    if (!codes.empty()) {
                        going = going && handOver();
                        continues = true;
                    }
                    codes.clear();
                    return true;
                }))
                break;
            if (!going)
                return;
            if (!spoken)
                continue;
            (void)stream.finish(codes);
            // A line with nothing to say takes no place in the speech.
            if (codes.empty())
                continue;
            if (!handOver())
                return;
        }
        failed = lines.anyInvalid();
    } catch (const InputError &error) {
        tell(messages::Message(messages::say::nameAndReason, {TextInput::nameOf(options), error.reason()}));
        failed = true;
    }
    const std::lock_guard lock(state->mutex);
    state->ended = true;
    state->failed = failed;
    state->came.notify_all();
}

std::optional<std::u32string> LineFeed::next()
{
    const std::lock_guard lock(state_->mutex);
    if (state_->lines.empty() || state_->stopped)
        return std::nullopt;
    return take();
}

std::optional<std::u32string> LineFeed::awaitNext()
{
    std::unique_lock lock(state_->mutex);
    state_->came.wait(lock, [this] { return !state_->lines.empty() || state_->ended || state_->stopped; });
    if (state_->lines.empty() || state_->stopped)
        return std::nullopt;
    return take();
}

std::u32string LineFeed::take()
{
    std::u32string line = std::move(state_->lines.front().codes);
    continues_ = state_->lines.front().continues;
    state_->lines.pop_front();
    state_->queued -= line.size();
    state_->taken.notify_all();
    return line;
}

void LineFeed::stop()
{
    const std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    state_->came.notify_all();
    state_->taken.notify_all();
}

int LineFeed::status() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->failed ? statusUsage : statusOk;
}

} // namespace say
