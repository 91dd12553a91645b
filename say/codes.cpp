#include "codes.h"

#include "exit_status.h"
#include "line_reader.h"
#include "report.h"
#include "text_input.h"
#include "write_all.h"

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
    std::string &codes() { return pending_; }
    void endLine()
    {
        pending_ += '\n';
        if (pending_.size() >= kFlushSize)
            flush();
    }
    void add(const std::u32string &codes)
    {
        pending_ += convert::encodeUtf8(codes);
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
    std::string pending_;
};

int codesOfLines(const Options &options, CodesOutput &out)
{
    const TextInput input(options);
    Utf8Lines lines(input.lineLabel());
    LineReader reader(input.fd(), options.encoding, TextInput::nameOf(options));
    std::string_view line;
    while (reader.next(line)) {
        // Each line is a text of its own.
        if (lines.add(line, reader.lineNumber(), out.codes())) {
            lines.finish(out.codes());
            out.endLine();
        }
        // Before the reader waits for more: a person typing sees each line's codes at once.
        if (reader.caughtUp())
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
            const auto sounds = soundsOfWords(options.words);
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
