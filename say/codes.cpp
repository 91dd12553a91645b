#include "codes.h"

#include "exit_status.h"
#include "line_reader.h"
#include "text_input.h"

#include "convert/sound_string.h"
#include "convert/utf8.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace say {

namespace {

// Standard output in large writes, each checked: a full disk or a closed
// output is a failure to report, not a success.
class CodesOutput {
public:
    void add(const std::u32string &codes)
    {
        pending_ += convert::encodeUtf8(codes);
        pending_ += '\n';
        if (pending_.size() >= kFlushSize)
            flush();
    }

    // Throws std::system_error when the output fails.
    void flush()
    {
        std::string_view rest = pending_;
        while (!rest.empty()) {
            const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throw std::system_error(errno, std::generic_category());
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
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
    LineReader reader(input.fd());
    std::string_view line;
    while (reader.next(line)) {
        if (const auto text = lines.decode(line, reader.lineNumber()))
            out.add(convert::toSoundString(*text));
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
        if (!options.words.empty()) {
            const auto text = readText(options);
            if (!text)
                return statusUsage;
            out.add(convert::toSoundString(*text));
            out.flush();
            return statusOk;
        }
        return codesOfLines(options, out);
    } catch (const InputError &error) {
        std::cerr << "slogofon-say: " << TextInput::nameOf(options) << ": " << error.what() << '\n';
        return statusUsage;
    } catch (const std::system_error &error) {
        std::cerr << "slogofon-say: standard output: " << error.code().message() << '\n';
        return statusFailed;
    }
}

} // namespace say
