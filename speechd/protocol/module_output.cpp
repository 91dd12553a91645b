/*
 * Writes replies and message events to one sink under one mutex, so that lines from different
 * threads never mix. Each startMessage() gives out a new number, and event() drops whatever
 * carries an older number or comes after the message's last event. The MessageEvents handles keep
 * a pointer to the ModuleOutput, which must outlive them.
 */
#include "module_output.h"

#include "protocol_replies.h"

namespace speechd {

void MessageEvents::begin() { output_->event(message_, ModuleOutput::Event::begin); }
void MessageEvents::mark(std::string_view name) { output_->event(message_, ModuleOutput::Event::mark, name); }
void MessageEvents::end() { output_->event(message_, ModuleOutput::Event::end); }
void MessageEvents::stopped() { output_->event(message_, ModuleOutput::Event::stopped); }
void MessageEvents::paused() { output_->event(message_, ModuleOutput::Event::paused); }
void MessageEvents::icon(std::string_view name) { output_->event(message_, ModuleOutput::Event::icon, name); }

ModuleOutput::ModuleOutput(Write write) : write_(std::move(write)) {}

void ModuleOutput::reply(std::string_view lines)
{
    const std::lock_guard lock(mutex_);
    write_(lines);
}

bool ModuleOutput::speaking() const
{
    const std::lock_guard lock(mutex_);
    return speaking_;
}

MessageEvents ModuleOutput::startMessage()
{
    const std::lock_guard lock(mutex_);
    // The reply goes out before the lock is released, so no event of the new message can come
    // ahead of it.
    write_(reply::speaking);
    ++current_;
    speaking_ = true;
    begun_ = false;
    return MessageEvents(*this, current_);
}

void ModuleOutput::event(std::uint64_t message, Event event, std::string_view name)
{
    const std::lock_guard lock(mutex_);
    if (message != current_ || !speaking_)
        return;
    std::string lines;
    // A stop before the first sound sends "701 BEGIN" and "703 STOP" in one write, while a second
    // begin() adds nothing and writes nothing.
    if (!begun_) {
        lines += reply::beginEvent;
        begun_ = true;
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
        speaking_ = false;
        break;
    case Event::stopped:
        lines += reply::stopEvent;
        speaking_ = false;
        break;
    case Event::paused:
        lines += reply::pauseEvent;
        speaking_ = false;
        break;
    }
    if (!lines.empty())
        write_(lines);
}

} // namespace speechd
