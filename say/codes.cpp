#include "codes.h"

#include "exit_status.h"
#include "report.h"
#include "text_input.h"
#include "text_lines.h"
#include "write_all.h"

#include "convert/sound_stream.h"
#include "convert/utf8.h"
#include "messages/say_texts.h"
#include "messages/system_reason.h"

#include <cerrno>
#include <string>

#include <unistd.h>

namespace say {

namespace {

namespace texts = messages::say;

// Standard output failed; the errno.
struct OutputFailed {
    int error;
};

// Standard output in large writes, each checked: a full disk or a closed
// output is a failure to report, not a success.
class CodesOutput {
public:
    // Where the codes of a line go, straight from the conversion.
    convert::CodeBuffer &codes() { return pending_; }
    void endLine()
    {
        pending_.push_back('\n');
        flushIfDue();
    }
    // Throws OutputFailed.
    bool flushIfDue()
    {
        if (pending_.size() < kFlushSize)
            return false;
        flush();
        return true;
    }
    void add(const std::u32string &codes)
    {
        pending_.append(convert::encodeUtf8(codes));
        endLine();
    }

    // Throws OutputFailed.
    void flush()
    {
        if (const int error = writeAll(STDOUT_FILENO, pending_.data(), pending_.size())) {
            endIfBrokenPipe(error);
            throw OutputFailed{error};
        }
        pending_.clear();
    }

private:
    static constexpr std::size_t kFlushSize = std::size_t{1} << 16;
    convert::CodeBuffer pending_;
};

int codesOfLines(const Options &options, CodesOutput &out)
{
    TextLines lines(options);
    convert::SoundStream stream;
    bool wroteSome = false; // of a long line, between its pieces
    const auto writeOut = [&] { return wroteSome = out.flushIfDue(); };
    // Each line is a text of its own.
    for (bool spoken = false; lines.next(stream, out.codes(), spoken, {}, writeOut); wroteSome = false) {
        if (spoken) {
            (void)stream.finish(out.codes());
            out.endLine();
        } else if (wroteSome) {
            // A long line found not to be text once its start was written.
            out.endLine();
        }
        // Before the reader waits for more: a person typing sees each line's codes at once.
        if (lines.caughtUp())
            out.flush();
    }
    out.flush();
    return lines.anyInvalid() ? statusUsage : statusOk;
}

} // namespace

int printCodes(const Options &options)
{
    CodesOutput out;
    try {
        if (!options.readsInput()) {
            const auto sounds = soundsOfWords(options.words, options.latin);
            if (!sounds)
                return statusUsage;
            out.add(*sounds);
            out.flush();
            return statusOk;
        }
        return codesOfLines(options, out);
    } catch (const InputError &error) {
        tell(messages::Message(texts::nameAndReason, {TextInput::nameOf(options), error.reason()}));
        return statusUsage;
    } catch (const OutputFailed &failed) {
        tell(messages::Message(texts::nameAndReason,
                               {messages::Message(texts::standardOutput), messages::systemReason(failed.error)}));
        return statusFailed;
    }
}

} // namespace say
