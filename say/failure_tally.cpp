/*
 * Groups playback failures by the English text of their message, so that equal texts share one
 * counted entry, and reports each entry once.
 */
#include "failure_tally.h"

#include "report.h"

#include "messages/say_texts.h"
#include "playback/playback_error.h"

namespace say {

void FailureTally::add(const playback::PlaybackError &failure)
{
    const std::string english = failure.message().english();
    for (Failed &failed : failed_) {
        if (failed.english == english) {
            ++failed.times;
            return;
        }
    }
    failed_.push_back({failure.message(), english, 1});
}

std::size_t FailureTally::tellAll() const
{
    std::size_t codes = 0;
    for (const Failed &failed : failed_) {
        // Sums the failures, not the messages: one recording failing twice and another once give
        // two messages and a result of 3.
        codes += failed.times;
        if (failed.times == 1)
            tell(asErrorBox(failed.failure));
        else
            tell(asErrorBox(messages::Message(messages::say::neededTimes, {failed.failure, std::to_string(failed.times)})));
    }
    return codes;
}

} // namespace say
