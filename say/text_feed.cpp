#include "text_feed.h"

#include "report.h"
#include "text_input.h"
#include "text_lines.h"

#include "convert/sound_stream.h"
#include "messages/say_texts.h"
#include "messages/system_reason.h"

#include <cerrno>

#include <unistd.h>

namespace say {

namespace {

// Codes handed over at once: a piece of the line as it is read, or the
// short lines that make as many. One is converted while the one before waits
// to be played.
constexpr std::size_t kPieceCodes = std::size_t{1} << 16;
// The reader waits while any codes wait to be played: a piece ahead.
constexpr std::size_t kCodesAhead = 1;

// Reads the text of `options` as one into `queue`; whether it failed.
bool readAsOneText(PieceQueue &queue, const Options &options, std::optional<off_t> start)
{
    const auto tellFailure = [&](const messages::Message &reason) {
        tell(messages::Message(messages::say::nameAndReason, {TextInput::nameOf(options), reason}));
        return true;
    };
    if (start && TextInput::fromStandardInput(options) && ::lseek(STDIN_FILENO, *start, SEEK_SET) < 0)
        return tellFailure(messages::systemReason(errno));
    bool failed = false;
    try {
        TextLines lines(options);
        convert::SoundStream stream;
        std::u32string codes;
        // Hands the codes over when they are a piece (or `all` of them), a
        // piece at a time; false when the run is over and wants no more.
        const auto handOver = [&](bool all) {
            if (!all && codes.size() < kPieceCodes)
                return true;
            std::size_t from = 0;
            for (; from < codes.size() && (all || codes.size() - from >= kPieceCodes); from += kPieceCodes) {
                if (!queue.put(codes.substr(from, kPieceCodes), true))
                    return false;
            }
            codes.erase(0, from);
            return true;
        };
        bool going = true;
        bool spoken = false;
        // As readText joins them: by spaces, those left out too.
        for (std::u32string_view joint; going && lines.next(stream, codes, spoken, joint, [&] {
                 going = going && handOver(true);
                 // What comes once the run is over is let go.
                 codes.clear();
                 return true;
             });) {
            joint = U" ";
            failed = failed || !spoken;
            going = going && handOver(false);
        }
        (void)stream.finish(codes);
        if (going)
            handOver(true);
        failed = failed || lines.anyInvalid();
    } catch (const InputError &error) {
        failed = tellFailure(error.reason());
    }
    return failed;
}

} // namespace

TextFeed::TextFeed(const Options &options, std::optional<off_t> start)
    : ReadingFeed(kCodesAhead, start.has_value(),
                  [options, start](PieceQueue &queue) { return readAsOneText(queue, options, start); })
{
}

std::optional<std::u32string> TextFeed::wholeWithin(std::size_t codes)
{
    if (!endsWithin(codes) || failed())
        return std::nullopt;
    std::u32string whole;
    while (const auto piece = awaitNext())
        whole += *piece;
    return whole;
}

} // namespace say
