#pragma once

#include "code_catalogue.h"
#include "messages/message.h"
#include "voice/cut.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace record {

// A take that cannot become a recording; the message tells the user what to do.
class TakeError : public messages::Error {
public:
    using messages::Error::Error;
};

// The rules of the set the recorder writes: the default ones, at the rate of
// the default set's recordings (read from `defaultSounds`).
voice::Rules rulesFor(const std::filesystem::path &defaultSounds);

// What the user said for `code`, cut into its recording by the rules of the
// default set's generator. `soundStart` is where voice activity heard the
// sound begin, in seconds of `heard`. Throws TakeError.
voice::Cut cutTake(const CodeInfo &code, const voice::Take &heard, double soundStart, const voice::Rules &rules);

// Takes not yet accepted, as WAV files in a temporary folder of their own, so
// that they can be played and then installed whole; the recording already in
// the voice stays until its new take is accepted.
class PendingTakes {
public:
    // Throws TakeError when no temporary folder can be made.
    PendingTakes();
    ~PendingTakes();
    PendingTakes(const PendingTakes &) = delete;
    PendingTakes &operator=(const PendingTakes &) = delete;

    // The take of `code`, replacing an earlier one. Throws TakeError.
    const std::filesystem::path &put(const std::string &code, const voice::Take &recording);
    std::optional<std::filesystem::path> of(const std::string &code) const;
    void drop(const std::string &code);

private:
    std::filesystem::path folder_;
    std::map<std::string, std::filesystem::path> files_;
    unsigned serial_ = 0;
};

} // namespace record
