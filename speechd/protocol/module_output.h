#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace speechd {

class ModuleOutput;

// The events of one message, as its player reports them: BEGIN first (sent
// by any of the others when it has not been), then index marks, then one of
// END, STOP or PAUSE, after which nothing more of this message is sent.
// Callable from any thread; a copy reports for the same message.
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
    MessageEvents(ModuleOutput &output, std::uint64_t message) : output_(&output), message_(message) {}

    ModuleOutput *output_;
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

    // A reply: one or more lines, each ending in LF.
    void reply(std::string_view lines);
    bool speaking() const;
    // Answers that the message is taken and makes it the one being spoken.
    MessageEvents startMessage();

private:
    friend class MessageEvents;
    enum class Event { begin, mark, icon, end, stopped, paused };
    void event(std::uint64_t message, Event event, std::string_view name = {});

    Write write_;
    mutable std::mutex mutex_;
    std::uint64_t current_ = 0;
    bool speaking_ = false;
    bool begun_ = false;
};

} // namespace speechd
