/*
 * Puts replies and message events through one write function under one mutex. startMessage()
 * numbers the message and hands out events carrying that number; send() drops what comes from an
 * older number or after a closing event. The channel is shared, so events may outlive the output.
 */
#include "module_output.h"

#include "protocol_replies.h"

namespace speechd {

// What the output and the events of its messages share: the write, and
// which message is being spoken.
struct MessageEvents::Channel {
    explicit Channel(ModuleOutput::Write write) : write(std::move(write)) {}

    ModuleOutput::Write write; // none once the output is gone
    std::mutex mutex;
    // The latest message's number; the first is 1, so 0 matches none.
    std::uint64_t current = 0;
    bool speaking = false;
    bool begun = false;
};

void MessageEvents::begin() { send(Event::begin); }
void MessageEvents::mark(std::string_view name) { send(Event::mark, name); }
void MessageEvents::end() { send(Event::end); }
void MessageEvents::stopped() { send(Event::stopped); }
void MessageEvents::paused() { send(Event::paused); }
void MessageEvents::icon(std::string_view name) { send(Event::icon, name); }

void MessageEvents::send(Event event, std::string_view name)
{
    Channel &channel = *channel_;
    const std::lock_guard lock(channel.mutex);
    if (message_ != channel.current || !channel.speaking || !channel.write)
        return;
    std::string lines;
    // A mark that arrives first sends BEGIN and itself in one write; a begin() after it leaves
    // `lines` empty and writes nothing.
    if (!channel.begun) {
        lines += reply::beginEvent;
        channel.begun = true;
    }
    switch (event) {
    case Event::begin:
        break;
    case Event::mark:
        lines += "700-" + std::string(name) + "\n" + std::string(reply::markEvent);
        break;
    case Event::icon:
        lines += "706-" + std::string(name) + "\n" + std::string(reply::iconEvent);
        break;
    case Event::end:
        lines += reply::endEvent;
        channel.speaking = false;
        break;
    case Event::stopped:
        lines += reply::stopEvent;
        channel.speaking = false;
        break;
    case Event::paused:
        lines += reply::pauseEvent;
        channel.speaking = false;
        break;
    }
    if (!lines.empty())
        channel.write(lines);
}

ModuleOutput::ModuleOutput(Write write) : channel_(std::make_shared<MessageEvents::Channel>(std::move(write))) {}

ModuleOutput::~ModuleOutput()
{
    // Waits out a write in progress on another thread; later sends find no write function and
    // return.
    const std::lock_guard lock(channel_->mutex);
    channel_->write = nullptr;
}

void ModuleOutput::reply(std::string_view lines)
{
    const std::lock_guard lock(channel_->mutex);
    channel_->write(lines);
}

bool ModuleOutput::speaking() const
{
    const std::lock_guard lock(channel_->mutex);
    return channel_->speaking;
}

MessageEvents ModuleOutput::startMessage()
{
    const std::lock_guard lock(channel_->mutex);
    // The lock is held from this answer until the new state is set, so no event of the new message
    // can come before it.
    channel_->write(reply::speaking);
    // From here the events of the message before no longer match.
    ++channel_->current;
    channel_->speaking = true;
    channel_->begun = false;
    return MessageEvents(channel_, channel_->current);
}

} // namespace speechd
