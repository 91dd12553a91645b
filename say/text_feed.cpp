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

} // namespace

TextFeed::TextFeed(const Options &options, off_t start)
{
    if (options.textFile ? *options.textFile == "-" : options.readsInput()) {
        if (::lseek(STDIN_FILENO, start, SEEK_SET) < 0) {
            tell(messages::Message(messages::say::nameAndReason,
                                   {TextInput::nameOf(options), messages::systemReason(errno)}));
            failed_ = ended_ = true;
            return;
        }
    }
    reader_ = std::thread([this, options] { read(options); });
}

TextFeed::~TextFeed()
{
    stop();
    if (reader_.joinable())
        reader_.join();
}

void TextFeed::read(const Options &options)
{
    bool failed = false;
    try {
        TextLines lines(options);
        convert::SoundStream stream;
        std::u32string codes;
        // Hands the codes over when they are a piece (or `all` of them), a
        // piece at a time, each once the run has taken the one before; false
        // when the run is over and wants no more.
        const auto handOver = [&](bool all) {
            if (!all && codes.size() < kPieceCodes)
                return true;
            for (std::size_t from = 0; from < codes.size(); from += kPieceCodes) {
                std::unique_lock lock(mutex_);
                taken_.wait(lock, [&] { return pieces_.empty() || stopped_; });
                if (stopped_)
                    return false;
                pieces_.push_back(codes.substr(from, kPieceCodes));
                came_.notify_all();
                if (!all && codes.size() - from - kPieceCodes < kPieceCodes) {
                    codes.erase(0, from + kPieceCodes);
                    return true;
                }
            }
            codes.clear();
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
        tell(messages::Message(messages::say::nameAndReason, {TextInput::nameOf(options), error.reason()}));
        failed = true;
    }
    const std::lock_guard lock(mutex_);
    ended_ = true;
    failed_ = failed;
    came_.notify_all();
}

std::optional<std::u32string> TextFeed::awaitNext()
{
    std::unique_lock lock(mutex_);
    came_.wait(lock, [this] { return !pieces_.empty() || ended_ || stopped_; });
    if (pieces_.empty() || stopped_)
        return std::nullopt;
    std::u32string piece = std::move(pieces_.front());
    pieces_.pop_front();
    taken_.notify_all();
    return piece;
}

void TextFeed::stop()
{
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    came_.notify_all();
    taken_.notify_all();
}

bool TextFeed::failed() const
{
    const std::lock_guard lock(mutex_);
    return failed_;
}

} // namespace say
