#include "recording.h"

#include "playback_error.h"
#include "recording_lookup.h"
#include "sound_file_reader.h"

#include "messages/player_texts.h"
#include "messages/system_reason.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playback {

namespace {

namespace texts = messages::player;

[[noreturn]] void fail(const SoundFile &file, messages::Message reason)
{
    throw cannotOpen(file, std::move(reason));
}

[[noreturn]] void failUnplayable(const SoundFile &file, messages::Message why)
{
    fail(file, messages::Message(texts::notPlayable, {std::move(why)}));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The recording's file, opened by hand so that a missing file names its
// reason and a pipe is refused instead of waited on.
std::shared_ptr<const FileDescriptor> openRecording(const SoundFile &file,
                                                    const std::optional<std::filesystem::path> &path, sf_count_t &size)
{
    if (!path)
        fail(file, messages::systemReason(ENOENT));
    const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail(file, messages::systemReason(errno));
    auto owner = std::make_shared<const FileDescriptor>(fd);

    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(file, messages::systemReason(errno));
    if (S_ISDIR(info.st_mode))
        fail(file, messages::systemReason(EISDIR));
    if (!S_ISREG(info.st_mode))
        fail(file, messages::Message(texts::notRegularFile));
    if (info.st_size == 0)
        failUnplayable(file, messages::Message(texts::emptyFile));
    // Six minutes of 24-bit 96 kHz stereo, the richest recording that can
    // still open within the longest sound: anything larger is refused unread.
    constexpr off_t kLargest = off_t{256} << 20;
    if (info.st_size > kLargest)
        failUnplayable(file, messages::Message(texts::tooLarge));
    size = info.st_size;
    return owner;
}

[[noreturn]] void failTooLong(const SoundFile &file)
{
    failUnplayable(file, messages::Message(texts::longerThanSixMinutes));
}

struct CloseSndfile {
    void operator()(SNDFILE *file) const { sf_close(file); }
};

struct DeleteResampler {
    void operator()(SRC_STATE *state) const { src_delete(state); }
};

messages::Message decoderReason(SNDFILE *file)
{
    std::string reason = sf_strerror(file);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n'))
        reason.pop_back();
    return reason.empty() ? messages::Message(texts::unknownErrorCode) : messages::soundFileReason(reason);
}

// The file's channels to the mix's: mono to every side, the first two of
// more to a stereo mix, all averaged into a mono one.
void toLayout(std::span<const float> samples, int from, int to, std::vector<float> &out)
{
    const std::size_t frames = samples.size() / static_cast<std::size_t>(from);
    out.resize(frames * static_cast<std::size_t>(to));
    if (from == to) {
        std::copy(samples.begin(), samples.end(), out.begin());
        return;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        const float *in = &samples[f * static_cast<std::size_t>(from)];
        float *target = &out[f * static_cast<std::size_t>(to)];
        if (to == 1) {
            float sum = 0;
            for (int c = 0; c < from; ++c)
                sum += in[c];
            target[0] = sum / static_cast<float>(from);
        } else {
            for (int c = 0; c < to; ++c)
                target[c] = from == 1 ? in[0] : c < from ? in[c] : 0.0f;
        }
    }
}

void appendSamples(std::span<const float> samples, std::vector<std::int16_t> &out)
{
    for (const float value : samples)
        out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(value * 32768.0f, -32768.0f, 32767.0f))));
}

} // namespace

// The open file and what its header told: all a decoding needs.
struct Recording::Source {
    SoundFile file;
    std::shared_ptr<const FileDescriptor> descriptor;
    sf_count_t size = 0;
    MixFormat format;
    double pitch = 1.0;
};

// The file decoded from its start, block by block. The blocks are the same
// for every decoding of a file, so that its head and its stream join
// seamlessly, and the sound is the one a decoding of it whole would give.
class Decoder {
public:
    // Throws PlaybackError for a file that cannot be decoded.
    explicit Decoder(const Recording::Source &source)
        : source_(source), reader_{source.descriptor->get(), source.size}, io_(SoundFileReader::io())
    {
        const SoundFile &file = source.file;
        sound_.reset(sf_open_virtual(&io_, SFM_READ, &info_, &reader_));
        reader_.opening = false;
        if (!sound_)
            failUnplayable(file, decoderReason(nullptr));
        if (info_.samplerate < 1000 || info_.samplerate > 384000 || info_.channels < 1 || info_.channels > 64)
            failUnplayable(file, messages::Message(texts::unusualLayout, {std::to_string(info_.samplerate),
                                                                          std::to_string(info_.channels)}));
        if (info_.frames > most() && info_.frames != SF_COUNT_MAX)
            failTooLong(file);
        // Clipped to full scale, as integer samples would be.
        sf_command(sound_.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        if (info_.samplerate != source.format.rate || source.pitch != 1.0) {
            int error = 0;
            resampler_.reset(src_new(SRC_SINC_MEDIUM_QUALITY, source.format.channels, &error));
            if (!resampler_)
                failUnplayable(file, messages::Message(std::string(src_strerror(error))));
        }
    }

    // The frames the header gives, in the mix's rate; none when it gives none.
    std::optional<std::int64_t> declaredFrames() const
    {
        if (info_.frames <= 0 || info_.frames == SF_COUNT_MAX)
            return std::nullopt;
        if (source_.pitch != 1.0)
            return static_cast<std::int64_t>(static_cast<double>(info_.frames) * ratio());
        return info_.frames * source_.format.rate / info_.samplerate;
    }
    std::int64_t framesRead() const { return read_; }

    // Appends the next block to `out`; false once the sound has ended.
    bool next(std::vector<std::int16_t> &out)
    {
        if (ended_)
            return false;
        const int channels = info_.channels;
        block_.resize(static_cast<std::size_t>(kBlock * channels));
        const sf_count_t got = inputEnded_ ? 0 : sf_readf_float(sound_.get(), block_.data(), kBlock);
        if (got <= 0)
            inputEnded_ = true;
        read_ += std::max<sf_count_t>(got, 0);
        if (read_ > most())
            failTooLong(source_.file);
        toLayout(std::span<const float>(block_).first(static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * channels)),
                 channels, source_.format.channels, mixed_);
        if (!resampler_) {
            ended_ = inputEnded_;
            appendSamples(mixed_, out);
            return !ended_ || got > 0;
        }
        resample(out);
        return !ended_;
    }

private:
    // Small, since a playing past the head decodes a block at a time in the
    // output's thread.
    static constexpr sf_count_t kBlock = 1 << 12;

    sf_count_t most() const { return sf_count_t{Recording::kLongestSeconds} * info_.samplerate; }
    // Output frames per input frame: a higher pitch reads the input as if it
    // had been recorded at a higher rate.
    double ratio() const { return static_cast<double>(source_.format.rate) / (info_.samplerate * source_.pitch); }

    void resample(std::vector<std::int16_t> &out)
    {
        const int channels = source_.format.channels;
        const double ratio = this->ratio();
        const long inFrames = static_cast<long>(mixed_.size() / static_cast<std::size_t>(channels));
        converted_.resize(static_cast<std::size_t>((static_cast<double>(kBlock) * ratio + 64) * channels));
        long used = 0;
        for (;;) {
            SRC_DATA data{};
            data.data_in = mixed_.data() + used * channels;
            data.input_frames = inFrames - used;
            data.data_out = converted_.data();
            data.output_frames = static_cast<long>(converted_.size() / static_cast<std::size_t>(channels));
            data.src_ratio = ratio;
            data.end_of_input = inputEnded_ ? 1 : 0;
            if (const int error = src_process(resampler_.get(), &data); error != 0)
                failUnplayable(source_.file, messages::Message(std::string(src_strerror(error))));
            used += data.input_frames_used;
            appendSamples(std::span<const float>(converted_).first(static_cast<std::size_t>(data.output_frames_gen * channels)),
                          out);
            if (inputEnded_ && data.output_frames_gen == 0) {
                ended_ = true;
                return;
            }
            if (!inputEnded_ && used >= inFrames)
                return;
        }
    }

    const Recording::Source &source_;
    SoundFileReader reader_;
    SF_VIRTUAL_IO io_;
    SF_INFO info_{};
    std::unique_ptr<SNDFILE, CloseSndfile> sound_;
    std::unique_ptr<SRC_STATE, DeleteResampler> resampler_;
    std::vector<float> block_;
    std::vector<float> mixed_;
    std::vector<float> converted_;
    sf_count_t read_ = 0;
    bool inputEnded_ = false;
    bool ended_ = false;
};

namespace {

std::int64_t headFramesOf(const MixFormat &format)
{
    return std::int64_t{format.rate} * Recording::kHeadLength.count() / 1000;
}

} // namespace

struct Recording::Continuation {
    std::unique_ptr<Decoder> decoder; // at the end of the head
};

Recording::Recording(const SoundFile &file, MixFormat format, double pitch)
    : Recording(file, recordingPath(file), format, pitch)
{
}

Recording::Recording(const SoundFile &file, const std::optional<std::filesystem::path> &path, MixFormat format,
                     double pitch)
    : format_(format)
{
    auto source = std::make_shared<Source>();
    source->file = file;
    source->format = format;
    source->pitch = pitch;
    source->descriptor = openRecording(file, path, source->size);
    auto decoder = std::make_unique<Decoder>(*source);
    const std::int64_t headFrames = headFramesOf(format);
    const auto declared = decoder->declaredFrames();
    // Only a length the header gives lets the rest wait: without one the
    // file is read to its end now, so that one too long is refused at open.
    const bool waits = declared && *declared > headFrames;
    bool more = true;
    while ((!waits || this->headFrames() < headFrames) && (more = decoder->next(head_))) {
    }
    if (decoder->framesRead() == 0 || head_.empty())
        failUnplayable(file, messages::Message(texts::holdsNoSound));
    if (waits && more) {
        frames_ = *declared;
        if (this->headFrames() > frames_)
            head_.resize(static_cast<std::size_t>(frames_ * format.channels));
        source_ = std::move(source);
        continuation_ = std::make_unique<Continuation>(Continuation{std::move(decoder)});
    } else {
        frames_ = this->headFrames();
    }
}

Recording::~Recording() = default;

// A decoding of its own, and the piece of it still kept.
struct Recording::Stream::Decoding {
    // From the start of the file, or on from where `continued` stands.
    Decoding(const Source &source, std::unique_ptr<Decoder> continued, std::int64_t at)
        : decoder(continued ? std::move(continued) : std::make_unique<Decoder>(source)),
          keptFrom(decoder->framesRead() > 0 ? at : 0)
    {
    }
    std::unique_ptr<Decoder> decoder;
    std::vector<std::int16_t> kept;
    std::int64_t keptFrom; // the frame kept[0] holds
    bool ended = false;
};

Recording::Stream::Stream(const Recording &recording) : recording_(recording) {}

Recording::Stream::~Stream() = default;

std::span<const std::int16_t> Recording::Stream::from(std::int64_t frame, std::int64_t most)
{
    const Recording &r = recording_;
    const auto channels = static_cast<std::size_t>(r.format_.channels);
    most = std::min(most, r.frames_ - frame);
    if (frame < 0 || most <= 0 || failed_)
        return {};
    if (frame < r.headFrames())
        return std::span<const std::int16_t>(r.head_).subspan(static_cast<std::size_t>(frame) * channels,
                                                              static_cast<std::size_t>(std::min(most, r.headFrames() - frame)) * channels);
    try {
        if (decoding_ && frame < decoding_->keptFrom)
            decoding_.reset(); // behind what is kept: from the start again
        if (!decoding_) {
            std::unique_ptr<Decoder> continued;
            {
                const std::lock_guard lock(r.continuationMutex_);
                if (r.continuation_)
                    continued = std::move(r.continuation_->decoder);
                r.continuation_.reset();
            }
            decoding_ = std::make_unique<Decoding>(*r.source_, std::move(continued), r.headFrames());
        }
        Decoding &d = *decoding_;
        const auto keptEnd = [&] { return d.keptFrom + static_cast<std::int64_t>(d.kept.size() / channels); };
        const std::int64_t behind = r.format_.rate; // a second: a rewrite reaches less far back
        while (!d.ended && frame >= keptEnd()) {
            if (keptEnd() - d.keptFrom > 2 * behind) {
                const std::int64_t drop = std::min(frame - behind, keptEnd()) - d.keptFrom;
                if (drop > 0) {
                    d.kept.erase(d.kept.begin(), d.kept.begin() + static_cast<std::ptrdiff_t>(drop * r.format_.channels));
                    d.keptFrom += drop;
                }
            }
            d.ended = !d.decoder->next(d.kept);
        }
        if (frame >= keptEnd())
            return {};
        return std::span<const std::int16_t>(d.kept).subspan(static_cast<std::size_t>(frame - d.keptFrom) * channels,
                                                             static_cast<std::size_t>(std::min(most, keptEnd() - frame)) * channels);
    } catch (const PlaybackError &) {
        // Changed on disk since its open so that it no longer decodes: what
        // is left is silent, as a play reports nothing.
        decoding_.reset();
        failed_ = true;
        return {};
    }
}

} // namespace playback
