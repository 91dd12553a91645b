#include "line_feed.h"

#include "exit_status.h"
#include "line_reader.h"
#include "report.h"
#include "text_input.h"

#include "convert/sound_string.h"
#include "messages/say_texts.h"

#include <thread>

namespace say {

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
        const TextInput input(options);
        Utf8Lines lines(input.lineLabel());
        LineReader reader(input.fd(), options.encoding, TextInput::nameOf(options));
        std::string_view line;
        while (reader.next(line)) {
            std::u32string codes;
            if (!lines.add(line, reader.lineNumber(), codes))
                continue;
            lines.finish(codes);
            const std::lock_guard lock(state->mutex);
            if (state->stopped)
                return;
            state->lines.push_back(std::move(codes));
            state->came.notify_all();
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
    std::u32string line = std::move(state_->lines.front());
    state_->lines.pop_front();
    return line;
}

std::optional<std::u32string> LineFeed::awaitNext()
{
    std::unique_lock lock(state_->mutex);
    state_->came.wait(lock, [this] { return !state_->lines.empty() || state_->ended || state_->stopped; });
    if (state_->lines.empty() || state_->stopped)
        return std::nullopt;
    std::u32string line = std::move(state_->lines.front());
    state_->lines.pop_front();
    return line;
}

void LineFeed::stop()
{
    const std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    state_->came.notify_all();
}

int LineFeed::status() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->failed ? statusUsage : statusOk;
}

} // namespace say
