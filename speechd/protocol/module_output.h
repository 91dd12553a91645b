#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace speechd {

class ModuleOutput;

// The events of one message, as its player reports them: BEGIN first (sent
// by any of the others when it has not been), then index marks, then one of
// END, STOP or PAUSE, after which nothing more of this message is sent.
// Callable from any thread, also after the output is gone (nothing is sent
// then); a copy reports for the same message.
class MessageEvents {
public:
    void begin();
    void mark(std::string_view name);
    void end();
    void stopped();
    void paused();
    // A sound icon for the server to play (706).
    void icon(std::string_view name);

private:
    friend class ModuleOutput;
    struct Channel;
    enum class Event { begin, mark, icon, end, stopped, paused };
    MessageEvents(std::shared_ptr<Channel> channel, std::uint64_t message)
        : channel_(std::move(channel)), message_(message)
    {
    }
    void send(Event event, std::string_view name = {});

    std::shared_ptr<Channel> channel_;
    std::uint64_t message_;
};

// The module's standard output: the replies to the server's commands and
// the events of the message being spoken, each written whole and in order.
// Whether a message is being spoken is known here, under the same lock as
// its last event is written: the server sends the next SPEAK the moment it
// reads END, and that SPEAK must find the module idle.
class ModuleOutput {
public:
    // Writes all of what it is given, or as much as the pipe takes.
    using Write = std::function<void(std::string_view)>;

    explicit ModuleOutput(Write write);
    // Nothing is written once it is gone, whatever thread still holds a
    // message's events.
    ~ModuleOutput();
    ModuleOutput(const ModuleOutput &) = delete;
    ModuleOutput &operator=(const ModuleOutput &) = delete;

    // A reply: one or more lines, each ending in LF.
    void reply(std::string_view lines);
    bool speaking() const;
    // Answers that the message is taken and makes it the one being spoken.
    MessageEvents startMessage();

private:
    std::shared_ptr<MessageEvents::Channel> channel_;
};

} // namespace speechd
