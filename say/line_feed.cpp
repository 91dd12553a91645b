#include "line_feed.h"

#include "report.h"
#include "text_input.h"
#include "text_lines.h"

#include "convert/sound_stream.h"
#include "convert/sound_string.h"
#include "messages/say_texts.h"

namespace say {

namespace {

// Read ahead of the speech only so far: a writer faster than speech waits
// on the pipe, and the memory stays what a few lines take.
constexpr std::size_t kCodesAhead = 256;

// Reads the lines of `options` into `queue`, each a text of its own;
// whether one was not text or the input failed.
bool readLines(PieceQueue &queue, const Options &options)
{
    try {
        TextLines lines(options);
        convert::SoundStream stream;
        std::u32string codes;
        bool continues = false; // the codes are the rest of a line handed over in part
        bool going = true;
        for (;;) {
            bool spoken = false;
            continues = false;
            // Between the pieces of a long line: what it has so far is spoken
            // while the rest is read.
            if (!lines.next(stream, codes, spoken, {}, [&] {
                    if (!codes.empty()) {
                        going = going && queue.put(std::move(codes), continues);
                        continues = true;
                    }
                    codes.clear();
                    return true;
                }))
                break;
            if (!going)
                return false;
            if (!spoken)
                continue;
            (void)stream.finish(codes);
            // A line with nothing to say takes no place in the speech.
            if (codes.empty())
                continue;
            if (!queue.put(std::move(codes), continues))
                return false;
            codes.clear();
        }
        return lines.anyInvalid();
    } catch (const InputError &error) {
        tell(messages::Message(messages::say::nameAndReason, {TextInput::nameOf(options), error.reason()}));
        return true;
    }
}

} // namespace

LineFeed::LineFeed(const Options &options)
    : ReadingFeed(kCodesAhead, false, [options](PieceQueue &queue) { return readLines(queue, options); }),
      between_(convert::toSoundString(U" "))
{
}

} // namespace say
